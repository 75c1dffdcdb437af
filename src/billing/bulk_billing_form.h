#pragma once

#include <QDialog>
#include <QVector>

#include "billing/bulk_billing.h"
#include "billing/next_class.h"

class Clock;
class Dialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form that bills a group of students at once: the billing creator's fields (year period,
// grade, section, first due date, months, fee), checked as the creator checks them. Its boxes
// keep what was typed from one use to the next, as the creator's do.
class BulkBillingForm : public QDialog {
    Q_OBJECT
public:
    BulkBillingForm(QWidget* parent, Dialogs& dialogs, Clock& clock);

    // Opens the form (window-modal) for the students described, with the class proposed chosen
    // in the lists; a text of the class that no list holds leaves its list unchosen.
    void openFor(const QString& description, const billing::SchoolClass& proposal);
    // What the form asked for, once it was accepted.
    const billing::BillingPlan& plan() const { return plan_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bill();

    Dialogs& dialogs_;
    Clock& clock_;
    QLabel* students_ = nullptr;
    QVector<QComboBox*> lists_;
    QVector<QLineEdit*> boxes_;
    QPushButton* billButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    billing::BillingPlan plan_;
};

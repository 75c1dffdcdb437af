#pragma once

#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVector>

#include "billing/billing_service.h"
#include "billing/creator_rules.h"
#include "browse/list_row.h"

class Clock;
class Dialogs;
class QComboBox;
class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace billing {
// Holds one of the creator's boxes to the characters it takes, typed, pasted or dropped.
void guardCreatorBox(QLineEdit* box, int index);

// The captions of the creator's six fields (three lists, then three boxes), shared by every form
// that bills as the creator does.
const QStringList& creatorCaptions();
// How the creator's three boxes (first due date, months, fee) take the focus, are left and
// take keys; any form with the creator's boxes uses it. True when the event was taken.
bool creatorBoxEvent(const QVector<QLineEdit*>& boxes, int index, QEvent* event,
                     const QDate& today);
// The list or box that a failed check of the creator's fields points at (none for None).
QWidget* creatorProblemControl(CreatorFocus focus, const QVector<QComboBox*>& lists,
                               const QVector<QLineEdit*>& boxes);
}  // namespace billing

// The billing creator (Frame3): the year period, grade and section lists, the first due date,
// the number of months and the fee, and its two buttons. Its upper part, the three lists, is
// also the billing view's filter panel: the lists are shared.
class BillingCreator : public QObject {
    Q_OBJECT
public:
    enum List { YearList = 0, GradeList = 1, SectionList = 2 };

    // Built in the window; columnWidth is the width of the view options' column.
    BillingCreator(QWidget* window, double columnWidth, Dialogs& dialogs, Clock& clock,
                   QString databasePath);

    // The filter texts of the lists; a list counts from its second entry on, and only below a
    // list that counts.
    struct Filter {
        QString yearName;
        QString gradeName;
        QString sectionName;
    };
    Filter filter() const;

    // The filter panel: the lists only, at the left column's top given (twips).
    void showAsFilter(double top);
    void hideFilter();
    // The creator for a student, centred across the record list's rectangle (twips).
    void openFor(const ListRow& student, const QRectF& listRect);
    // Checks the input, then stores the billing; created() or existingChosen() follows.
    void create();
    void close();

    // Open as the creator (not as the filter panel).
    bool isOpen() const { return creatorOpen_; }
    // The student the creator was opened for.
    const ListRow& student() const { return student_; }

    // The lists as a filter: each usable when the list above it is set.
    void enableLists();
    void disableLists();
    // Puts a list on an entry from code; this counts as a choice in the list even when the
    // entry was already chosen.
    void setListIndex(int list, int index);

    QGroupBox* frame() const { return frame_; }
    QVector<QWidget*> lists() const;
    // The creator's own controls in the keyboard's walk.
    QVector<QWidget*> tabStops() const;
    QPushButton* createButton() const { return buttons_[0]; }
    QPushButton* cancelButton() const { return buttons_[1]; }

signals:
    // The cashier chose in a list (one signal for a choice and the resets below it).
    void filterChosen();
    // A new billing was stored.
    void created(const BillingKey& billing);
    // The student had a billing of the year period already, and the cashier asked to see it.
    void existingChosen(const BillingKey& billing);
    void openChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listChosen(int index);
    void boxLeft(int index);
    void focusProblem(billing::CreatorFocus focus);
    void setCreatorOpen(bool open);

    Dialogs& dialogs_;
    Clock& clock_;
    QString databasePath_;
    double columnWidth_;
    QGroupBox* frame_ = nullptr;
    QVector<QLabel*> labels_;
    QVector<QComboBox*> lists_;
    QVector<QLineEdit*> boxes_;
    QVector<QPushButton*> buttons_;
    ListRow student_;
    bool creatorOpen_ = false;
    // A list resets the lists below it by choosing their first entry, and each of those
    // choices is one of its own. Only the outermost one is told.
    int choiceDepth_ = 0;
};

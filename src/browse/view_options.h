#pragma once

#include <QObject>

class QWidget;
class QRadioButton;

// The two view options (Option1): the students, to create billings from, or their billing
// periods, to display.
class ViewOptions : public QObject {
    Q_OBJECT
public:
    enum View { Students = 0, Billing = 1 };

    explicit ViewOptions(QWidget* window);

    bool isBillingView() const;
    // Chooses a view from code: the choice runs only when it was not already chosen.
    void select(int view);
    void setEnabled(bool enabled);
    QRadioButton* option(int view) const { return options_[view]; }
    // The chosen option: where the keyboard's walk stops.
    QRadioButton* chosen() const;

signals:
    void viewChosen(int view);

private:
    QRadioButton* options_[2] = {};
};

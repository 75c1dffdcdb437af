#pragma once

#include <QLabel>

// A small "F1 Help" at the foot of the window, under the right end of the record list, in the
// margin the layout leaves there: it moves no control, and it stays out of sight when the
// margin is too low for it (a thick window frame on a small screen). A click does what F1 does.
class HelpHint : public QLabel {
    Q_OBJECT
public:
    // `above` is the control whose foot and right end the hint keeps to: the record list.
    HelpHint(QWidget* window, QWidget* above);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();
    QWidget* above_;
};

#pragma once

#include <QLabel>

// The window's one word about a lost server (objectName "ConnectionNotice"): a line across the
// foot of the window, shown while the program reconnects, instead of a box at every click.
class ConnectionNotice : public QLabel {
    Q_OBJECT
public:
    explicit ConnectionNotice(QWidget* window);

    void showLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

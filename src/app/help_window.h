#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTreeWidget;

// F1's window: the about text (version, data folder, last backup) above every key of the
// window, by the panel it works in. The commands and their keys are read from the rows the
// window's commands are registered by (app/command_registry.h), so the list says what the keys
// do today.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    HelpWindow(QWidget& window, QWidget* parent);

    // Fills the window afresh (the about text names the last backup, which changes) and shows
    // it, brought forward when it is already open.
    void showWith(const QString& aboutText);

    QLabel* aboutLabel() const { return about_; }
    QTreeWidget* keyList() const { return keys_; }

private:
    void fillKeys();

    QWidget& window_;
    QLabel* about_ = nullptr;
    QTreeWidget* keys_ = nullptr;
};

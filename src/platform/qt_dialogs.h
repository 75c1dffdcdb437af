#pragma once

#include "platform/dialogs.h"

class QWidget;

// The message and input boxes the cashier sees: modal, over the given window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // Boxes shown once the window is up are centred over it.
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, Icon icon, Buttons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;

private:
    QWidget* parent_;
};

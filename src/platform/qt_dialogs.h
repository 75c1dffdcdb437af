#pragma once

#include "platform/dialogs.h"

class QWidget;

// The boxes, file choosers and print preview the cashier sees: modal, over the given window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // Boxes shown once the window is up are centred over it.
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, Icon icon, Buttons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;
    QString chooseSaveFile(const QString& caption, const QString& suggestedName,
                           const QString& filter) override;
    QString chooseOpenFile(const QString& caption, const QString& folder,
                           const QString& filter) override;
    bool print(const PrintJob& job) override;
    std::optional<SignIn> signIn(const QString& where, const QString& user,
                                 const QString& refusal) override;

private:
    QWidget* parent_;
};

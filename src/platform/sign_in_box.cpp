/*
 * Builds the modal box for signing in to a server: a message naming where, with any earlier
 * refusal above it, a user-name field and a hidden password field. The caller runs exec and, once
 * it is accepted, reads user() and password(), which read the fields themselves.
 */
#include "platform/sign_in_box.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"

SignInBox::SignInBox(QWidget* parent, const QString& where, const QString& user,
                     const QString& refusal)
    : QDialog(parent),
      where_(new QLabel(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("SignInBox"));
    setWindowTitle(Dialogs::Title);
    // A refusal from an earlier try is shown first, with a blank line between it and the request.
    where_->setText(refusal.isEmpty() ? QStringLiteral("Sign in to %1.").arg(where)
                                      : refusal + QStringLiteral("\n\nSign in to %1.").arg(where));
    where_->setWordWrap(true);
    user_->setObjectName(QStringLiteral("SignInUser"));
    user_->setText(user);
    password_->setObjectName(QStringLiteral("SignInPassword"));
    password_->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&User name:"), user_);
    fields->addRow(QStringLiteral("&Password:"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Sign in"));
    // Sign in accepts the box and Cancel rejects it; the caller tells them apart by exec's result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where_);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // The name is usually the computer's cashier already: the password is what is typed.
    (user.isEmpty() ? user_ : password_)->setFocus();
}

QString SignInBox::user() const
{
    // Spaces around the name are dropped; the password is given exactly as typed, spaces included.
    return user_->text().trimmed();
}

QString SignInBox::password() const
{
    return password_->text();
}

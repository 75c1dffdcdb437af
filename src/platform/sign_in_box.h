#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The box a cashier signs in to the database server with: the user name, and the password
// typed unseen. It keeps nothing after it closes.
class SignInBox : public QDialog {
    Q_OBJECT
public:
    SignInBox(QWidget* parent, const QString& where, const QString& user, const QString& refusal);

    QString user() const;
    QString password() const;

private:
    QLabel* where_;
    QLineEdit* user_;
    QLineEdit* password_;
};

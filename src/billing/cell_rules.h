#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "paperwork/payment_journal.h"
#include "platform/money.h"

// The billing grid's texts and the answers its input boxes accept, without the window.
namespace billing {

inline const QString NewDueDatePrompt =
    QStringLiteral("Enter NEW Due Date:\r\n\r\nFormat: MM/DD/YYYY");
inline const QString DueDatePrompt =
    QStringLiteral("Enter NEW Recorded Due Date:\r\n\r\nFormat: MM/DD/YYYY");
inline const QString FeePrompt = QStringLiteral("Enter NEW Scholastic Fee:");
inline const QString PaymentPrompt = QStringLiteral("Enter NEW Payment Received:");
inline const QString ReminderDatePrompt =
    QStringLiteral("Enter NEW SMS Schedule Date:\r\n\r\nFormat: MM/DD/YYYY");
inline const QString ReminderTimePrompt =
    QStringLiteral("Enter NEW SMS Schedule Time:\r\n\r\n24 Hour Format: HH:MM:SS");

inline const QString DateRefusal = QStringLiteral("Only DATE values are allowed here.");
inline const QString TimeRefusal = QStringLiteral("Only TIME values are allowed here.");
inline const QString FeeRefusal =
    QStringLiteral("Only NUMERIC values [0 to 99,999] are allowed here.");
inline const QString PaymentRefusal =
    QStringLiteral("Only NUMERIC values [0 to 9,999,999] are allowed here.");

// The way a payment was made, asked after its amount where the school wants it said.
QString paymentMethodPrompt();
inline const QString PaymentReferencePrompt =
    QStringLiteral("Reference (cheque, transfer or wallet number), if any:");
inline const QString PaymentMethodRefusal =
    QStringLiteral("Only a number from the list, or the name of a way of paying, is allowed here.");

inline constexpr double FeeLimit = 99999;
inline constexpr double PaymentLimit = 9999999;

// An amount from 0 to the limit, to the cent (half a cent away from zero); nothing for any
// other answer.
std::optional<Money> acceptAmount(const QString& answer, double limit);
// A date, with the time of day when one was typed.
std::optional<QDateTime> acceptDate(const QString& answer);
// A time of day; a text that reads as a date gives that date's time of day.
std::optional<QTime> acceptTime(const QString& answer);

// A way of paying by its number in the list of paymentMethodPrompt() or by its name (or the
// start of it), in any case; nothing for any other answer.
std::optional<QString> acceptPaymentMethod(const QString& answer);
// Whether a way of paying has a reference to ask for (cash has none).
bool hasReference(const QString& method);

// The question before a bill is deleted, quoting its cells as the grid shows them.
QString deleteQuestion(const QString& dueText, const QString& amountDueText,
                       const QString& paymentText);

}  // namespace billing

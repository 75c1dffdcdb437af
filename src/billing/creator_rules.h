#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include "platform/money.h"

// The billing creator's rules that need no window: how its three boxes rewrite their text,
// which characters they take, the checks before bills are written, and the bills' dates.
namespace billing {

enum CreatorBox { FirstDueBox = 0, MonthsBox = 1, FeeBox = 2 };

// The box's text while it is being edited.
QString creatorEditText(int box, const QString& text);
// The box's text once it is left; an unreadable text gives the box's fallback.
QString creatorLeaveText(int box, const QString& text, const QDate& today);
// Whether a typed character is taken by the box (backspace always is).
bool creatorAcceptsChar(int box, QChar ch);

// What CREATE BILLING was given; list indexes 0 mean "ALL".
struct CreatorInput {
    int yearIndex = 0;
    int gradeIndex = 0;
    int sectionIndex = 0;
    QString monthsText;
    QString feeText;
};

enum class CreatorFocus { None, YearList, GradeList, SectionList, MonthsBox, FeeBox };

// The first failing check, or an accepted input with its month count and its fee.
struct CreatorCheck {
    QString message;  // empty when accepted
    CreatorFocus focus = CreatorFocus::None;
    int months = 0;
    Money fee{};  // to the cent, half a cent away from zero

    bool accepted() const { return message.isEmpty(); }
};
CreatorCheck checkCreatorInput(const CreatorInput& input);

// The question shown when the student already has a billing of the year period.
QString alreadyExistedNotice(const QString& yearText, const QString& studentText);

// Due dates of a billing: month k is the first due date plus k months, each counted from
// the first date itself, so a billing from January 31 keeps its 31st where a month has one.
QVector<QDate> billingDueDates(const QDate& first, int months);
// The reminder of a bill due on a day: 09:00:00 that day.
QDateTime reminderOf(const QDate& due);

}  // namespace billing

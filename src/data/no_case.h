#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text as the file's case-blind (NOCASE) columns compare it: the ASCII letters without regard to
// case, folded to lower case as the engine folds them (so that '_' sorts before 'a'), and every
// other character exactly. The code that must agree with the engine's order or equality asks
// here.
namespace no_case {

// Below zero, zero or above: a null text sorts before any other and equals only a null.
int compare(const QString& a, const QString& b);
bool equal(QStringView a, QStringView b);
// The order people read, for lists this program sorts itself: the same, but a run of digits
// counts by its value ("GRADE 2" before "GRADE 10"). Texts that differ only in a number's
// leading zeros keep the plain order between them: no two different texts compare equal.
int compareNumbered(const QString& a, const QString& b);
// The same for UTF-8, whose ASCII letters are single bytes.
bool equal(QByteArrayView a, QByteArrayView b);
// The text with its ASCII letters folded: equal keys for texts that compare equal.
QByteArray key(QByteArrayView utf8);

}  // namespace no_case

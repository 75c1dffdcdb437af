#pragma once

#include <QSqlDatabase>
#include <QString>

// The books a test can hold the program to: every payment the bills hold came in through the
// payment journal, and every payment that left them went out through it.
namespace books_check {

// Where the journal's rows (payments, corrections and reversals) fail to add up to the paid
// amounts of the bills on file, per student and for the whole school, in words; empty when
// they agree to the cent.
QString disagreements(const QSqlDatabase& db);

}  // namespace books_check

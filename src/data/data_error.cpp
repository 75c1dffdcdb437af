#include "data/data_error.h"

#include <QSqlError>

#include "data/server_rights.h"

DataError::DataError(QString text)
    : text_(text.isEmpty() ? QStringLiteral("unknown error") : std::move(text)),
      utf8_(text_.toUtf8())
{
}

const QString HeldElsewhereText =
    QStringLiteral("Another cashier's computer is holding this billing; try again in a moment");
const QString StudentsHeldElsewhereText = QStringLiteral(
    "Another cashier's computer is holding the student records; try again in a moment");

namespace {

// The server's code of a lock wait cut short by the connection's lock timeout.
const QString LockNotAvailable = QStringLiteral("55P03");
// The server's code of a right the login lacks: a table's privilege, or the guard that keeps
// taking back payments a supervisor's.
const QString InsufficientPrivilege = QStringLiteral("42501");

}  // namespace

DataError DataError::from(const QSqlError& error)
{
    if (error.nativeErrorCode() == LockNotAvailable)
        return DataError(HeldElsewhereText);
    if (error.nativeErrorCode() == InsufficientPrivilege) {
        // The guards refuse with the sentence itself; a grant the login lacks is named.
        const QString text = engineText(error);
        if (text.contains(server_rights::SupervisorOnlyText))
            return DataError(server_rights::SupervisorOnlyText);
        return DataError(QStringLiteral("The server refused this to your sign-in (%1). Ask the "
                                        "administrator: duepost --check-database lists the "
                                        "rights a sign-in lacks.")
                             .arg(text));
    }
    return DataError(engineText(error));
}

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

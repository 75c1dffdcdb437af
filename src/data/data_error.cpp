#include "data/data_error.h"

#include <QSqlError>

DataError::DataError(QString text)
    : text_(text.isEmpty() ? QStringLiteral("unknown error") : std::move(text)),
      utf8_(text_.toUtf8())
{
}

DataError DataError::from(const QSqlError& error)
{
    return DataError(engineText(error));
}

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

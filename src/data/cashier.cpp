#include "data/cashier.h"

#include <QSqlDriver>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include "data/dialect.h"
#include "data/sql.h"

namespace cashier {

namespace {

QByteArray& systemUserUtf8()
{
    static QByteArray name = systemUser().toUtf8();
    return name;
}

void cashierFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const QByteArray& name = systemUserUtf8();
    sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_STATIC);
}

}  // namespace

QString systemUser()
{
#ifdef Q_OS_UNIX
    // The account the process runs as, whatever the environment says.
    if (const passwd* account = getpwuid(geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
#endif
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("unknown");
}

bool provide(const QSqlDatabase& db)
{
    if (Dialect::of(db).isServer())
        return true;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    return provide(*static_cast<sqlite3* const*>(handle.constData()));
}

bool provide(sqlite3* file)
{
    if (!file)
        return false;
    systemUserUtf8();
    // Innocuous: the triggers of the file call it whatever the connection trusts of the
    // schema. Not deterministic: the same file is reached by other users' programs.
    return sqlite3_create_function_v2(file, FileFunction.toLatin1().constData(), 0,
                                      SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, cashierFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString of(const QSqlDatabase& db)
{
    return sql::scalar(db, QStringLiteral("SELECT ") + Dialect::of(db).cashier()).toString();
}

}  // namespace cashier

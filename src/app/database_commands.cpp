#include "app/database_commands.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "data/database.h"
#include "data/database_check.h"
#include "data/database_settings.h"
#include "data/server_copy.h"

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

int runCheckDatabase(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    QString error;
    const DatabaseSettings settings = DatabaseSettings::load(folder, &error);
    if (!error.isEmpty()) {
        std::fputs((error + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    const database_check::Report report = database_check::check(settings.addressIn(folder));
    std::fputs(report.text.toLocal8Bit().constData(), report.reached ? stdout : stderr);
    return report.reached && report.complete ? 0 : 1;
}

int runCopyToServer(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    QString error;
    const DatabaseSettings settings = DatabaseSettings::load(folder, &error);
    if (error.isEmpty() && !settings.isServer())
        error = QStringLiteral(
                    "Duepost.ini in %1 names no database server: the copy needs its [Database] "
                    "group with Driver=QPSQL, Host and Name (and User, Password as the server "
                    "wants them).")
                    .arg(folder);
    if (!error.isEmpty()) {
        print(stderr, error);
        return 1;
    }
    const QString file = database::pathIn(folder);
    const QString address = settings.addressIn(folder);
    print(stderr, QStringLiteral("Copying %1 into %2").arg(file, database::describe(address)));

    // A line every five per cent: enough to see it move, few enough to read.
    int shown = -5;
    const auto progress = [&shown](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent / 5 != shown / 5) {
            shown = percent;
            print(stderr, QStringLiteral("%1% (%2 of %3 rows)").arg(percent).arg(done).arg(total));
        }
        return true;
    };
    const server_copy::Outcome outcome = server_copy::copy(file, address, progress);
    for (const server_copy::Figure& figure : outcome.figures)
        print(stdout, QStringLiteral("%1: %2 in the file, %3 on the server%4")
                          .arg(figure.what, figure.inFile, figure.onServer,
                               figure.equal() ? QString() : QStringLiteral(" (differs)")));
    if (!outcome.copied) {
        print(stderr, outcome.error);
        return 1;
    }
    print(stdout, QStringLiteral("Copied; the figures above are equal on both sides."));
    return 0;
}

/*
 * Runs the database actions that end without opening the window. Each finds the data folder the
 * same way the window does, loads Duepost.ini from it, and stops with exit code 1 on the first
 * error. Otherwise it hands the server address to a checking, copying or rights routine. Results
 * go to standard output and errors to standard error, each line flushed as it is written, and the
 * exit code is returned to the caller.
 */
#include "app/database_commands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "data/database.h"
#include "data/database_check.h"
#include "data/database_settings.h"
#include "data/server_copy.h"
#include "data/server_rights.h"

namespace {

void print(FILE* stream, const QString& text)
{
    // The stream is flushed at once, so lines sent to stdout and stderr keep the order in which
    // they were written.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// One line of standard input, without its line break; on a terminal, without echo.
std::optional<QString> readPassword(const QString& prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios kept{};
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &kept);
        termios silent = kept;
        // Echo is turned off while the password is typed; TCSAFLUSH also drops any input typed
        // before the prompt.
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        // The terminal's previous settings are restored, and a line break is printed because the
        // user's Enter was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &kept);
        std::fputs("\n", stderr);
    }
    if (!read)
        return std::nullopt;
    // A trailing carriage return from input with CRLF line ends would otherwise become part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// The server's address from the folder's settings, or an error's text.
QString serverAddress(const command_line::Request& request, QString* error)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    const DatabaseSettings settings = DatabaseSettings::load(folder, error);
    // The server test is made only after a successful load, so the load's own error text is kept.
    if (error->isEmpty() && !settings.isServer())
        *error = QStringLiteral(
                     "Duepost.ini in %1 names no database server: its [Database] group needs "
                     "Driver=QPSQL, Host and Name, and the administrator's User.")
                     .arg(folder);
    // On any error the address is empty; callers check the error first.
    return error->isEmpty() ? settings.addressIn(folder) : QString();
}

int finish(const server_rights::Outcome& outcome)
{
    // The routine's lines are printed even when it failed, before the error.
    for (const QString& line : outcome.lines)
        print(stdout, line);
    if (!outcome.error.isEmpty()) {
        print(stderr, outcome.error);
        return 1;
    }
    return 0;
}

}  // namespace

int runPrepareServer(const command_line::Request& request)
{
    QString error;
    const QString address = serverAddress(request, &error);
    if (!error.isEmpty()) {
        print(stderr, error);
        return 1;
    }
    return finish(server_rights::prepare(address));
}

int runAddCashier(const command_line::Request& request)
{
    QString error;
    const QString address = serverAddress(request, &error);
    if (!error.isEmpty()) {
        print(stderr, error);
        return 1;
    }
    const QString who = request.loginName;
    const std::optional<QString> password =
        readPassword(QStringLiteral("Password of %1: ").arg(who));
    // End of input and an empty line both refuse, so nothing is added without a password.
    if (!password || password->isEmpty()) {
        print(stderr, QStringLiteral("No password given: the login %1 was not added.").arg(who));
        return 1;
    }
    // The password is asked a second time only on a terminal, where it could not be seen; piped
    // input is read once.
    if (isatty(STDIN_FILENO)) {
        const std::optional<QString> again =
            readPassword(QStringLiteral("The password of %1 once more: ").arg(who));
        if (!again || *again != *password) {
            print(stderr,
                  QStringLiteral("The two passwords differ: the login %1 was not added.").arg(who));
            return 1;
        }
    }
    return finish(server_rights::addLogin(address, who, *password, request.supervisor));
}

int runCheckDatabase(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    QString error;
    const DatabaseSettings settings = DatabaseSettings::load(folder, &error);
    // Unlike the server actions, checking accepts any settings that load, server or not.
    if (!error.isEmpty()) {
        std::fputs((error + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    const database_check::Report report = database_check::check(settings.addressIn(folder));
    // An unreachable database sends the report to stderr, and the exit code is 0 only when it was
    // reached and complete.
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
        // A total of zero counts as 100%, avoiding a division by zero.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent / 5 != shown / 5) {
            shown = percent;
            print(stderr, QStringLiteral("%1% (%2 of %3 rows)").arg(percent).arg(done).arg(total));
        }
        return true;
    };
    const server_copy::Outcome outcome = server_copy::copy(file, address, progress);
    // The compared figures are printed even when the copy failed, each marked where the file and
    // the server differ.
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

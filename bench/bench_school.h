#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

#include "app/startup.h"
#include "browse/record_list_query.h"
#include "data/database_settings.h"
#include "platform/clock.h"
#include "platform/data_source.h"
#include "scripted_dialogs.h"

class MainWindow;

// One generated school opened in the real window, offscreen, on a working copy of the cached
// file, with scripted dialogs, a set clock and a connection of the benchmark's own for the
// same statements on the engine alone. On a server the school is copied once into a database
// of the cluster, each run works on a fresh database made from it, and the window's
// Duepost.ini names that database.
class BenchSchool {
public:
    // The clock stands in the newest school year, after its first months have passed.
    static QDateTime benchNow() { return QDateTime(QDate(2027, 1, 15), QTime(10, 0)); }

    // cacheFile is the generated MainData.MDB; workFolder receives its copy, or on a server
    // (cluster given) the window's settings.
    BenchSchool(int students, const QString& cacheFile, const QString& workFolder,
                const DatabaseSettings* cluster = nullptr);
    ~BenchSchool();

    int students() const { return students_; }
    QString folder() const { return folder_; }
    // The file's path or the server database's address.
    QString address() const { return address_; }
    bool onServer() const { return cluster_.isServer(); }
    MainWindow& window() { return *startup_.window; }

    // Starts the program on the working copy; closes a window already open first.
    void start();
    void stop();

    // The benchmark's own connection to the working copy, with the program's settings.
    QSqlDatabase& alone() { return alone_; }

    // The student the actions on one billing work on, and that billing's period.
    QString sampleIdNo;
    QString sampleYear, sampleGrade, sampleSection;

    ScriptedDialogs dialogs;
    SetClock clock;

private:
    int students_;
    QString folder_;
    QString lockFolder_;
    DatabaseSettings cluster_;
    QString workDatabase_;
    QString address_;
    QString connection_;
    QSqlDatabase alone_;
    Startup startup_;
};

// Runs the window's pending events once, as the event loop does between two user actions:
// the repaint of what the action changed happens here.
void settle();

// Runs one statement on the engine alone and reads every value of every row; gives the
// number of rows. A failure ends the benchmark program.
int runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
int runStatement(QSqlDatabase& db, const Statement& statement);
// A scalar of a statement, for preparing the benchmarks.
QVariant scalarOf(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

// Highest resident memory of the process so far, in megabytes.
double peakResidentMegabytes();

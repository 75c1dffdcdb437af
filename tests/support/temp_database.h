#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include "data/database.h"

// A new database file in a temporary folder and a connection of the test's own to it, for the
// tests of what runs without a window.
class TempDatabase {
public:
    TempDatabase()
        : path_(database::pathIn(dir_.path())),
          creationError_(database::CreateMainDatabase(path_)),
          work_(path_)
    {
    }

    // True when the file was made and the connection is open.
    bool isReady() const { return dir_.isValid() && creationError_.isEmpty() && work_.isOpen(); }
    QString path() const { return path_; }
    QSqlDatabase& db() { return work_.db(); }

private:
    QTemporaryDir dir_;
    QString path_;
    QString creationError_;
    database::WorkConnection work_;
};

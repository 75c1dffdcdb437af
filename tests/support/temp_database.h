#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "data/database.h"
#include "test_server.h"

// A new database and a connection of the test's own to it, for the tests of what runs without
// a window: a file in a temporary folder, or on a server run a fresh database on the test
// cluster with the program's schema.
class TempDatabase {
public:
    TempDatabase()
        : server_(test_server::active() ? std::make_unique<test_server::ScratchDatabase>()
                                        : nullptr),
          path_(server_ ? server_->address() : database::pathIn(dir_.path())),
          creationError_(server_ ? database::ensureSchema(path_)
                                 : database::CreateMainDatabase(path_)),
          work_(path_)
    {
    }

    // True when the database was made and the connection is open.
    bool isReady() const { return dir_.isValid() && creationError_.isEmpty() && work_.isOpen(); }
    // The file's path or the server's address.
    QString path() const { return path_; }
    QString creationError() const { return creationError_; }
    QSqlDatabase& db() { return work_.db(); }
    bool onServer() const { return server_ != nullptr; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<test_server::ScratchDatabase> server_;
    QString path_;
    QString creationError_;
    database::WorkConnection work_;
};

#pragma once

#include <QString>

#include "data/database_settings.h"

// The tests that run on a server: the test command starts a throw-away cluster and runs the
// chosen tests a second time with DUEPOST_TEST_SERVER naming its settings file. Each test's
// database is made fresh on that cluster and dropped after.
namespace test_server {

// True when this run of the test is on the server.
bool active();

// The maintenance database of the cluster whose settings file (server.ini, written by
// tests/server/cluster) is given.
DatabaseSettings clusterAt(const QString& serverIni);

// Writes the settings as the [Database] group of Duepost.ini in the folder, as a school on the
// server has it.
void writeDatabaseSettings(const DatabaseSettings& settings, const QString& folder);

// An empty database of its own on the test cluster (the schema is the program's to make).
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const DatabaseSettings& settings() const { return settings_; }
    // Its address, with the password registered for this process.
    QString address() const { return address_; }
    // Writes the [Database] group of Duepost.ini in the folder, as a school on the server has it.
    void writeSettingsInto(const QString& folder) const;

private:
    DatabaseSettings settings_;
    QString address_;
};

}  // namespace test_server

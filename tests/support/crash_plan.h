#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// How many times a crash test kills its worker and where the random points come from: a seed
// printed on every run, so that a failure can be repeated with DUEPOST_CRASH_SEED.
struct CrashPlan {
    int kills;
    quint32 seed;

    static CrashPlan fromEnvironment(int defaultKills)
    {
        const int kills = qEnvironmentVariableIsSet("DUEPOST_CRASH_KILLS")
                              ? qEnvironmentVariableIntValue("DUEPOST_CRASH_KILLS")
                              : defaultKills;
        const quint32 seed =
            qEnvironmentVariableIsSet("DUEPOST_CRASH_SEED")
                ? static_cast<quint32>(qEnvironmentVariableIntValue("DUEPOST_CRASH_SEED"))
                : QRandomGenerator::global()->generate() % 100000;
        qInfo("seed %u (DUEPOST_CRASH_SEED repeats it), %d kills", seed, kills);
        return {kills, seed};
    }
};

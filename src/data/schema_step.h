#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One statement of the schema step that runs at every start, with what tells whether it is
// needed. The step first reads the schema tables and runs nothing (not even a transaction)
// when every object is there and no upkeep is due, so that a start reads no table's rows:
// - a statement "CREATE [UNIQUE] TABLE|INDEX|TRIGGER|VIEW IF NOT EXISTS <name>" runs only
//   while no object of that name is in the schema;
// - an upkeep statement (a refill, a counter's first row) names its condition in `when`, an
//   SQL expression read as "SELECT <when>" just before the statement would run, and runs only
//   while it holds; the engine would otherwise walk the data to find a condition inside the
//   statement false;
// - any other statement runs whenever the step runs.
// A module adds its objects as plain statements (a text converts) and its upkeep as
// {statement, condition}.
struct SchemaStep {
    SchemaStep(QString statement, QString when = {})  // NOLINT: a plain statement converts
        : statement(std::move(statement)), when(std::move(when))
    {
    }

    QString statement;
    QString when;
};
using SchemaSteps = QList<SchemaStep>;

inline SchemaSteps& operator<<(SchemaSteps& steps, const QStringList& statements)
{
    for (const QString& statement : statements)
        steps.append(SchemaStep(statement));
    return steps;
}

#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The console report, and at the end one table: each action's median time in the window (and
// the processor time of the window's thread in it) and on the engine alone, side by side, with
// their ratio. Benchmark names are
// "<action>/<students>/<app|sqlite|postgresql>" (the engine alone is the last).
class TableReporter : public benchmark::ConsoleReporter {
public:
    explicit TableReporter(std::string engine = "sqlite") : engine_(std::move(engine)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string& name = run.run_name.function_name;
            const auto first = name.find('/');
            const auto second = name.find('/', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;
            const std::string action = name.substr(0, first);
            const int students = std::stoi(name.substr(first + 1, second - first - 1));
            Row& row = rows_[{order(action), students}];
            row.action = action;
            const double ms = run.GetAdjustedRealTime();  // every benchmark is in milliseconds
            if (name.substr(second + 1) == "app") {
                row.app = ms;
                row.appCpu = run.GetAdjustedCPUTime();
            } else {
                row.engine = ms;
            }
        }
    }

    void printTable() const
    {
        std::printf("\n%-44s %9s %11s %11s %11s %7s\n", "action (median)", "students", "window ms",
                    "its cpu ms", (engine_ + " ms").c_str(), "ratio");
        for (const auto& [key, row] : rows_) {
            std::printf("%-44s %9d %11.2f %11.2f ", row.action.c_str(), key.second, row.app,
                        row.appCpu);
            if (row.engine > 0)
                std::printf("%11.2f %7.2f\n", row.engine, row.app / row.engine);
            else
                std::printf("%11s %7s\n", "-", "-");
        }
    }

private:
    struct Row {
        std::string action;
        double app = 0;
        double appCpu = 0;  // of the window's thread alone: what a busy machine does not add
        double engine = 0;
    };
    int order(const std::string& action)
    {
        for (size_t i = 0; i < actions_.size(); ++i) {
            if (actions_[i] == action)
                return static_cast<int>(i);
        }
        actions_.push_back(action);
        return static_cast<int>(actions_.size()) - 1;
    }
    std::string engine_;
    std::vector<std::string> actions_;
    std::map<std::pair<int, int>, Row> rows_;
};

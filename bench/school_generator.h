#pragma once

#include <QString>

// Writes a realistic MainData.MDB of a given size, the same for the same seed: students with
// guardians and numbers, ten year periods of twelve monthly bills each, payments on most past
// bills and sent counts on most past reminders.
struct SchoolSize {
    int students = 1000;
    int periods = 10;  // the newest ending with the school year of `today`
    int monthsPerPeriod = 12;
};

// Gives the error's text, or an empty text. The file must not exist yet.
QString generateSchool(const QString& path, const SchoolSize& size, unsigned seed,
                       int newestYear = 2026);

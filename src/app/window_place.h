#pragma once

#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where the window stood when it was last closed on a data folder, kept in [Window] of the
// folder's Duepost.ini, so that it opens there again.
namespace window_place {

struct Place {
    QRect frame;  // the outer rectangle, frame and title bar included, as when not maximised
    bool maximized = false;
};

// The place last kept in the folder, or nothing when none is kept or it cannot be read.
std::optional<Place> load(const QString& dataFolder);

// Keeps the place in the folder's Duepost.ini. The file's other groups, comments and spelling
// stay as they are, and it stays readable by its owner only. False when it cannot be written.
bool save(const QString& dataFolder, const Place& place);

// The INI text with the group's keys set to the values given, in place where the group is,
// appended where it is not; every other line as it was.
QString withGroup(const QString& text, const QString& group,
                  const QList<QPair<QString, QString>>& values);

// Whether a kept outer rectangle may be used again: wholly on one of the screens (their
// rectangles in pixels) and not smaller than the window may be.
bool fits(const QRect& frame, const QList<QRect>& screens, const QSize& minimum);

}  // namespace window_place

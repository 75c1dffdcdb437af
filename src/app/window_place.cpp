/*
 * Keeps the window's outer rectangle and maximised state in the [Window] group of Duepost.ini in
 * the data folder, and checks whether a kept rectangle still fits a screen. load reads through
 * QSettings, but save rewrites the file's text with withGroup, which replaces or appends only the
 * group's keys and leaves every other line as it was. The new text then goes through QSaveFile,
 * and the file's permissions are narrowed to its owner.
 */
#include "app/window_place.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace window_place {

namespace {

// One name for load through QSettings and for save through withGroup, so both use the same
// section.
const QString Group = QStringLiteral("Window");

QString iniPath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Duepost.ini"));
}

// A line "[Name]" opens a group; "Key=value" sets a key (spaces around either allowed).
bool opensGroup(const QString& line, QString* name)
{
    // Example: " [ Window ] " trims to "[ Window ]", mid(1, size - 2) gives " Window ", which
    // trims to "Window".
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

QString keyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // "Left = 10" gives "Left"; a line without '=' gives an empty key, which withGroup never
    // matches.
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

}  // namespace

std::optional<Place> load(const QString& dataFolder)
{
    // Returns before QSettings opens anything; without the file every key would read as absent
    // anyway.
    if (!QFile::exists(iniPath(dataFolder)))
        return std::nullopt;
    QSettings ini(iniPath(dataFolder), QSettings::IniFormat);
    ini.beginGroup(Group);
    // A missing or non-numeric key reads as 0 with its flag false.
    bool ok[4] = {};
    const QRect frame(ini.value(QStringLiteral("Left")).toInt(&ok[0]),
                      ini.value(QStringLiteral("Top")).toInt(&ok[1]),
                      ini.value(QStringLiteral("Width")).toInt(&ok[2]),
                      ini.value(QStringLiteral("Height")).toInt(&ok[3]));
    // isEmpty holds for a width or height of 0 or less, so such a rectangle is refused even when
    // all four keys read.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || frame.isEmpty())
        return std::nullopt;
    // A missing Maximized key reads as false.
    return Place{frame, ini.value(QStringLiteral("Maximized")).toBool()};
}

QString withGroup(const QString& text, const QString& group,
                  const QList<QPair<QString, QString>>& values)
{
    // Any CRLF in the text makes CRLF the split and join for every line; an empty text uses "\n".
    const QString newline =
        text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = text.split(newline);
    // Text ending in a newline splits into a last empty string; dropping it keeps the final join
    // from adding a blank line on each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto setLine = [](const QPair<QString, QString>& kv) {
        return kv.first + QLatin1Char('=') + kv.second;
    };

    // Holds the keys not yet written; each is taken out at its first matching line, so it is
    // written once.
    QList<QPair<QString, QString>> missing = values;
    QStringList out;
    bool inGroup = false;
    bool groupSeen = false;
    // The keys not found in the group go at its end, before the blank lines that part it from
    // the next group.
    const auto flushMissing = [&] {
        qsizetype at = out.size();
        // Example: out ending "[Window]", "Left=1", "", "" stops at 2, so the keys go after Left=1
        // and the blank lines stay last.
        while (at > 0 && out[at - 1].trimmed().isEmpty())
            --at;
        for (const auto& kv : std::as_const(missing))
            out.insert(at++, setLine(kv));
        missing.clear();
    };
    for (const QString& line : std::as_const(lines)) {
        QString name;
        if (opensGroup(line, &name)) {
            if (inGroup)
                flushMissing();
            // Group and key names compare without case. A second [Window] later finds missing
            // already empty, since the first group's end added every key left.
            inGroup = name.compare(group, Qt::CaseInsensitive) == 0;
            groupSeen = groupSeen || inGroup;
            out << line;
            continue;
        }
        if (inGroup) {
            const QString key = keyOf(line);
            const auto it = std::find_if(missing.begin(), missing.end(), [&](const auto& kv) {
                return kv.first.compare(key, Qt::CaseInsensitive) == 0;
            });
            // The matching line is replaced whole by key=value with the key as given; a later
            // duplicate no longer matches and stays as it was.
            if (!key.isEmpty() && it != missing.end()) {
                out << setLine(*it);
                missing.erase(it);
                continue;
            }
        }
        out << line;
    }
    // A group that is last in the text has no next header to add its missing keys.
    if (inGroup)
        flushMissing();
    // No such group: it is appended after one blank line, or at once when the text is empty or
    // already ends blank.
    if (!groupSeen) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        out << QLatin1Char('[') + group + QLatin1Char(']');
        for (const auto& kv : std::as_const(missing))
            out << setLine(kv);
    }
    // The text always ends in exactly one newline.
    return out.join(newline) + newline;
}

bool save(const QString& dataFolder, const Place& place)
{
    const QString path = iniPath(dataFolder);
    QString text;
    QFile current(path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return false;
        // Without a file the text stays empty, and withGroup builds the file from the group alone.
        text = QString::fromUtf8(current.readAll());
        current.close();
    }
    const QString updated =
        withGroup(text, Group,
                  {{QStringLiteral("Left"), QString::number(place.frame.left())},
                   {QStringLiteral("Top"), QString::number(place.frame.top())},
                   {QStringLiteral("Width"), QString::number(place.frame.width())},
                   {QStringLiteral("Height"), QString::number(place.frame.height())},
                   {QStringLiteral("Maximized"),
                    place.maximized ? QStringLiteral("true") : QStringLiteral("false")}});
    // Unchanged text is not rewritten, and the file and its permissions are left as they are.
    if (updated == text)
        return true;
    // QSaveFile replaces the file only on commit, so a failed write leaves the old text in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(updated.toUtf8());
    if (!file.commit())
        return false;
    // The file holds the gateway's API code.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

bool fits(const QRect& frame, const QList<QRect>& screens, const QSize& minimum)
{
    // Compared in the same units as the frame, side by side.
    if (frame.width() < minimum.width() || frame.height() < minimum.height())
        return false;
    // The frame must lie wholly inside a single screen, edges included; an empty screen list gives
    // false.
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QRect& screen) { return screen.contains(frame); });
}

}  // namespace window_place

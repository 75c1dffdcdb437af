#include "paperwork/school_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace paperwork {

SchoolSettings SchoolSettings::load(const QString& dataFolder)
{
    SchoolSettings school;
    school.name = QStringLiteral("Duepost");
    const QString path = QDir(dataFolder).filePath(QStringLiteral("Duepost.ini"));
    if (!QFile::exists(path))
        return school;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("School"));
    const QString name = ini.value(QStringLiteral("Name")).toString().trimmed();
    if (!name.isEmpty())
        school.name = name;
    // A line break is written "\n" in the file, as a one-line setting must be.
    school.address = ini.value(QStringLiteral("Address"))
                         .toString()
                         .replace(QLatin1String("\\n"), QLatin1String("\n"))
                         .trimmed();
    const QString paper = ini.value(QStringLiteral("ReceiptPaper")).toString().trimmed();
    if (paper.compare(QLatin1String("80mm"), Qt::CaseInsensitive) == 0 ||
        paper.compare(QLatin1String("80 mm"), Qt::CaseInsensitive) == 0)
        school.receiptPaper = ReceiptPaper::Roll80mm;
    return school;
}

}  // namespace paperwork

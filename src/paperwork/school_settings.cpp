#include "paperwork/school_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace paperwork {

namespace {

// A value typed with a comma and without quotes, as an address usually is, comes back from the
// file as a list of its parts; it is the one text that was typed.
QString typedText(const QSettings& ini, const QString& key)
{
    const QVariant value = ini.value(key);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

}  // namespace

SchoolSettings SchoolSettings::load(const QString& dataFolder)
{
    SchoolSettings school;
    school.name = QStringLiteral("Duepost");
    const QString path = QDir(dataFolder).filePath(QStringLiteral("Duepost.ini"));
    if (!QFile::exists(path))
        return school;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("School"));
    const QString name = typedText(ini, QStringLiteral("Name")).trimmed();
    if (!name.isEmpty())
        school.name = name;
    // A line break is written "\n" in the file, as a one-line setting must be.
    school.address = typedText(ini, QStringLiteral("Address"))
                         .replace(QLatin1String("\\n"), QLatin1String("\n"))
                         .trimmed();
    const QString paper = ini.value(QStringLiteral("ReceiptPaper")).toString().trimmed();
    if (paper.compare(QLatin1String("80mm"), Qt::CaseInsensitive) == 0 ||
        paper.compare(QLatin1String("80 mm"), Qt::CaseInsensitive) == 0)
        school.receiptPaper = ReceiptPaper::Roll80mm;
    const QString ask = ini.value(QStringLiteral("AskPaymentMethod")).toString().trimmed();
    school.askPaymentMethod = ask.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                              ask.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
                              ask == QLatin1String("1");
    return school;
}

}  // namespace paperwork

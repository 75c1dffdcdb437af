/*
 * Fonts, palette colours and fixed list entries for the window's look. Each font is built by name
 * with a sans-serif style hint. The colours are written into a copy of the widget's palette, which
 * is then set back on the widget. The year, grade and section lists are built from fixed ranges,
 * each headed by an ALL entry, and nothing is kept between calls.
 */
#include "app/window_look.h"

#include <QComboBox>
#include <QPalette>
#include <QWidget>

namespace look {

QFont verdana(int points, bool bold)
{
    QFont font(QStringLiteral("Verdana"), points, bold ? QFont::Bold : QFont::Normal);
    // The hint lets the font matcher pick some sans-serif face where Verdana is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont tahoma(int points)
{
    QFont font(QStringLiteral("Tahoma"), points);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    // Option buttons and check boxes fill their background with their own role (Button), text
    // boxes with theirs (Base); the text boxes inside a grey panel stay white.
    palette.setColor(widget->backgroundRole(), colour);
    // Disabled captions stay readable on the grey.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    widget->setPalette(palette);
    // A child widget paints its palette's background only with auto fill on.
    widget->setAutoFillBackground(true);
}

QColor background(const QWidget* widget)
{
    // Reads back the widget's own role, the one setBackground also writes, so a text box gives its
    // Base colour.
    return widget->palette().color(widget->backgroundRole());
}

void setListTextColour(QComboBox* list, const QColor& colour)
{
    QPalette palette = list->palette();
    // All three groups, so the colour stays when the window loses focus or the list is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    list->setPalette(palette);
}

QColor listTextColour(const QComboBox* list)
{
    // The Active ButtonText is one of the roles setListTextColour writes in every group.
    return list->palette().color(QPalette::Active, QPalette::ButtonText);
}

QStringList yearPeriodEntries(const QDate& today)
{
    QStringList entries{QStringLiteral(" ALL PERIODS")};
    // With today in 2025 the list runs YEAR 2025-2026 down to YEAR 2009-2010, 17 entries after ALL
    // PERIODS; before 2019 it still starts at YEAR 2019-2020.
    const int newest = qMax(2019, today.year());
    for (int year = newest; year >= 2009; --year)
        entries << QStringLiteral("   YEAR %1-%2").arg(year).arg(year + 1);
    return entries;
}

QStringList gradeEntries()
{
    QStringList entries{QStringLiteral(" ALL GRADES")};
    for (int grade = 1; grade <= 11; ++grade)
        entries << QStringLiteral("   GRADE %1").arg(grade);
    return entries;
}

QStringList sectionEntries()
{
    QStringList entries{QStringLiteral(" ALL SECTIONS")};
    for (int section = 1; section <= 5; ++section)
        entries << QStringLiteral("   SECTION %1").arg(section);
    return entries;
}

}  // namespace look

#include "platform/look.h"

#include <QComboBox>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "platform/window_icon.h"

namespace look {

QFont verdana(int points, bool bold)
{
    QFont font(QStringLiteral("Verdana"), points, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont tahoma(int points)
{
    QFont font(QStringLiteral("Tahoma"), points);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QIcon windowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addPixmap(QPixmap::fromImage(drawWindowIcon(size)));
    return icon;
}

void setBackground(QWidget* widget, const QColor& colour)
{
    // The colour is the widget's own. A palette hands its colours down to the controls on the
    // widget, which draw their caption bars, outlines and grid lines from the Window colour;
    // so each control keeps the Window colour it shows now, and only the widget changes.
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;  // a window of its own takes no colours from its parent
        QPalette kept = child->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            kept.setBrush(group, QPalette::Window, kept.brush(group, QPalette::Window));
        child->setPalette(kept);
    }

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
    widget->setAutoFillBackground(true);
}

QColor background(const QWidget* widget)
{
    return widget->palette().color(widget->backgroundRole());
}

void setListTextColour(QComboBox* list, const QColor& colour)
{
    // Only the enabled look takes the colour. The disabled text colours are left unset, so the
    // list takes them from the panel it sits in: a disabled list is greyed like the controls
    // around it, and shows its red or black again once enabled. What else was set on the
    // list's own palette stays.
    const QList<QPalette::ColorRole> textRoles = {QPalette::Text, QPalette::ButtonText,
                                                  QPalette::WindowText};
    const QPalette before = list->palette();
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role != QPalette::NoRole && before.isBrushSet(group, role) &&
                !(group == QPalette::Disabled && textRoles.contains(role)))
                palette.setBrush(group, role, before.brush(group, role));
        }
    }
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : textRoles)
            palette.setColor(group, role, colour);
    list->setPalette(palette);
}

QColor listTextColour(const QComboBox* list)
{
    return list->palette().color(QPalette::Active, QPalette::ButtonText);
}

QStringList yearPeriodEntries(const QDate& today)
{
    QStringList entries{QStringLiteral(" ALL PERIODS")};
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

#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QStringList>

class QComboBox;
class QWidget;

// The window's fixed look: colours, fonts and the entries of the three lists.
namespace look {

inline const QColor WindowGrey{0xC0, 0xC0, 0xC0};
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Black{0x00, 0x00, 0x00};
inline const QColor Yellow{0xFF, 0xFF, 0x00};
inline const QColor White{0xFF, 0xFF, 0xFF};

// The window's spacing in twips: around its edges and panels, and between stacked controls.
constexpr qint32 Margin = 180;
constexpr qint16 Gap = 90;

QFont verdana(int points, bool bold);
QFont tahoma(int points);

// The window's own icon: a bill with its due mark, drawn here so that no image file is shipped.
QIcon windowIcon();

void setBackground(QWidget* widget, const QColor& colour);
QColor background(const QWidget* widget);
void setListTextColour(QComboBox* list, const QColor& colour);
QColor listTextColour(const QComboBox* list);

// " ALL PERIODS", then "   YEAR Y-(Y+1)" from the current school year down to 2009-2010,
// where Y is the later of 2019 and the current year.
QStringList yearPeriodEntries(const QDate& today);
QStringList gradeEntries();
QStringList sectionEntries();

}  // namespace look

/*
 * Gathers a window's controls by object name into one WindowControls value, which ui() builds
 * afresh on each call. Numbered controls are collected from name_0 upward until the first index
 * with no control, so a gap ends the array early. Single controls are looked up by their plain
 * name and stay null when absent.
 */
#include "window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/data_grid.h"
#include "platform/data_source.h"

namespace {

template <class T>
T* named(const QWidget& window, const QString& name)
{
    // findChild searches all descendants by default, so a control nested inside a frame is still
    // found.
    return window.findChild<T*>(name);
}

// The elements name_0, name_1, ... up to the first one missing.
template <class T>
QVector<T*> elements(const QWidget& window, const char* name)
{
    QVector<T*> found;
    // The loop has no upper bound and returns only at the first missing index. With Text1_0,
    // Text1_1 and Text1_3 present, the vector holds two elements.
    for (int i = 0;; ++i) {
        // Builds the object name as the base name, an underscore and the index, e.g. Option3_2.
        T* element = named<T>(window, QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        if (!element)
            return found;
        found.append(element);
    }
}

}  // namespace

// Every construction searches the whole widget tree once per member, so calling ui(w) repeatedly
// repeats all of these lookups.
WindowControls::WindowControls(const QWidget& window)
    : Option1(elements<QRadioButton>(window, "Option1")),
      Option2(elements<QRadioButton>(window, "Option2")),
      Option3(elements<QRadioButton>(window, "Option3")),
      Command1(elements<QPushButton>(window, "Command1")),
      Command2(elements<QPushButton>(window, "Command2")),
      Command3(elements<QPushButton>(window, "Command3")),
      Combo1(elements<QComboBox>(window, "Combo1")),
      Label1(elements<QLabel>(window, "Label1")),
      Label2(elements<QLabel>(window, "Label2")),
      Text1(elements<QLineEdit>(window, "Text1")),
      Text2(elements<QLineEdit>(window, "Text2")),
      Text3(named<QLineEdit>(window, QStringLiteral("Text3"))),
      Frame1(named<QGroupBox>(window, QStringLiteral("Frame1"))),
      Frame2(named<QGroupBox>(window, QStringLiteral("Frame2"))),
      Frame3(named<QGroupBox>(window, QStringLiteral("Frame3"))),
      DBGrid1(named<DataGrid>(window, QStringLiteral("DBGrid1"))),
      DBGrid2(named<DataGrid>(window, QStringLiteral("DBGrid2"))),
      Data1(window.findChild<DataSource*>(QStringLiteral("Data1"))),
      Data2(window.findChild<DataSource*>(QStringLiteral("Data2"))),
      Check1(named<QCheckBox>(window, QStringLiteral("Check1")))
{
}

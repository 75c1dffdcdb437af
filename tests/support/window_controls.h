#pragma once

#include <QVector>

class DataGrid;
class DataSource;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The window's controls, found by their names as anyone who drives the window finds them:
// Text1[4] is the control named "Text1_4". A missing control is a null pointer.
struct WindowControls {
    explicit WindowControls(const QWidget& window);

    QVector<QRadioButton*> Option1;  // view options
    QVector<QRadioButton*> Option2;  // gender in the student entry panel
    QVector<QRadioButton*> Option3;  // gender filter
    QVector<QPushButton*> Command1;  // button row
    QVector<QPushButton*> Command2;  // student entry panel: save, cancel
    QVector<QPushButton*> Command3;  // billing creator: create, cancel
    QVector<QComboBox*> Combo1;      // year period, grade, section
    QVector<QLabel*> Label1;         // captions of the billing creator
    QVector<QLabel*> Label2;         // captions of the student entry panel
    QVector<QLineEdit*> Text1;       // student entry fields
    QVector<QLineEdit*> Text2;       // billing creator boxes
    QLineEdit* Text3 = nullptr;      // search box
    QGroupBox* Frame1 = nullptr;     // student entry panel
    QGroupBox* Frame2 = nullptr;     // gender filter
    QGroupBox* Frame3 = nullptr;     // billing creator / filter panel
    DataGrid* DBGrid1 = nullptr;     // record list
    DataGrid* DBGrid2 = nullptr;     // billing grid
    DataSource* Data1 = nullptr;
    DataSource* Data2 = nullptr;
    QCheckBox* Check1 = nullptr;  // the automatic sender's switch
};

inline WindowControls ui(const QWidget& window)
{
    return WindowControls(window);
}

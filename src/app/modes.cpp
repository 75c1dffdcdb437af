#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "platform/data_grid.h"

void Form1::DisableBrowseControls()
{
    Option1[0]->setEnabled(false);
    Option1[1]->setEnabled(false);
    Command1[0]->setEnabled(false);
    for (QComboBox* list : Combo1)
        list->setEnabled(false);
    for (QRadioButton* option : Option3)
        option->setEnabled(false);
    Frame2->setEnabled(false);
    DBGrid1->setEnabled(false);
}

void Form1::EnableBrowseControls()
{
    Option1[0]->setEnabled(true);
    Option1[1]->setEnabled(true);
    Command1[0]->setEnabled(true);
    Frame2->setEnabled(true);
    for (QRadioButton* option : Option3)
        option->setEnabled(true);
    Frame1->hide();
    if (Option1[1]->isChecked()) {
        Combo1[0]->setEnabled(true);
        Combo1[1]->setEnabled(Combo1[0]->currentIndex() > 0);
        Combo1[2]->setEnabled(Combo1[1]->currentIndex() > 0);
    }
}

bool Form1::Form_KeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    if (DBGrid2->isVisible())
        Command1_Click(2);
    else if (Frame1->isVisible())
        Command2_Click(1);
    else if (Frame3->isVisible() && Option1[0]->isChecked())
        Command3_Click(1);
    else
        close();
    return true;
}

void Form1::Command1_Click(int index)
{
    switch (index) {
        case 0:
            OpenStudentPanel(false);
            break;
        case 1:
            AddNewDueDate();
            break;
        case 2:
            HideBilling();
            break;
        default:
            break;
    }
}

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>

#include "app/form1.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "sms/automatic_sender.h"

namespace {

// A list resets the lists below it by selecting their first entry, and each of those
// selections is a click of its own. Only the click the user made rebuilds the record list:
// the nested ones would rebuild it with the same filters again.
int comboClickDepth = 0;

bool isSet(const QComboBox* list)
{
    return list->currentIndex() >= 1;
}

}  // namespace

void Form1::Option1_Click(int index)
{
    // Building the window selects the start-up options; that lays out and loads nothing.
    if (!isVisible())
        return;
    if (index == 1) {
        Combo1[0]->setEnabled(true);
        Combo1[1]->setEnabled(isSet(Combo1[0]));
        Combo1[2]->setEnabled(isSet(Combo1[1]));

        twips::move(Option1[1], Margin, twips::bottom(Option1[0]));
        twips::move(Frame2, Margin + 270, twips::bottom(Option1[1]));
        twips::setGeometry(Frame3, Margin, twips::bottom(Frame2) + Margin, twips::width(Option1[0]),
                           twips::bottom(Combo1[2]) + Margin);
        Frame3->setTitle(QStringLiteral("  FILTER Selection  "));
        Frame3->show();
        QCheckBox* senderSwitch = automaticSender()->senderSwitch();
        twips::setGeometry(senderSwitch, Margin, twips::bottom(Frame3) + Margin + Gap,
                           twips::width(Option1[0]), twips::height(senderSwitch));
    } else {
        for (QComboBox* list : Combo1)
            list->setEnabled(false);

        twips::move(Frame2, Margin + 270, twips::bottom(Option1[0]));
        Frame3->hide();
        twips::move(Option1[1], Margin, twips::bottom(Frame2) + Gap + 120);
        QCheckBox* senderSwitch = automaticSender()->senderSwitch();
        twips::setGeometry(senderSwitch, Margin, twips::bottom(Option1[1]) + Margin + Gap,
                           twips::width(Option1[0]), twips::height(senderSwitch));
    }
    RefreshRecordList();
}

void Form1::Option3_Click(int)
{
    if (!isVisible())
        return;
    RefreshRecordList();
}

void Form1::Combo1_Click(int index)
{
    if (!isVisible())
        return;
    ++comboClickDepth;
    QComboBox* list = Combo1[index];
    look::setListTextColour(list, isSet(list) ? look::Black : look::Red);
    if (index == 0) {
        if (!isSet(list)) {
            setListIndex(1, 0);
            Combo1[1]->setEnabled(false);
            setListIndex(2, 0);
            Combo1[2]->setEnabled(false);
        } else if (!Combo1[1]->isEnabled()) {
            setListIndex(1, 0);
            Combo1[1]->setEnabled(true);
        }
    } else if (index == 1) {
        if (!isSet(list)) {
            setListIndex(2, 0);
            Combo1[2]->setEnabled(false);
        } else if (!Combo1[2]->isEnabled()) {
            setListIndex(2, 0);
            Combo1[2]->setEnabled(true);
        }
    }
    --comboClickDepth;
    // In the student view the lists are the billing creator's choices, not a filter.
    if (comboClickDepth == 0 && Option1[1]->isChecked())
        RefreshRecordList();
}

void Form1::setListIndex(int list, int index)
{
    {
        const QSignalBlocker quiet(Combo1[list]);
        Combo1[list]->setCurrentIndex(index);
    }
    Combo1_Click(list);
}

void Form1::selectView(int index)
{
    // Checking an option raises its click only when it was not checked before.
    if (!Option1[index]->isChecked())
        Option1[index]->setChecked(true);
}

void Form1::selectGenderFilter(int index)
{
    if (!Option3[index]->isChecked())
        Option3[index]->setChecked(true);
}

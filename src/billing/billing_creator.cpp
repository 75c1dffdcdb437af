#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>

#include "app/form1.h"
#include "billing/billing_query.h"
#include "billing/billing_service.h"
#include "billing/creator_rules.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/look.h"

void Form1::Text2_GotFocus(int index)
{
    QLineEdit* box = Text2[index];
    box->setText(billing::creatorEditText(index, box->text()));
    look::setBackground(box, look::Yellow);
    box->selectAll();
}

void Form1::Text2_LostFocus(int index)
{
    QLineEdit* box = Text2[index];
    box->setText(billing::creatorLeaveText(index, box->text(), clock().today()));
    look::setBackground(box, look::White);
}

bool Form1::Text2_KeyDown(int index, int key)
{
    const int count = static_cast<int>(Text2.size());
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
        Text2[(index + 1) % count]->setFocus();
        return true;
    }
    if (key == Qt::Key_Up) {
        Text2[(index + count - 1) % count]->setFocus();
        return true;
    }
    return false;
}

bool Form1::Text2_KeyPress(int index, QChar ch)
{
    return !billing::creatorAcceptsChar(index, ch);
}

void Form1::CreateBilling()
{
    billing::CreatorInput input;
    input.yearIndex = Combo1[0]->currentIndex();
    input.gradeIndex = Combo1[1]->currentIndex();
    input.sectionIndex = Combo1[2]->currentIndex();
    input.monthsText = Text2[billing::MonthsBox]->text();
    input.feeText = Text2[billing::FeeBox]->text();
    const billing::CreatorCheck check = billing::checkCreatorInput(input);
    if (!check.accepted()) {
        dialogs().warn(check.message);
        switch (check.focus) {
            case billing::CreatorFocus::YearList:
                Combo1[0]->setFocus();
                break;
            case billing::CreatorFocus::GradeList:
                Combo1[1]->setFocus();
                break;
            case billing::CreatorFocus::SectionList:
                Combo1[2]->setFocus();
                break;
            case billing::CreatorFocus::MonthsBox:
                Text2[billing::MonthsBox]->setFocus();
                break;
            case billing::CreatorFocus::FeeBox:
                Text2[billing::FeeBox]->setFocus();
                break;
            case billing::CreatorFocus::None:
                break;
        }
        return;
    }

    // The creator works for the student it was opened for, wherever the search box has
    // moved the record list since.
    const QString idNo = OverlayStudent.IDNo;
    WorkText = idNo;
    const BillingKey period{idNo, Combo1[0]->currentText().trimmed(),
                            Combo1[1]->currentText().trimmed(), Combo1[2]->currentText().trimmed()};
    const QDate today = clock().today();
    const auto typedFirst = formats::parseDate(Text2[billing::FirstDueBox]->text());
    const QDate firstDue = typedFirst ? typedFirst->date() : today;

    std::optional<BillingKey> existing;
    {
        database::WorkConnection work(DatabasePath);
        if (!work.isOpen()) {
            reportDatabaseError(work.errorText());
            return;
        }
        try {
            BillingService bills(work.db());
            existing = bills.findExisting(idNo, period.year);
            if (!existing)
                bills.create(period, check.fee, billing::billingDueDates(firstDue, check.months));
        } catch (const DataError& error) {
            reportDatabaseError(error.text());
            return;
        }
    }

    if (existing) {
        if (!dialogs().askYesNo(
                billing::alreadyExistedNotice(Combo1[0]->currentText(), OverlayStudent.DataField1)))
            return;
        selectView(1);
        setListIndex(1, 0);
        if (positionRecordList(idNo, existing->year, existing->grade, existing->section)) {
            ShowBilling();
        } else {
            // The billing is not in the list after all: back to browsing rather than a window
            // with its browse controls locked and no overlay to close.
            EnableBrowseControls();
            DBGrid1->setEnabled(true);
        }
        return;
    }

    // The bills went in with their balances; the grid shows them from today on.
    Data2->setRecordSource(
        billing::billingGridStatement(idNo, period.year, period.grade, period.section));
    billing::reloadFrom(*Data2, today);
    // The switch to the billing view below rebuilds the record list itself; a rebuild of the
    // student view before it would be thrown away unseen, at the cost of the whole register.
    if (Option1[1]->isChecked()) {
        Data1->refresh();
        positionRecordList(idNo);
    }
    EnableBrowseControls();
    Frame3->hide();
    DBGrid1->setEnabled(true);
    selectView(1);
    if (positionRecordList(idNo, period.year, period.grade, period.section))
        ShowBilling();
}

void Form1::CancelBillingCreator()
{
    EnableBrowseControls();
    Frame3->hide();
    DBGrid1->setEnabled(true);
    DBGrid1->setFocus();
    DBGrid1->setCurrentColumn(2);
}

/*
 * Collects the period and the creator's fields for a bulk billing, validates them and leaves the
 * resulting plan in plan_. The constructor builds three combo lists (year, grade, section) and
 * three line edits, in the same index order as creatorCaptions() and the billing::…Box constants.
 * openFor() preselects the lists and opens the dialog. eventFilter() hands the boxes' events to
 * the creator rules. bill() validates the input, builds plan_ and accepts, or warns and focuses
 * the field at fault.
 */
#include "billing/bulk_billing_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/billing_creator.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/look.h"

BulkBillingForm::BulkBillingForm(QWidget* parent, Dialogs& dialogs, Clock& clock)
    : QDialog(parent), dialogs_(dialogs), clock_(clock)
{
    setObjectName(QStringLiteral("BulkBillingForm"));
    setWindowTitle(QStringLiteral("Bill these students"));
    setWindowModality(Qt::WindowModal);
    setFont(look::verdana(10, true));
    auto* layout = new QVBoxLayout(this);
    students_ = new QLabel(this);
    students_->setObjectName(QStringLiteral("BulkStudents"));
    students_->setWordWrap(true);
    layout->addWidget(students_);

    auto* fields = new QFormLayout;
    const QDate today = clock_.today();
    // Index 0, 1 and 2 are year, grade and section, matching captions[0..2]. The boxes use
    // captions[3..5].
    const QVector<QStringList> entries = {look::yearPeriodEntries(today), look::gradeEntries(),
                                          look::sectionEntries()};
    const QStringList listNames = {QStringLiteral("BulkYear"), QStringLiteral("BulkGrade"),
                                   QStringLiteral("BulkSection")};
    const QStringList& captions = billing::creatorCaptions();
    for (int i = 0; i < 3; ++i) {
        auto* list = new QComboBox(this);
        list->setObjectName(listNames[i]);
        list->addItems(entries[i]);
        fields->addRow(captions[i], list);
        lists_ << list;
    }
    const QStringList boxNames = {QStringLiteral("BulkFirstDue"), QStringLiteral("BulkMonths"),
                                  QStringLiteral("BulkFee")};
    // Default box texts, in box order: first due date, months, fee.
    const QStringList texts = {formats::longDate(today), QStringLiteral("11"),
                               QStringLiteral("0.00")};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QLineEdit(texts[i], this);
        box->setObjectName(boxNames[i]);
        box->setMaxLength(20);
        // The box index i must match billing::FirstDueBox, MonthsBox and FeeBox, because bill()
        // reads boxes_ by those constants.
        billing::guardCreatorBox(box, i);
        // Routes the box's events through eventFilter() to the creator's own handling.
        box->installEventFilter(this);
        fields->addRow(captions[3 + i], box);
        boxes_ << box;
    }
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    billButton_ = new QPushButton(QStringLiteral("BILL THESE STUDENTS"), this);
    billButton_->setObjectName(QStringLiteral("BulkBill"));
    // Keeps the button from becoming the dialog's default when focused, so Return in a box does
    // not press it.
    billButton_->setAutoDefault(false);
    cancelButton_ = new QPushButton(QStringLiteral("CANCEL = ESC"), this);
    cancelButton_->setObjectName(QStringLiteral("BulkCancel"));
    cancelButton_->setAutoDefault(false);
    buttons->addWidget(billButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    connect(billButton_, &QPushButton::clicked, this, &BulkBillingForm::bill);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void BulkBillingForm::openFor(const QString& description, const billing::SchoolClass& proposal)
{
    students_->setText(description);
    const QString texts[] = {proposal.year, proposal.grade, proposal.section};
    for (int i = 0; i < 3; ++i) {
        int chosen = 0;
        // Entry 0 is never matched and is kept when the text is empty or no entry matches.
        // Comparison trims both sides and ignores case, and a later equal entry overrides an
        // earlier one. For example, " 2024 " picks an item "2024".
        for (int entry = 1; entry < lists_[i]->count() && !texts[i].isEmpty(); ++entry)
            if (lists_[i]->itemText(entry).trimmed().compare(texts[i].trimmed(),
                                                             Qt::CaseInsensitive) == 0)
                chosen = entry;
        lists_[i]->setCurrentIndex(chosen);
    }
    // open() shows the window-modal dialog and returns at once, so focus can then go to the year
    // list.
    open();
    lists_[0]->setFocus(Qt::OtherFocusReason);
}

bool BulkBillingForm::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets that are not one of the boxes cast to null, find index -1, and return false, so
    // their events pass on unchanged.
    const int index = static_cast<int>(boxes_.indexOf(qobject_cast<QLineEdit*>(watched)));
    return index >= 0 && billing::creatorBoxEvent(boxes_, index, event, clock_.today());
}

void BulkBillingForm::bill()
{
    // A box the keyboard left focused has not been rewritten by leaving it yet.
    if (const int focused =
            static_cast<int>(boxes_.indexOf(qobject_cast<QLineEdit*>(focusWidget())));
        focused >= 0)
        boxes_[focused]->setText(
            billing::creatorLeaveText(focused, boxes_[focused]->text(), clock_.today()));
    billing::CreatorInput input;
    input.yearIndex = lists_[0]->currentIndex();
    input.gradeIndex = lists_[1]->currentIndex();
    input.sectionIndex = lists_[2]->currentIndex();
    input.monthsText = boxes_[billing::MonthsBox]->text();
    input.feeText = boxes_[billing::FeeBox]->text();
    // Only the list indexes and the months and fee texts are checked. The first due date is parsed
    // separately below.
    const billing::CreatorCheck check = billing::checkCreatorInput(input);
    if (!check.accepted()) {
        dialogs_.warn(check.message);
        // Moves focus to the list or box the check named, when creatorProblemControl() finds one.
        if (QWidget* control = billing::creatorProblemControl(check.focus, lists_, boxes_))
            control->setFocus();
        return;
    }
    // An unparsable first due date falls back to today rather than refusing.
    const auto typedFirst = formats::parseDate(boxes_[billing::FirstDueBox]->text());
    // The list texts are passed as shown; planOf() trims them.
    plan_ =
        billing::planOf(check, lists_[0]->currentText(), lists_[1]->currentText(),
                        lists_[2]->currentText(), typedFirst ? typedFirst->date() : clock_.today());
    accept();
}

// The billing creator and the filter panel it shares its lists with: building them, the
// lists' cascade, the boxes' behaviour, and the creation through the billing service.
#include "billing/billing_creator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "billing/bulk_billing.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/entry_box.h"
#include "platform/formats.h"
#include "platform/guarded_box.h"
#include "platform/look.h"
#include "platform/reported_write.h"
#include "platform/twips_widget.h"

namespace {

// A length in twips made whole (half to even) and halved by integer division.
qint64 wholeHalf(double twips)
{
    // std::nearbyint rounds in the current rounding mode (to nearest, ties to even by default),
    // and the integer division then drops any half. So 4501 becomes 2250, and 4500.5 rounds to
    // 4500 and also becomes 2250.
    return static_cast<qint64>(std::nearbyint(twips)) / 2;
}

bool isSet(const QComboBox* list)
{
    // Entry 0 is each list's unset first entry. An empty list's index of -1 also counts as unset.
    return list->currentIndex() >= 1;
}

// A list's text goes in without the blanks that indent it in the list.
QString chosenText(const QComboBox* list)
{
    return isSet(list) ? list->currentText().trimmed() : QString();
}

}  // namespace

BillingCreator::BillingCreator(QWidget* window, double columnWidth, Dialogs& dialogs, Clock& clock,
                               QString databasePath)
    : QObject(window),
      dialogs_(dialogs),
      clock_(clock),
      databasePath_(std::move(databasePath)),
      columnWidth_(columnWidth)
{
    setObjectName(QStringLiteral("BillingCreator"));
    const qint32 margin = look::Margin;
    frame_ = new QGroupBox(window);
    frame_->setObjectName(QStringLiteral("Frame3"));
    // Six captions give six labels. Labels 0 to 2 head the lists and labels 3 to 5 head the boxes,
    // and the placing below relies on that order.
    const QStringList& captions = billing::creatorCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* label = new QLabel(captions[i], frame_);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setFont(look::verdana(10, true));
        label->setAttribute(Qt::WA_TranslucentBackground);
        twips::setLeft(label, margin);
        twips::fitToContents(label);
        labels_.append(label);
    }
    const QDate today = clock_.today();
    const QVector<QStringList> entries = {look::yearPeriodEntries(today), look::gradeEntries(),
                                          look::sectionEntries()};
    twips::setTop(labels_[0], 2 * margin);
    // Each label after the first sits a Gap below the list above it, and each list sits straight
    // under its own label. The three lists therefore stack as year, grade and section.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            twips::setTop(labels_[i], twips::bottom(lists_[i - 1]) + look::Gap);
        auto* list = new QComboBox(frame_);
        list->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        list->setFont(look::verdana(9, true));
        list->setEditable(false);
        list->addItems(entries[i]);
        // Every list starts on its unset first entry, red and disabled. The signal connection is
        // made only at the end of the constructor, so these settings reach no handler.
        list->setCurrentIndex(0);
        look::setListTextColour(list, look::Red);
        twips::setLeft(list, margin);
        twips::fitToContents(list);
        twips::setTop(list, twips::bottom(labels_[i]));
        twips::setWidth(list, columnWidth - 2 * margin);
        list->setEnabled(false);
        lists_.append(list);
    }
    // The first box's label keeps a full margin below the section list, which is wider than the
    // gaps between the lists.
    twips::setTop(labels_[3], twips::bottom(lists_[2]) + margin);
    // These are the starting texts of the first due date, months and fee boxes, in that order.
    const QStringList texts = {formats::longDate(today), QStringLiteral("11"),
                               QStringLiteral("0.00")};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QLineEdit(frame_);
        box->setObjectName(QStringLiteral("Text2_%1").arg(i));
        box->setFont(look::verdana(10, true));
        box->setMaxLength(20);
        twips::setGeometry(box, margin, twips::bottom(labels_[3 + i]), twips::width(lists_[2]),
                           285);
        box->setText(texts[i]);
        // guardCreatorBox and the event filter both go by the box's position i, so the boxes must
        // stay in the order of the captions.
        billing::guardCreatorBox(box, i);
        box->installEventFilter(this);
        boxes_.append(box);
        // Label 4 goes a margin below box 0 and label 5 a Gap below box 1. Box 2 has no label
        // after it.
        if (i < 2)
            twips::setTop(labels_[4 + i], twips::bottom(box) + (i == 0 ? margin : look::Gap));
    }
    const QStringList buttonCaptions = {QStringLiteral("CREATE BILLING"),
                                        QStringLiteral("CANCEL = ESC")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(buttonCaptions[i], frame_);
        button->setObjectName(QStringLiteral("Command3_%1").arg(i));
        button->setFont(look::verdana(10, true));
        // The cancel button sits straight under the create button, and both are as wide as the fee
        // box.
        const double top = i == 0 ? twips::bottom(boxes_[2]) + margin : twips::bottom(buttons_[0]);
        twips::setGeometry(button, margin, top, twips::width(boxes_[2]), 500);
        buttons_.append(button);
    }
    frame_->setTitle(QStringLiteral("  Billing Creator  "));
    frame_->setFont(look::verdana(9, true));
    for (QWidget* child : frame_->findChildren<QWidget*>())
        child->setFont(child->font());  // the frame's font must not override the controls' own
    look::setBackground(frame_, look::WindowGrey);
    // The frame's height ends a margin below the cancel button, so the whole creator shows.
    // showAsFilter cuts it shorter.
    twips::setGeometry(frame_, margin, 0, columnWidth, twips::bottom(buttons_[1]) + margin);

    // The lists are connected last, after each has its first entry, and each list's lambda passes
    // its own position to listChosen.
    for (int i = 0; i < lists_.size(); ++i)
        connect(lists_[i], &QComboBox::currentIndexChanged, this, [this, i] { listChosen(i); });
}

BillingCreator::Filter BillingCreator::filter() const
{
    // The cascade mirrors the lists' enabling: a grade is read only under a set year, and a
    // section only under a set grade. With the year set, the grade on entry 0 and the section on
    // entry 2, the section name stays empty.
    Filter f;
    f.yearName = chosenText(lists_[YearList]);
    if (!f.yearName.isEmpty())
        f.gradeName = chosenText(lists_[GradeList]);
    if (!f.gradeName.isEmpty())
        f.sectionName = chosenText(lists_[SectionList]);
    return f;
}

QVector<QWidget*> BillingCreator::lists() const
{
    // The combo boxes are widened to plain widgets, in year, grade, section order.
    QVector<QWidget*> stops;
    for (QComboBox* list : lists_)
        stops << list;
    return stops;
}

QVector<QWidget*> BillingCreator::tabStops() const
{
    // The keyboard order is the three lists, then the three boxes, then create and cancel.
    QVector<QWidget*> stops = lists();
    for (QLineEdit* box : boxes_)
        stops << box;
    for (QPushButton* button : buttons_)
        stops << button;
    return stops;
}

void BillingCreator::setCreatorOpen(bool open)
{
    // openChanged is emitted only on a real change, so repeated closes stay silent.
    if (creatorOpen_ == open)
        return;
    creatorOpen_ = open;
    emit openChanged();
}

void BillingCreator::showAsFilter(double top)
{
    // The frame's height stops a margin below the section list, so the boxes and buttons lie
    // outside it and are clipped. openFor sets the full height again.
    twips::setGeometry(frame_, look::Margin, top, columnWidth_,
                       twips::bottom(lists_[SectionList]) + look::Margin);
    frame_->setTitle(QStringLiteral("  FILTER Selection  "));
    frame_->show();
    setCreatorOpen(false);
}

void BillingCreator::hideFilter()
{
    frame_->hide();
    setCreatorOpen(false);
}

void BillingCreator::openFor(const ListRow& student, const QRectF& listRect)
{
    student_ = student;
    // The lists are enabled to match their current entries before the frame shows.
    enableLists();
    // Centred across the record list, 500 twips above its middle.
    const double width = columnWidth_;
    const double height = twips::bottom(buttons_[1]) + look::Margin;
    // With the record list at left 1000 and 9000 wide and a frame 4000 wide, left = 1000 + 4500 -
    // 2000 = 3500. Adding 1000 to the height before halving raises the frame 500 above the centred
    // top.
    const double left = listRect.left() + wholeHalf(listRect.width()) - wholeHalf(width);
    const double top = listRect.top() + wholeHalf(listRect.height()) - wholeHalf(height + 1000);
    twips::setGeometry(frame_, left, top, width, height);
    frame_->setTitle(QStringLiteral("  Billing Creator  "));
    frame_->show();
    frame_->raise();
    setCreatorOpen(true);
    // The focus lands on the year list, the first of the keyboard walk.
    lists_[YearList]->setFocus();
}

void BillingCreator::close()
{
    frame_->hide();
    setCreatorOpen(false);
}

void BillingCreator::enableLists()
{
    lists_[YearList]->setEnabled(true);
    // Grade follows year and section follows grade. A list that gets disabled keeps its entry.
    lists_[GradeList]->setEnabled(isSet(lists_[YearList]));
    lists_[SectionList]->setEnabled(isSet(lists_[GradeList]));
}

void BillingCreator::disableLists()
{
    for (QComboBox* list : lists_)
        list->setEnabled(false);
}

void BillingCreator::listChosen(int index)
{
    // Building the window chooses the first entries; that tells nobody.
    if (!frame_->window()->isVisible())
        return;
    // The depth goes up before any reset below, so the listChosen calls that setListIndex makes
    // from here see a depth above 1 and stay quiet. Only this outermost call emits.
    ++choiceDepth_;
    QComboBox* list = lists_[index];
    // Red marks an unset list and black a set one.
    look::setListTextColour(list, isSet(list) ? look::Black : look::Red);
    if (index < SectionList) {
        QComboBox* below = lists_[index + 1];
        // Clearing a list resets and disables every list below it. Clearing the year makes this
        // call reset the grade, whose own call resets the section; the loop then resets the
        // section again. The depth still returns to zero only once, so filterChosen is emitted
        // once.
        if (!isSet(list)) {
            for (int i = index + 1; i <= SectionList; ++i) {
                setListIndex(i, 0);
                lists_[i]->setEnabled(false);
            }
        } else if (!below->isEnabled()) {
            setListIndex(index + 1, 0);
            below->setEnabled(true);
        }
    }
    --choiceDepth_;
    if (choiceDepth_ == 0)
        emit filterChosen();
}

void BillingCreator::setListIndex(int list, int index)
{
    {
        // The blocker keeps currentIndexChanged from reaching the lambda, and it is released
        // before listChosen is called directly. The choice therefore counts exactly once, even
        // when the index was unchanged and QComboBox would not have signalled.
        const QSignalBlocker quiet(lists_[list]);
        lists_[list]->setCurrentIndex(index);
    }
    listChosen(list);
}

bool BillingCreator::eventFilter(QObject* watched, QEvent* event)
{
    // For any object other than the three boxes, qobject_cast yields null, which is not in boxes_,
    // so the index is -1 and the event passes on untouched.
    const int index = static_cast<int>(boxes_.indexOf(qobject_cast<QLineEdit*>(watched)));
    return index >= 0 && billing::creatorBoxEvent(boxes_, index, event, clock_.today());
}

namespace billing {

const QStringList& creatorCaptions()
{
    // The list is built once on the first call and then shared. Its order must match the labels
    // and boxes built from it.
    static const QStringList captions = {QStringLiteral("Year Period"),
                                         QStringLiteral("Grade"),
                                         QStringLiteral("Section"),
                                         QStringLiteral("First Due Date"),
                                         QStringLiteral("No. of Months to Pay"),
                                         QStringLiteral("Scholastic Fee")};
    return captions;
}

void guardCreatorBox(QLineEdit* box, int index)
{
    // Each typed, pasted or dropped character is judged by creatorAcceptsChar using the box's
    // position.
    guarded_box::guard(box, {[index](QChar ch) { return creatorAcceptsChar(index, ch); }, {}});
}

bool creatorBoxEvent(const QVector<QLineEdit*>& boxes, int index, QEvent* event, const QDate& today)
{
    QLineEdit* box = boxes[index];
    const int count = static_cast<int>(boxes.size());
    switch (event->type()) {
        case QEvent::FocusIn:
            // On entry the box shows its text in the form used for editing, and on leaving the
            // text is rewritten with today passed in. False is returned, so the box still handles
            // its own focus change.
            box->setText(creatorEditText(index, box->text()));
            entry_box::enter(box);
            break;
        case QEvent::FocusOut:
            box->setText(creatorLeaveText(index, box->text(), today));
            entry_box::leave(box);
            break;
        case QEvent::KeyPress: {
            const int code = static_cast<QKeyEvent*>(event)->key();
            if (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Down) {
                // Return, Enter and Down move to the next box, wrapping: with three boxes, Down in
                // box 2 goes to (2 + 1) % 3 = 0. Up goes back the same way, from box 0 to (0 + 3 -
                // 1) % 3 = 2. Taking the key stops the box from acting on it.
                boxes[(index + 1) % count]->setFocus();
                return true;
            }
            if (code == Qt::Key_Up) {
                boxes[(index + count - 1) % count]->setFocus();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace billing

void BillingCreator::focusProblem(billing::CreatorFocus focus)
{
    // None yields null, and the focus then stays where it is.
    if (QWidget* control = billing::creatorProblemControl(focus, lists_, boxes_))
        control->setFocus();
}

QWidget* billing::creatorProblemControl(CreatorFocus focus, const QVector<QComboBox*>& lists,
                                        const QVector<QLineEdit*>& boxes)
{
    switch (focus) {
        case CreatorFocus::YearList:
            // Lists are picked by fixed position, and boxes by the billing constants MonthsBox and
            // FeeBox.
            return lists[0];
        case CreatorFocus::GradeList:
            return lists[1];
        case CreatorFocus::SectionList:
            return lists[2];
        case CreatorFocus::MonthsBox:
            return boxes[MonthsBox];
        case CreatorFocus::FeeBox:
            return boxes[FeeBox];
        case CreatorFocus::None:
            break;
    }
    return nullptr;
}

void BillingCreator::create()
{
    billing::CreatorInput input;
    // The check sees the lists' indices and the raw texts of the months and fee boxes. A refusal
    // warns, moves the focus to the field it names and writes nothing.
    input.yearIndex = lists_[YearList]->currentIndex();
    input.gradeIndex = lists_[GradeList]->currentIndex();
    input.sectionIndex = lists_[SectionList]->currentIndex();
    input.monthsText = boxes_[billing::MonthsBox]->text();
    input.feeText = boxes_[billing::FeeBox]->text();
    const billing::CreatorCheck check = billing::checkCreatorInput(input);
    if (!check.accepted()) {
        dialogs_.warn(check.message);
        focusProblem(check.focus);
        return;
    }

    // The creator works for the student it was opened for, wherever the search box has
    // moved the record list since.
    const auto typedFirst = formats::parseDate(boxes_[billing::FirstDueBox]->text());
    // A first due date that does not parse falls back to today.
    const QDate firstDue = typedFirst ? typedFirst->date() : clock_.today();
    // The plan takes the lists' full current texts, not the trimmed ones that filter() returns.
    const billing::BillingPlan plan =
        billing::planOf(check, lists_[YearList]->currentText(), lists_[GradeList]->currentText(),
                        lists_[SectionList]->currentText(), firstDue);
    // The key is taken before the write, for the created() signal.
    const BillingKey period = plan.keyFor(student_.IDNo);

    std::optional<BillingKey> existing;
    // billStudent yields a key only when the student already had a billing, and the lambda
    // captures it by reference.
    const bool written = runReportedWrite(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
        existing = billing::billStudent(db, plan, student_.IDNo);
    });
    // If the write did not go through, nothing is emitted.
    if (!written)
        return;
    // An existing billing emits existingChosen only on a yes, and never created(). The new key is
    // emitted only when nothing existed.
    if (existing) {
        if (dialogs_.askYesNo(billing::alreadyExistedNotice(lists_[YearList]->currentText(),
                                                            student_.DataField1)))
            emit existingChosen(*existing);
        return;
    }
    emit created(period);
}

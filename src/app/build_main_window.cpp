/*
 * Creates the main window's controls and sets their places and sizes. Each control's top is worked
 * out from the bottom of one placed before it, so the order of the steps matters. Controls of one
 * kind go into arrays (Option1, Command1, Label1, Combo1, Text2, Command3, Option3, Label2, Text1,
 * Option2, Command2) whose objectNames are "<array>_<index>", matching their place in the array.
 * The gender filter, the second view option's final place, the sender's switch and the search box
 * are only sized here and placed later. Handlers are connected, and the record list filled, after
 * every control, data source and grid exists.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "billing/billing_query.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "sms/automatic_sender.h"
#include "sms/reminder_poster.h"

namespace {

// For example elementName("Command2", 0) gives "Command2_0", the name findChild and the
// accessible-names table look for.
QString elementName(const char* array, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

// Each list opens on its first entry, and its text is drawn in look::Red.
void fillList(QComboBox* list, const QStringList& entries)
{
    list->addItems(entries);
    list->setCurrentIndex(0);
    look::setListTextColour(list, look::Red);
}

}  // namespace

void Form1::BuildMainWindow()
{
    const QColor grey = look::WindowGrey;

    // 1. The window's background and icon.
    look::setBackground(this, grey);
    setWindowIcon(look::windowIcon());

    // 2. View options.
    auto* option10 = new QRadioButton(this);
    option10->setObjectName(elementName("Option1", 0));
    // Option1 is reset to this one button and option11 is appended below, so Option1[0] and
    // Option1[1] match their names' indexes.
    Option1 = {option10};
    twips::setGeometry(option10, Margin, Margin, 3400, 285);
    option10->setFont(look::verdana(8, true));
    look::setBackground(option10, grey);
    option10->setText(QStringLiteral("CREATE BILLING RECORDS"));
    auto* option11 = new QRadioButton(this);
    option11->setObjectName(elementName("Option1", 1));
    option11->setFont(option10->font());
    look::setBackground(option11, grey);
    // option11 takes option10's size but no place; it is moved under the gender filter once Frame2
    // has its size.
    twips::resize(option11, twips::width(option10), twips::height(option10));
    option11->setText(QStringLiteral("DISPLAY BILLING RECORDS"));
    Option1.append(option11);
    // Both options have the window as parent, so as radio buttons they exclude each other and
    // option11 starts unchecked.
    option10->setChecked(true);

    // 3. Button row.
    auto* command10 = new QPushButton(this);
    command10->setObjectName(elementName("Command1", 0));
    Command1 = {command10};
    twips::setGeometry(command10, Margin, Margin, twips::width(option10), 465);
    command10->setFont(look::verdana(10, true));
    command10->setText(QStringLiteral("ADD NEW STUDENT RECORD"));
    const QStringList billingButtons = {QStringLiteral("Click this BUTTON to ADD a New Due Date"),
                                        QStringLiteral("Hide Billing = ESC")};
    // Command1 already holds index 0, so i matches each button's place in the array;
    // billingButtons[i - 1] gives button 1 the due-date caption and button 2 the ESC caption. Both
    // only get a size and start hidden.
    for (int i = 1; i <= 2; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(elementName("Command1", i));
        button->setFont(look::verdana(11, true));
        button->setText(billingButtons[i - 1]);
        twips::resize(button, twips::width(command10), 465);
        button->hide();
        Command1.append(button);
    }

    // 4. Inputs of the billing creator / filter panel.
    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    const QStringList labelCaptions = {QStringLiteral("Year Period"),
                                       QStringLiteral("Grade"),
                                       QStringLiteral("Section"),
                                       QStringLiteral("First Due Date"),
                                       QStringLiteral("No. of Months to Pay"),
                                       QStringLiteral("Scholastic Fee")};
    // Counter is a member, not a local, so every loop here sets it back to 0; after this loop it
    // is left at 6.
    for (Counter = 0; Counter < labelCaptions.size(); ++Counter) {
        auto* label = new QLabel(labelCaptions[Counter], Frame3);
        label->setObjectName(elementName("Label1", Counter));
        label->setFont(look::verdana(10, true));
        label->setAttribute(Qt::WA_TranslucentBackground);
        twips::setLeft(label, Margin);
        twips::fitToContents(label);
        Label1.append(label);
    }
    // listEntries[Counter] lines up with Combo1[Counter]: year periods worked out from today, then
    // grades, then sections.
    const QVector<QStringList> listEntries = {look::yearPeriodEntries(clock().today()),
                                              look::gradeEntries(), look::sectionEntries()};
    double top = 2 * Margin;
    twips::setTop(Label1[0], top);
    // Labels and lists alternate. Label 0 is at 2 * Margin, each list sits at its label's bottom,
    // and each later label sits Gap below the list before it, e.g. Label1[1] at bottom(Combo1[0])
    // + Gap.
    for (Counter = 0; Counter < 3; ++Counter) {
        if (Counter > 0)
            twips::setTop(Label1[Counter], twips::bottom(Combo1[Counter - 1]) + Gap);
        auto* list = new QComboBox(Frame3);
        list->setObjectName(elementName("Combo1", Counter));
        list->setFont(look::verdana(9, true));
        list->setEditable(false);
        fillList(list, listEntries[Counter]);
        twips::setLeft(list, Margin);
        twips::fitToContents(list);
        twips::setTop(list, twips::bottom(Label1[Counter]));
        // The width is option10's less a Margin on each side; Frame3 later gets option10's width,
        // so the lists fit inside it.
        twips::setWidth(list, twips::width(option10) - 2 * Margin);
        list->setEnabled(false);
        Combo1.append(list);
    }
    // The First Due Date label sits a full Margin below the Section list, not a Gap, setting the
    // three boxes apart from the lists.
    twips::setTop(Label1[3], twips::bottom(Combo1[2]) + Margin);
    // Starting texts in order: today's long date for First Due Date, 11 months, and a fee of 0.00.
    const QStringList boxTexts = {formats::longDate(clock().today()), QStringLiteral("11"),
                                  QStringLiteral("0.00")};
    // Box Counter goes under Label1[3 + Counter]; the next label is then moved below that box
    // before the next pass reads its bottom. Only Counter 0 and 1 do this, as there is no
    // Label1[6]. Label 4 gets a Margin and label 5 a Gap.
    for (Counter = 0; Counter < 3; ++Counter) {
        auto* box = new QLineEdit(Frame3);
        box->setObjectName(elementName("Text2", Counter));
        box->setFont(look::verdana(10, true));
        box->setMaxLength(20);
        twips::setGeometry(box, Margin, twips::bottom(Label1[3 + Counter]), twips::width(Combo1[2]),
                           285);
        box->setText(boxTexts[Counter]);
        Text2.append(box);
        if (Counter < 2)
            twips::setTop(Label1[4 + Counter], twips::bottom(box) + (Counter == 0 ? Margin : Gap));
    }
    const QStringList creatorButtons = {QStringLiteral("CREATE BILLING"),
                                        QStringLiteral("CANCEL = ESC")};
    for (Counter = 0; Counter < 2; ++Counter) {
        auto* button = new QPushButton(creatorButtons[Counter], Frame3);
        button->setObjectName(elementName("Command3", Counter));
        button->setFont(look::verdana(10, true));
        // CANCEL's top is CREATE BILLING's bottom, so the two touch; Command3[0] exists by then
        // because the first pass appended it.
        const double buttonTop =
            Counter == 0 ? twips::bottom(Text2[2]) + Margin : twips::bottom(Command3[0]);
        twips::setGeometry(button, Margin, buttonTop, twips::width(Text2[2]), 500);
        Command3.append(button);
    }
    Frame3->setTitle(QStringLiteral("  Billing Creator  "));
    Frame3->setFont(look::verdana(9, true));
    for (QWidget* child : Frame3->findChildren<QWidget*>())
        child->setFont(child->font());  // the frame's font must not override the controls' own
    look::setBackground(Frame3, grey);
    // The frame's height is read from CANCEL's bottom plus a Margin, so it must be set after the
    // buttons are placed.
    twips::setGeometry(Frame3, Margin, 0, twips::width(option10),
                       twips::bottom(Command3[1]) + Margin);

    // 6. Gender filter (its place in the window comes with the view selection).
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setEnabled(true);
    Frame2->setTitle(QString());
    look::setBackground(Frame2, grey);
    const QStringList genderCaptions = {QStringLiteral("BOTH GENDER"), QStringLiteral("MALE ONLY"),
                                        QStringLiteral("FEMALE ONLY")};
    for (Counter = 0; Counter < 3; ++Counter) {
        auto* option = new QRadioButton(genderCaptions[Counter], Frame2);
        option->setObjectName(elementName("Option3", Counter));
        option->setFont(look::verdana(8, false));
        look::setBackground(option, grey);
        // Each option starts at the bottom of the one above it, with no gap between them.
        const double optionTop = Counter == 0 ? Margin : twips::bottom(Option3[Counter - 1]);
        twips::setGeometry(option, Margin, optionTop, 1800, 270);
        Option3.append(option);
    }
    Option3[0]->setChecked(true);
    // Frame2's width is one option plus a Margin on each side, and its height reaches the last
    // option's bottom plus a Gap; its position is left to the view selection.
    twips::resize(Frame2, twips::width(Option3[0]) + 2 * Margin, twips::bottom(Option3[2]) + Gap);

    // 5. The second view option below the gender filter, until the view selection places it.
    twips::move(option11, Margin, twips::bottom(Frame2));

    // 7-10. Data sources and grids.
    Data1 = new DataSource(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->bindDatabase(DatabasePath);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Data2 = new DataSource(this);
    Data2->setObjectName(QStringLiteral("Data2"));
    Data2->bindDatabase(DatabasePath);
    // Data2 starts on billing::emptyBillingStatement() and is refreshed at once, so it has a
    // record source before the grid layouts are applied.
    Data2->setRecordSource(billing::emptyBillingStatement());
    Data2->refresh();
    DBGrid2 = new DataGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // Called only once both grids and both sources exist.
    ApplyGridLayouts();

    // 11. Student entry panel.
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->hide();
    look::setBackground(Frame1, grey);
    Frame1->setFont(look::verdana(10, true));
    const QStringList fieldCaptions = {
        QStringLiteral("Last Name"), QStringLiteral("First Name"), QStringLiteral("Middle Name"),
        QStringLiteral("Guardian Name"), QStringLiteral("Cellphone Number")};
    for (Counter = 0; Counter < 5; ++Counter) {
        auto* label = new QLabel(fieldCaptions[Counter], Frame1);
        label->setObjectName(elementName("Label2", Counter));
        label->setFont(look::verdana(10, true));
        label->setAttribute(Qt::WA_TranslucentBackground);
        twips::setLeft(label, Margin);
        twips::fitToContents(label);
        // The first label is at 2 * Margin; each later label sits Gap below the box of the field
        // before it.
        twips::setTop(label, Counter == 0 ? 2 * Margin : twips::bottom(Text1[Counter - 1]) + Gap);
        Label2.append(label);
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(elementName("Text1", Counter));
        box->setFont(look::verdana(10, true));
        // The cellphone box (index 4) takes 11 characters; the name boxes take 25.
        box->setMaxLength(Counter == 4 ? 11 : 25);
        // These boxes are 1000 wider than the creator's lists, which are option10's width less 2 *
        // Margin.
        twips::setGeometry(box, Margin, twips::bottom(label),
                           twips::width(option10) - 2 * Margin + 1000, 405);
        Text1.append(box);
    }
    const QStringList genders = {QStringLiteral("MALE"), QStringLiteral("FEMALE")};
    for (Counter = 0; Counter < 2; ++Counter) {
        auto* option = new QRadioButton(genders[Counter], Frame1);
        option->setObjectName(elementName("Option2", Counter));
        option->setFont(look::verdana(10, true));
        look::setBackground(option, grey);
        // MALE starts at the Margin and FEMALE 1500 to its right, one option's width, so the two
        // sit side by side.
        const double optionLeft = Counter == 0 ? Margin : twips::left(Option2[0]) + 1500;
        twips::setGeometry(option, optionLeft, twips::bottom(Text1[4]) + Margin, 1500, 285);
        Option2.append(option);
    }
    Option2[0]->setChecked(true);
    for (Counter = 0; Counter < 2; ++Counter) {
        auto* button = new QPushButton(Frame1);
        button->setObjectName(elementName("Command2", Counter));
        button->setFont(look::verdana(10, true));
        const double buttonTop =
            Counter == 0 ? twips::bottom(Option2[0]) + Margin : twips::bottom(Command2[0]);
        twips::setGeometry(button, Margin, buttonTop, twips::width(Text1[0]), 465);
        Command2.append(button);
    }
    // Only Command2[1] gets a caption here; Command2[0] is made without one.
    Command2[1]->setText(QStringLiteral("CANCEL = ESC"));

    // 12. The automatic sender with its switch (placed by the view selection) and its own
    // connection; both senders post through one poster.
    poster_ = std::make_unique<ReminderPoster>(this, Gateway, [this] { return normalTitle(); });
    automaticSender_ = new AutomaticSender(this, DatabasePath, clock(), SmsSentNotStored, *poster_);
    twips::resize(automaticSender_->senderSwitch(), twips::width(option10), 315);

    // 13. Search box (placed by the layout pass).
    Text3 = new QLineEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setFont(look::verdana(8, false));
    Text3->setFrame(false);
    Text3->setText(QStringLiteral("<Search Here>"));

    // Called only after every control above exists.
    connectHandlers();

    // 15. The record list.
    RefreshRecordList();
}

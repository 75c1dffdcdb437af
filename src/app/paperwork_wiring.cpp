// The cashier's paperwork in the window: its commands, on the grids' context menus in the
// order a cashier meets them, and what each works on.
#include <QAction>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "paperwork/class_list.h"
#include "paperwork/paperwork_commands.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"

namespace {

// In words, the filters an outstanding list was made for.
QString describe(const browse::ListFilter& filter)
{
    // The labels are taken in the order Year Period, Grade, Section, and the loop stops at the
    // first blank one. With year "Y1", a blank grade and section "A", only "Year Period: Y1" is
    // described.
    QStringList words;
    const std::pair<const char*, QString> lists[] = {{"Year Period", filter.yearName},
                                                     {"Grade", filter.gradeName},
                                                     {"Section", filter.sectionName}};
    for (const auto& [label, text] : lists) {
        // This is break, not continue, so nothing after a blank filter is described, even when it
        // is filled in.
        if (text.trimmed().isEmpty())
            break;
        words << QStringLiteral("%1: %2").arg(QLatin1String(label), text.trimmed());
    }
    // The gender part is added whatever the lists gave. With Both and no lists, words stays empty.
    if (filter.gender != browse::GenderFilter::Both)
        words << (filter.gender == browse::GenderFilter::Male ? QStringLiteral("Male students")
                                                              : QStringLiteral("Female students"));
    // With year "Y1", grade "G2" and Male, this gives "Year Period: Y1, Grade: G2, Male students".
    return words.isEmpty() ? QStringLiteral("The whole school") : words.join(QStringLiteral(", "));
}

}  // namespace

void MainWindow::buildPaperwork()
{
    using commands::Menu;
    using commands::Mode;
    // Every run lambda below dereferences paperwork_, so it is made before any command is added.
    paperwork_ =
        std::make_unique<PaperworkCommands>(this, dialogs_, clock_, DataFolder, DatabaseAddress);
    // What the commands work on, read when they run.
    const auto billId = [this] {
        // This reads the bills' current RowId when the command runs, not when it is registered.
        // The receipt commands run only while hasBill is true.
        return billingGrid_->bills().value(QStringLiteral("RowId")).toLongLong();
    };
    const auto student = [this] {
        // With the billing grid open, the student is the one whose bills it shows; otherwise it is
        // the record list's current row.
        return billingGrid_->isOpen() ? billingGrid_->student() : recordList_->currentRow();
    };
    // This returns a reference to the record list's live filter, so each run sees the filters as
    // they are then.
    const auto filter = [this]() -> const browse::ListFilter& { return recordList_->filter(); };
    // A negative current row means no bill is selected.
    const auto hasBill = [this] { return billingGrid_->bills().currentRow() >= 0; };
    // Asked at every move of either list: whether there is a row, not the row itself.
    const auto hasStudent = [this] {
        // With the grid open, this checks that the grid holds a student; otherwise it checks that
        // the list's cursor stands on a row and not past the end.
        return billingGrid_->isOpen() ? !billingGrid_->student().isEmpty()
                                      : !recordList_->rows().atEnd();
    };
    // These are the commands usable both while browsing and with the billing grid open.
    const QList<Mode> both = {Mode::Browsing, Mode::BillingGrid};
    // A MenuPlace names a grid's menu and the group the command sits in there. Commands sharing a
    // group name are kept together on that menu.
    const commands::MenuPlace receipt{Menu::BillingGrid, QStringLiteral("receipt")};
    const QList<commands::MenuPlace> statement = {{Menu::RecordList, QStringLiteral("statement")},
                                                  {Menu::BillingGrid, QStringLiteral("statement")}};
    const QList<commands::MenuPlace> collections = {
        {Menu::RecordList, QStringLiteral("collections")},
        {Menu::BillingGrid, QStringLiteral("collections")}};
    const commands::MenuPlace outstanding{Menu::RecordList, QStringLiteral("outstanding")};

    // The receipt commands live only in the billing-grid mode and on its menu, and stay greyed
    // until a bill row is current.
    commands_->add({.name = QStringLiteral("actionPrintReceipt"),
                    .text = QStringLiteral("Print the Receipt"),
                    .key = Qt::CTRL | Qt::Key_P,
                    .modes = {Mode::BillingGrid},
                    .menus = {receipt},
                    .ready = hasBill,
                    .run = [this, billId] { paperwork_->printReceipt(billId()); }});
    commands_->add({.name = QStringLiteral("actionReprintReceipt"),
                    .text = QStringLiteral("Reprint a Receipt..."),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_P,
                    .modes = {Mode::BillingGrid},
                    .menus = {receipt},
                    .ready = hasBill,
                    .run = [this, billId] { paperwork_->reprintReceipt(billId()); }});
    // Each statement command sits in the "statement" group on both grids' menus and needs a
    // student to work on.
    commands_->add({.name = QStringLiteral("actionPrintStatement"),
                    .text = QStringLiteral("Statement of Account"),
                    .key = Qt::CTRL | Qt::Key_T,
                    .modes = both,
                    .menus = statement,
                    .ready = hasStudent,
                    .run = [this, student] { paperwork_->printStatement(student()); }});
    commands_->add({.name = QStringLiteral("actionSaveStatementPdf"),
                    .text = QStringLiteral("Statement of Account as PDF..."),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_T,
                    .modes = both,
                    .menus = statement,
                    .ready = hasStudent,
                    .run = [this, student] { paperwork_->saveStatementPdf(student()); }});
    // The collections commands have no ready check, so they are enabled in either mode whatever
    // row is current.
    commands_->add({.name = QStringLiteral("actionPrintCollections"),
                    .text = QStringLiteral("The Day's Collections..."),
                    .key = Qt::CTRL | Qt::Key_D,
                    .modes = both,
                    .menus = collections,
                    .run = [this] { paperwork_->printCollections(); }});
    commands_->add({.name = QStringLiteral("actionSaveCollectionsCsv"),
                    .text = QStringLiteral("The Day's Collections as CSV..."),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_D,
                    .modes = both,
                    .menus = collections,
                    .run = [this] { paperwork_->saveCollectionsCsv(); }});
    // The outstanding commands pass the list's filter along with its wording from describe, which
    // gives the heading what the list covers.
    commands_->add(
        {.name = QStringLiteral("actionPrintOutstanding"),
         .text = QStringLiteral("Outstanding Balances"),
         .key = Qt::CTRL | Qt::Key_B,
         .modes = {Mode::Browsing},
         .menus = {outstanding},
         .run = [this, filter] { paperwork_->printOutstanding(filter(), describe(filter())); }});
    commands_->add(
        {.name = QStringLiteral("actionSaveOutstandingPdf"),
         .text = QStringLiteral("Outstanding Balances as PDF..."),
         .key = Qt::CTRL | Qt::SHIFT | Qt::Key_B,
         .modes = {Mode::Browsing},
         .menus = {outstanding},
         .run = [this, filter] { paperwork_->saveOutstandingPdf(filter(), describe(filter())); }});
    commands_->add(
        {.name = QStringLiteral("actionSaveOutstandingCsv"),
         .text = QStringLiteral("Outstanding Balances as CSV..."),
         .key = Qt::CTRL | Qt::ALT | Qt::Key_B,
         .modes = {Mode::Browsing},
         .menus = {outstanding},
         .run = [this, filter] { paperwork_->saveOutstandingCsv(filter(), describe(filter())); }});
    // The class list is enabled only while the record list shows the billing view.
    commands_->add({.name = QStringLiteral("actionPrintClassList"),
                    .text = QStringLiteral("Class List"),
                    .key = Qt::CTRL | Qt::Key_G,
                    .modes = {Mode::Browsing},
                    .menus = {{Menu::RecordList, QStringLiteral("class list")}},
                    .ready = [filter] { return filter().view == browse::ListView::Billing; },
                    .run =
                        [this, filter] {
                            // This goes straight to paperwork::printClassList with the window's
                            // dialogs, database and folder, not through paperwork_.
                            paperwork::printClassList(dialogs_, DatabaseAddress, DataFolder,
                                                      filter());
                        }});
    // This shares Ctrl+E with actionSaveBillsCsv. Their modes do not overlap, so the window's mode
    // decides which one the key runs.
    commands_->add({.name = QStringLiteral("actionSaveListCsv"),
                    .text = QStringLiteral("Save the List as CSV..."),
                    .key = Qt::CTRL | Qt::Key_E,
                    .modes = {Mode::Browsing},
                    .menus = {{Menu::RecordList, QStringLiteral("list")}},
                    .run = [this, filter] { paperwork_->saveListCsv(filter()); }});
    // This saves the bills of the student the open grid shows.
    commands_->add({.name = QStringLiteral("actionSaveBillsCsv"),
                    .text = QStringLiteral("Save the Bills as CSV..."),
                    .key = Qt::CTRL | Qt::Key_E,
                    .modes = {Mode::BillingGrid},
                    .menus = {{Menu::BillingGrid, QStringLiteral("bills")}},
                    .run = [this] { paperwork_->saveBillsCsv(billingGrid_->student()); }});

    // Whether there is a current row to work on follows both grids.
    for (DataSource* rows : {&recordList_->rows(), &billingGrid_->bills()}) {
        // The ready checks (hasBill, hasStudent) are asked again after a reload, so the enabled
        // states do not lag behind the rows.
        connect(rows, &DataSource::reloaded, this, &MainWindow::followMode);
        // A row move also re-runs followMode, which is what "asked at every move" above relies on.
        connect(rows, &DataSource::currentRowChanged, this, &MainWindow::followMode);
    }
}

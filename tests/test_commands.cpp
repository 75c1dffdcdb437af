// The window's commands: what each mode offers, the keys that run them, and the buttons that
// run the same commands, through real key presses and clicks on the window.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

using Mode = commands::Mode;

// Student number of the one student that addJuanWithBilling stores; the Creator and Billing starts
// find his row in DBGrid1 by it.
const QString Juan = QStringLiteral("000001");
// Exact text of the quit confirmation box; the key cases expect it in the boxes list whenever
// actionQuit runs.
const QString QuitQuestion = QStringLiteral("Do you really want to QUIT this system?");
// Compared exactly, including the CR LF pairs, with the text of the input box that
// actionAddDueDate shows.
const QString DueDatePrompt = QStringLiteral("Enter NEW Due Date:\r\n\r\nFormat: MM/DD/YYYY");

// The order matters: enabledActions reports names in this order, so each expected list in
// eachModeOffersItsCommands_data follows it, and keysRunTheCommandOfTheMode indexes its spies in
// parallel with it.
const QStringList ActionNames = {
    QStringLiteral("actionAddStudent"),    QStringLiteral("actionAddDueDate"),
    QStringLiteral("actionHideBilling"),   QStringLiteral("actionSaveStudent"),
    QStringLiteral("actionCancelStudent"), QStringLiteral("actionCreateBilling"),
    QStringLiteral("actionCancelCreator"), QStringLiteral("actionQuit"),
};

// A line edit that accepts every ShortcutOverride, so by Qt's rules it claims each key ahead of
// the window's shortcuts, as a cell editor does; keyThatReachesAControlRunsTheCommandOnce uses it
// to check that ESC still runs the command exactly once.
class GreedyBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Counts the ESC presses that reach keyPressEvent; the test expects zero, so the window must
    // take the key before the box sees it.
    int escapes = 0;

protected:
    bool event(QEvent* e) override
    {
        // Accepting the override and returning true is what makes the box claim the key; every
        // other event goes through the normal line edit handling.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Counted before the base class handles the key, so every ESC that arrives is seen even if
        // the base ignores it.
        if (e->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(e);
    }
};

// Where a case starts, reached as the cashier reaches it.
enum class Start { Browsing, BillingView, StudentPanel, Creator, Billing };

// Gives the window one student row and his bills, so the bill cell in DBGrid1 has a row to act on
// in both views.
void addJuanWithBilling(WindowFixture& f)
{
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
}

// Reaches each start by the same clicks the cashier uses: the bill cell opens the creator in the
// student view but the billing grid in the billing view, which is why Billing clicks Option1[1]
// first.
void enter(WindowFixture& f, Start start)
{
    MainWindow& w = f.window();
    switch (start) {
        case Start::Browsing:
            break;
        case Start::BillingView:
            ui(w).Option1[1]->click();
            break;
        case Start::StudentPanel:
            QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
            break;
        case Start::Creator:
            WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan),
                                           RecordList::BillColumn);
            break;
        case Start::Billing:
            ui(w).Option1[1]->click();
            WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan),
                                           RecordList::BillColumn);
            break;
    }
}

// Looks only at the names in ActionNames, in their order, so an enabled action outside that list
// never shows up here.
QStringList enabledActions(const MainWindow& w)
{
    QStringList names;
    for (const QString& name : ActionNames)
        if (w.findChild<QAction*>(name)->isEnabled())
            names << name;
    return names;
}

// Texts of every box shown, messages and input prompts alike, in order.
QStringList boxes(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const ScriptedDialogs::Call& call : dialogs.calls)
        texts << call.text;
    return texts;
}

// The actions keep the enabled state of the mode the controls show, whatever led there.
void checkActionsFollowTheMode(const MainWindow& w)
{
    const CommandRegistry& registry = commandsOf(w);
    // For each registered row the action must be enabled exactly when the row is available in the
    // current mode and its ready check, if there is one, passes; a row without a ready check
    // counts as ready.
    for (const commands::Row& row : registry.rows())
        QVERIFY2(
            command(w, row.name)->isEnabled() ==
                (CommandRegistry::availableIn(row, registry.mode()) && (!row.ready || row.ready())),
            qPrintable(row.name));
}

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void eachModeOffersItsCommands_data();
    void eachModeOffersItsCommands();
    void keysRunTheCommandOfTheMode_data();
    void keysRunTheCommandOfTheMode();
    void clickEnterAndKeyRunTheSameCommand_data();
    void clickEnterAndKeyRunTheSameCommand();
    void registerAndBillAStudentByKeys();
    void keyThatReachesAControlRunsTheCommandOnce();
    void addStudentIsOpenBeforeTheFirstActivation();
    void escOnADroppedListClosesOnlyTheList_data();
    void escOnADroppedListClosesOnlyTheList();
};

// Each row gives where to start, the mode expected there, the enabled actions in ActionNames
// order, and the one action that must hold ESC.
void TestCommands::eachModeOffersItsCommands_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("escape");

    // Both views share this list, because the billing view is still Mode::Browsing; only the
    // starts differ.
    const QStringList browsing = {QStringLiteral("actionAddStudent"), QStringLiteral("actionQuit")};
    QTest::newRow("student view") << Start::Browsing << Mode::Browsing << browsing
                                  << QStringLiteral("actionQuit");
    // Frame3 is shown here too, as the filter panel: no overlay.
    QTest::newRow("billing view") << Start::BillingView << Mode::Browsing << browsing
                                  << QStringLiteral("actionQuit");
    // In the entry panel ESC belongs to the cancel command rather than quit, while quit stays
    // enabled on its other key.
    QTest::newRow("student entry panel")
        << Start::StudentPanel << Mode::StudentPanel
        << QStringList{QStringLiteral("actionSaveStudent"), QStringLiteral("actionCancelStudent"),
                       QStringLiteral("actionQuit")}
        << QStringLiteral("actionCancelStudent");
    QTest::newRow("billing creator")
        << Start::Creator << Mode::BillingCreator
        << QStringList{QStringLiteral("actionCreateBilling"), QStringLiteral("actionCancelCreator"),
                       QStringLiteral("actionQuit")}
        << QStringLiteral("actionCancelCreator");
    QTest::newRow("billing grid") << Start::Billing << Mode::BillingGrid
                                  << QStringList{QStringLiteral("actionAddDueDate"),
                                                 QStringLiteral("actionHideBilling"),
                                                 QStringLiteral("actionQuit")}
                                  << QStringLiteral("actionHideBilling");
}

// Checks the mode and the enabled set, then walks every action of the window for two rules: one
// action holds ESC, and no key is bound to two enabled actions.
void TestCommands::eachModeOffersItsCommands()
{
    QFETCH(Start, start);
    QFETCH(Mode, mode);
    QFETCH(QStringList, enabled);
    QFETCH(QString, escape);
    WindowFixture f;
    addJuanWithBilling(f);
    MainWindow& w = f.open();
    enter(f, start);

    QCOMPARE(commandsOf(w).mode(), mode);
    QCOMPARE(enabledActions(w), enabled);
    QStringList holdingEscape;
    // Collects the shortcuts of enabled actions only; a disabled action may share a key without
    // clashing.
    QSet<QKeySequence> keys;
    for (QAction* action : w.actions()) {
        // Checked before the enabled test, so a disabled action that still held ESC would also
        // fail the compare: ESC has to move between actions, not merely be switched off.
        if (action->shortcuts().contains(QKeySequence(Qt::Key_Escape)))
            holdingEscape << action->objectName();
        if (!action->isEnabled())
            continue;
        // Two enabled commands on one key would leave the key doing nothing.
        for (const QKeySequence& key : action->shortcuts()) {
            QVERIFY2(!keys.contains(key), qPrintable(key.toString()));
            keys.insert(key);
        }
    }
    QCOMPARE(holdingEscape, QStringList{escape});
    // The add-student button is a browse control; it must never be a button that does nothing.
    QCOMPARE(ui(w).Command1[0]->isEnabled(),
             command(w, QStringLiteral("actionAddStudent"))->isEnabled());
}

// Each row presses one key in one named control and lists the single action expected to fire
// (empty for none), the mode afterwards and the boxes shown.
void TestCommands::keysRunTheCommandOfTheMode_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("focus");  // the control the key is pressed in
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("runs");  // the action that runs, or none
    QTest::addColumn<Mode>("after");
    QTest::addColumn<QStringList>("shown");  // the boxes shown

    const QKeyCombination esc(Qt::Key_Escape);
    const QKeyCombination ctrlN(Qt::ControlModifier, Qt::Key_N);
    const QKeyCombination ctrlS(Qt::ControlModifier, Qt::Key_S);
    const QKeyCombination ctrlQ(Qt::ControlModifier, Qt::Key_Q);
    // Object names that f.find looks up; a DataGrid name is swapped for its inner view before the
    // key is pressed.
    const QString grid = QStringLiteral("DBGrid1");
    const QString search = QStringLiteral("Text3");

    QTest::newRow("browsing: ESC asks to quit") << Start::Browsing << grid << esc << "actionQuit"
                                                << Mode::Browsing << QStringList{QuitQuestion};
    QTest::newRow("billing view: ESC asks to quit")
        << Start::BillingView << QStringLiteral("Combo1_0") << esc << "actionQuit" << Mode::Browsing
        << QStringList{QuitQuestion};
    QTest::newRow("browsing: Ctrl+N opens the student entry panel")
        << Start::Browsing << grid << ctrlN << "actionAddStudent" << Mode::StudentPanel
        << QStringList{};
    QTest::newRow("browsing: Ctrl+N from the search box")
        << Start::Browsing << search << ctrlN << "actionAddStudent" << Mode::StudentPanel
        << QStringList{};
    // With no action named, every spy must stay at zero, so the plain letter is left to the search
    // box.
    QTest::newRow("browsing: N alone is typed into the search box")
        << Start::Browsing << search << QKeyCombination(Qt::Key_N) << QString() << Mode::Browsing
        << QStringList{};
    // Ctrl+S belongs to save commands that are off while browsing, so here it must trigger nothing
    // at all.
    QTest::newRow("browsing: Ctrl+S saves nothing")
        << Start::Browsing << grid << ctrlS << QString() << Mode::Browsing << QStringList{};
    QTest::newRow("browsing: Ctrl+Q asks to quit")
        << Start::Browsing << grid << ctrlQ << "actionQuit" << Mode::Browsing
        << QStringList{QuitQuestion};

    QTest::newRow("student panel: ESC cancels")
        << Start::StudentPanel << QStringLiteral("Text1_2") << esc << "actionCancelStudent"
        << Mode::Browsing << QStringList{};
    QTest::newRow("student panel: ESC on the gender option cancels")
        << Start::StudentPanel << QStringLiteral("Option2_1") << esc << "actionCancelStudent"
        << Mode::Browsing << QStringList{};
    QTest::newRow("student panel: Ctrl+N opens no second panel")
        << Start::StudentPanel << QStringLiteral("Text1_0") << ctrlN << QString()
        << Mode::StudentPanel << QStringList{};
    QTest::newRow("student panel: Ctrl+Q asks to quit")
        << Start::StudentPanel << QStringLiteral("Text1_0") << ctrlQ << "actionQuit"
        << Mode::StudentPanel << QStringList{QuitQuestion};

    QTest::newRow("billing creator: ESC in a list cancels")
        << Start::Creator << QStringLiteral("Combo1_1") << esc << "actionCancelCreator"
        << Mode::Browsing << QStringList{};
    QTest::newRow("billing creator: ESC in a box cancels")
        << Start::Creator << QStringLiteral("Text2_1") << esc << "actionCancelCreator"
        << Mode::Browsing << QStringList{};
    QTest::newRow("billing creator: ESC in the search box cancels")
        << Start::Creator << search << esc << "actionCancelCreator" << Mode::Browsing
        << QStringList{};
    QTest::newRow("billing creator: Ctrl+N opens no student panel")
        << Start::Creator << QStringLiteral("Text2_1") << ctrlN << QString() << Mode::BillingCreator
        << QStringList{};

    QTest::newRow("billing grid: ESC hides it")
        << Start::Billing << QStringLiteral("DBGrid2") << esc << "actionHideBilling"
        << Mode::Browsing << QStringList{};
    QTest::newRow("billing grid: ESC in the search box hides it")
        << Start::Billing << search << esc << "actionHideBilling" << Mode::Browsing
        << QStringList{};
    QTest::newRow("billing grid: Ctrl+N asks for a new due date")
        << Start::Billing << QStringLiteral("DBGrid2") << ctrlN << "actionAddDueDate"
        << Mode::BillingGrid << QStringList{DueDatePrompt};
    QTest::newRow("billing grid: Ctrl+S creates nothing")
        << Start::Billing << QStringLiteral("DBGrid2") << ctrlS << QString() << Mode::BillingGrid
        << QStringList{};
}

// Runs one key from a given start, then checks which action fired, the boxes, the mode, the
// enabled states, and that nothing was written.
void TestCommands::keysRunTheCommandOfTheMode()
{
    QFETCH(Start, start);
    QFETCH(QString, focus);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, runs);
    QFETCH(Mode, after);
    QFETCH(QStringList, shown);
    WindowFixture f;
    addJuanWithBilling(f);
    MainWindow& w = f.open();
    enter(f, start);
    // Snapshots of the stored bills and the student count; both must be unchanged afterwards,
    // since none of these keys should save anything.
    const QStringList billsBefore = f.storedBills();
    const int studentsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM StudentRecord"));

    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const QString& name : ActionNames)
        spies << std::make_shared<QSignalSpy>(w.findChild<QAction*>(name), &QAction::triggered);
    // The quit question gets No, so the window has to stay visible afterwards.
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    // An empty reply to the due date prompt, so the Ctrl+N case in the billing grid stores no new
    // date.
    f.dialogs.queueInput(QString());
    QWidget* target = f.find<QWidget>(focus);
    QVERIFY(target);
    // Focus and keys go to the grid's inner view, where a real key press would arrive.
    if (auto* grid = qobject_cast<DataGrid*>(target))
        target = grid->view();
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, key.key(), key.keyboardModifiers());

    // The named action must fire exactly once and every other one not at all.
    for (qsizetype i = 0; i < ActionNames.size(); ++i)
        QVERIFY2(spies[i]->count() == (ActionNames[i] == runs ? 1 : 0), qPrintable(ActionNames[i]));
    QCOMPARE(boxes(f.dialogs), shown);
    QCOMPARE(commandsOf(w).mode(), after);
    checkActionsFollowTheMode(w);
    QVERIFY(w.isVisible());
    QCOMPARE(f.storedBills(), billsBefore);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM StudentRecord")), studentsBefore);
    // After a return to browsing, the record list and the add-student button must be usable again.
    if (after == Mode::Browsing)
        QVERIFY(ui(w).DBGrid1->isEnabled() && ui(w).Command1[0]->isEnabled());
}

// Each button is crossed with three ways of pressing it, giving 15 rows named after the button and
// the way, for example "Command1_2 Enter".
void TestCommands::clickEnterAndKeyRunTheSameCommand_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("way");  // "click", "Enter" or the command's own key
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<Mode>("after");
    QTest::addColumn<QStringList>("shown");

    struct Case {
        Start start;
        const char* button;
        QKeyCombination key;
        Mode after;
        QStringList shown;
    };
    // The key column holds the button's own command key; only the "key" rows use it.
    const Case cases[] = {
        {Start::Browsing,
         "Command1_0",
         QKeyCombination(Qt::ControlModifier, Qt::Key_N),
         Mode::StudentPanel,
         {}},
        {Start::Billing,
         "Command1_1",
         QKeyCombination(Qt::ControlModifier, Qt::Key_N),
         Mode::BillingGrid,
         {DueDatePrompt}},
        {Start::Billing, "Command1_2", QKeyCombination(Qt::Key_Escape), Mode::Browsing, {}},
        {Start::StudentPanel, "Command2_1", QKeyCombination(Qt::Key_Escape), Mode::Browsing, {}},
        {Start::Creator, "Command3_1", QKeyCombination(Qt::Key_Escape), Mode::Browsing, {}},
    };
    // Every way shares the same start, expected mode and expected boxes, so any difference between
    // the ways fails the row.
    for (const Case& c : cases)
        for (const char* way : {"click", "Enter", "key"})
            QTest::addRow("%s %s", c.button, way)
                << c.start << QString::fromLatin1(c.button) << QString::fromLatin1(way) << c.key
                << c.after << c.shown;
}

// Presses one button by click, by Enter, or by its command key, and expects the same single
// command each time.
void TestCommands::clickEnterAndKeyRunTheSameCommand()
{
    QFETCH(Start, start);
    QFETCH(QString, button);
    QFETCH(QString, way);
    QFETCH(QKeyCombination, key);
    QFETCH(Mode, after);
    QFETCH(QStringList, shown);
    WindowFixture f;
    addJuanWithBilling(f);
    MainWindow& w = f.open();
    enter(f, start);
    auto* pressed = f.find<QPushButton>(button);
    // A hidden or disabled button would make the click and Enter ways pass or fail for the wrong
    // reason.
    QVERIFY(pressed && pressed->isVisible() && pressed->isEnabled());
    QList<std::shared_ptr<QSignalSpy>> spies;
    // Spies on every action of the window, not just ActionNames, so a second command that fired
    // anywhere would be counted.
    for (QAction* action : w.actions())
        spies << std::make_shared<QSignalSpy>(action, &QAction::triggered);
    // Answers the due date prompt that Command1_1 raises, leaving the stored dates as they were.
    f.dialogs.queueInput(QString());

    if (way == QLatin1String("click")) {
        QTest::mouseClick(pressed, Qt::LeftButton);
    } else if (way == QLatin1String("Enter")) {
        // Enter is pressed on the button after it gets focus by Tab, as a keyboard user would
        // reach it.
        pressed->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pressed, Qt::Key_Return);
    } else {
        // The key goes to whatever control has focus after the start, not to the button itself.
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }

    // One run of one command, whichever way it was asked for.
    int runs = 0;
    // All triggers summed over every action must come to one, so the command ran once and nothing
    // else ran.
    for (const auto& spy : spies)
        runs += static_cast<int>(spy->count());
    QCOMPARE(runs, 1);
    QCOMPARE(boxes(f.dialogs), shown);
    QCOMPARE(commandsOf(w).mode(), after);
    checkActionsFollowTheMode(w);
}

// Registers a student and bills him with keys alone, following focus from field to field.
void TestCommands::registerAndBillAStudentByKeys()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // Ctrl+N is pressed on the grid's inner view, where focus sits while browsing.
    QTest::keyClick(ui(w).DBGrid1->view(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(commandsOf(w).mode(), Mode::StudentPanel);
    const QStringList fields = {QStringLiteral("reyes"), QStringLiteral("mark"),
                                QStringLiteral("lim"), QStringLiteral("rosa reyes"),
                                QStringLiteral("09171112222")};
    // Each field must already have focus when its text is typed, and Return moves focus on to the
    // next; no Return follows the last field.
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), ui(w).Text1[i]);
        QTest::keyClicks(ui(w).Text1[i], fields[i]);
        if (i + 1 < fields.size())
            QTest::keyClick(ui(w).Text1[i], Qt::Key_Return);
    }
    // Saved from the last field, which still has the focus.
    QTest::keyClick(ui(w).Text1[4], Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.dialogs.calls.size(), 0);
    // The lower-case text is stored in upper case, and the first student of the empty store is
    // found under 000001.
    QCOMPARE(f.scalar(QStringLiteral("SELECT LastName || '|' || ParentName FROM StudentRecord "
                                     "WHERE IDNo = '000001'"))
                 .toString(),
             QStringLiteral("REYES|ROSA REYES"));
    // The save opens the creator for the new student, and its keys follow.
    QCOMPARE(commandsOf(w).mode(), Mode::BillingCreator);
    // One Down in each list selects its first entry, choosing a year, a grade and a section.
    QTest::keyClick(ui(w).Combo1[0], Qt::Key_Down);
    QTest::keyClick(ui(w).Combo1[1], Qt::Key_Down);
    QTest::keyClick(ui(w).Combo1[2], Qt::Key_Down);
    WindowFixture::typeInto(ui(w).Text2[1], QStringLiteral("3"));
    // The amount is typed with a thousands comma; the query expects it stored as 1500, on each of
    // the 3 bills asked for in Text2[1].
    WindowFixture::typeInto(ui(w).Text2[2], QStringLiteral("1,500"));
    QTest::keyClick(ui(w).Text2[2], Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = '000001' "
                                    "AND AmountFee = 1500")),
             3);
    QCOMPARE(commandsOf(w).mode(), Mode::BillingGrid);
    // ESC on the billing grid's view hides the grid and returns to browsing.
    QTest::keyClick(ui(w).DBGrid2->view(), Qt::Key_Escape);
    QCOMPARE(commandsOf(w).mode(), Mode::Browsing);
    checkActionsFollowTheMode(w);
}

// Two ways a key can reach a control before the window's shortcuts, each expected to run the ESC
// command once.
void TestCommands::keyThatReachesAControlRunsTheCommandOnce()
{
    WindowFixture f;
    addJuanWithBilling(f);
    MainWindow& w = f.open();
    enter(f, Start::Billing);
    QSignalSpy hidden(command(w, QStringLiteral("actionHideBilling")), &QAction::triggered);
    QSignalSpy quit(command(w, QStringLiteral("actionQuit")), &QAction::triggered);

    // A control that claims every key before the shortcuts, as a cell's editor claims ESC.
    GreedyBox greedy(&w);
    // Made a child of the window and shown, so the key press happens inside the window that holds
    // the shortcuts.
    greedy.show();
    greedy.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&greedy, Qt::Key_Escape);
    // The hide command still fired once, and the box received no ESC press.
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(greedy.escapes, 0);
    QCOMPARE(commandsOf(w).mode(), Mode::Browsing);

    // A key event sent straight to a control, past the shortcuts.
    enter(f, Start::Billing);
    // Sent with sendEvent straight to the view, so no shortcut matching takes place; the count
    // still reaching 2 means the view's own key handling runs the command.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(ui(w).DBGrid2->view(), &press);
    QCOMPARE(hidden.count(), 2);
    // ESC must not fall through to quit once the billing grid is gone.
    QCOMPARE(quit.count(), 0);
    QCOMPARE(commandsOf(w).mode(), Mode::Browsing);
    QVERIFY(f.dialogs.calls.isEmpty());
}

// Builds the window as start-up does, calling BuildMainWindow and show without waiting for
// activation, and checks the commands already match browsing.
void TestCommands::addStudentIsOpenBeforeTheFirstActivation()
{
    WindowFixture f;
    addJuanWithBilling(f);
    // Built and shown as the start-up does it, before the activation has come through: Frame3
    // stands as it was built.
    MainWindow w(f.folder(), f.dialogs, f.clock);
    w.BuildMainWindow();
    w.show();
    QVERIFY(ui(w).Frame3->isVisible());
    QCOMPARE(commandsOf(w).mode(), Mode::Browsing);
    QVERIFY(command(w, QStringLiteral("actionAddStudent"))->isEnabled());
    QVERIFY(!command(w, QStringLiteral("actionCreateBilling"))->isEnabled());
    // ESC already asks to quit at this point, before any mode change has moved it.
    QVERIFY(command(w, QStringLiteral("actionQuit"))
                ->shortcuts()
                .contains(QKeySequence(Qt::Key_Escape)));

    // The billing cell pressed in that moment opens the creator over the Frame3 already shown,
    // and its buttons work.
    WindowFixture::clickCellButton(ui(w).DBGrid1, 0, RecordList::BillColumn);
    // The bill cell pressed before activation still switches the mode and the enabled commands.
    QCOMPARE(commandsOf(w).mode(), Mode::BillingCreator);
    QVERIFY(command(w, QStringLiteral("actionCreateBilling"))->isEnabled());
    QVERIFY(!command(w, QStringLiteral("actionAddStudent"))->isEnabled());
    QTest::mouseClick(ui(w).Command3[0], Qt::LeftButton);
    // Pressing the create button with no year chosen yields only this message, which shows the
    // button is wired to its command.
    QCOMPARE(f.dialogs.messages(), QStringList{QStringLiteral("Please Select a Year Period.")});
}

// altDown picks how the year list drops: by Alt+Down, or by a showPopup call.
void TestCommands::escOnADroppedListClosesOnlyTheList_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("altDown");  // the list dropped down by Alt+Down, else by the program
    QTest::addColumn<Mode>("mode");
    QTest::newRow("creator, Alt+Down") << Start::Creator << true << Mode::BillingCreator;
    QTest::newRow("creator, dropped") << Start::Creator << false << Mode::BillingCreator;
    QTest::newRow("filter panel, Alt+Down") << Start::BillingView << true << Mode::Browsing;
}

void TestCommands::escOnADroppedListClosesOnlyTheList()
{
    QFETCH(Start, start);
    QFETCH(bool, altDown);
    QFETCH(Mode, mode);
    WindowFixture f;
    addJuanWithBilling(f);
    MainWindow& w = f.open();
    enter(f, start);
    // The year list appears both in the creator and in the billing view's filter panel.
    QComboBox* years = ui(w).Combo1[0];
    years->setFocus(Qt::OtherFocusReason);
    if (altDown)
        QTest::keyClick(years, Qt::Key_Down, Qt::AltModifier);
    else
        years->showPopup();
    QWidget* list = QApplication::activePopupWidget();
    QVERIFY(list);
    // The open popup has to be the year list's own window, so that the ESC which follows reaches
    // it.
    QCOMPARE(list, years->view()->window());

    // The first ESC goes to the open list: it closes, and the window stays as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The first ESC closes only the list; the mode, Frame3, the window and the box list all stay
    // as they were.
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!list->isVisible());
    QCOMPARE(commandsOf(w).mode(), mode);
    QVERIFY(ui(w).Frame3->isVisible());
    QVERIFY(w.isVisible());
    QCOMPARE(boxes(f.dialogs), QStringList());

    // The next ESC is the window's again.
    if (mode == Mode::Browsing)
        f.dialogs.queueAnswer(Dialogs::Answer::No);
    // The second ESC cancels the creator, which hides Frame3, or in the filter panel asks to quit,
    // which is answered No.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(commandsOf(w).mode(), Mode::Browsing);
    if (mode == Mode::Browsing)
        QCOMPARE(boxes(f.dialogs), QStringList{QuitQuestion});
    else
        QVERIFY(!ui(w).Frame3->isVisible());
}

// Supplies main, which creates the application object the tests run in.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"

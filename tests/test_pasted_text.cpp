// Text that reaches the window's boxes by the clipboard or the mouse instead of the keys: it is
// held to the same rule as typed text, and a one-line field never keeps a line break.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include "app/main_window.h"
#include "platform/box_text.h"
#include "platform/data_grid.h"
#include "window_fixture.h"

namespace {

const QString Juan = QStringLiteral("000001");

// The ways text comes into a box without being typed.
enum class Way { CtrlV, ShiftInsert, Menu, Drop, Typed };

void putInto(QLineEdit* box, Way way, const QString& text)
{
    // Focus and selectAll come first, so a paste or a keystroke replaces all the text typed
    // before. A failed QVERIFY in this helper marks the test failed but returns only from the
    // helper.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    switch (way) {
        case Way::CtrlV:
            // Ctrl+V and Shift+Insert both read the system clipboard, so the text is put there
            // before the key is sent.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::ShiftInsert:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::Menu: {
            QGuiApplication::clipboard()->setText(text);
            // The context menu is asked for at the box's centre, with the global position mapped
            // from that point as a real right click would give it.
            const QPoint at = box->rect().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
            QApplication::sendEvent(box, &click);
            // The box's own menu is taken as the active popup, and its Paste action is found by a
            // label starting with "&Paste".
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* paste = nullptr;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("&Paste")))
                    paste = action;
            QVERIFY(paste);
            // A disabled Paste would mean the box saw nothing to paste, so the check stops before
            // triggering it.
            QVERIFY(paste->isEnabled());
            paste->trigger();
            // The menu is closed after the paste so no popup stays active afterwards.
            menu->close();
            break;
        }
        // Each character is sent as a bare key press, with an unknown key code and the character
        // as its text, so only the box's handling of that text decides what is kept.
        case Way::Typed:
            for (const QChar ch : text) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(box, &press);
            }
            break;
        case Way::Drop: {
            // The box is cleared first, so the result is the dropped text alone, whatever a drop
            // does with the selection made above.
            box->clear();
            QMimeData data;
            data.setText(text);
            const QPoint at = box->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            // The accepted drag-enter shows the box takes text drops at all before the drop itself
            // is sent.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
            break;
        }
    }
}

// Stores one student so the record list has a row for him, which the bill cell button of the
// billing boxes needs.
void addJuan(WindowFixture& f)
{
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
}

QString stored(WindowFixture& f, const QString& column)
{
    // The column name is put into the SQL text while the IDNo is bound as a value.
    return f
        .scalar(QStringLiteral("SELECT %1 FROM StudentRecord WHERE IDNo = ?").arg(column), {Juan})
        .toString();
}

}  // namespace

// Lets Way serve as a QTest data column.
Q_DECLARE_METATYPE(Way)

class TestPastedText : public QObject {
    Q_OBJECT
private slots:
    void oneLine_data();
    void oneLine();
    void textPutInKeepsTheBoxRule_data();
    void textPutInKeepsTheBoxRule();
    void pastedGuardianNameIsStoredOnOneLine();
    void recordWithALineBreakIsEditedOntoOneLine();
};

// Each row pairs raw text with what box_text::oneLine should return. Every line or paragraph
// break, tab, vertical tab and form feed becomes one blank, with CR LF counting as one break, so
// "MARIA\r\nSANTOS" gives "MARIA SANTOS" while the empty line in "A\r\n\r\nB" leaves two blanks.
void TestPastedText::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("CR LF") << "MARIA\r\nSANTOS"
                           << "MARIA SANTOS";
    QTest::newRow("CR, LF") << "A\rB\nC"
                            << "A B C";
    QTest::newRow("an empty line") << "A\r\n\r\nB"
                                   << "A  B";
    QTest::newRow("tab, vertical tab, form feed") << "A\tB\vC\fD"
                                                  << "A B C D";
    // U+0085 counts as a break here too, beside the line and paragraph separators.
    QTest::newRow("line and paragraph separators") << u"A\u2028B\u2029C\u0085D"_qs << "A B C D";
    // The literal is split so each hex escape ends before A or B, which are hex digits: written as
    // "\x01A" the A would be read into the escape.
    QTest::newRow("other control characters go") << "\x01"
                                                    "A\x7f"
                                                    "\x1b"
                                                    "B"
                                                 << "AB";
    // Non-ASCII letters pass through unchanged, so the filter drops only control characters.
    QTest::newRow("letters of any script stay") << u"PE\u00d1A \u00e9"_qs << u"PE\u00d1A \u00e9"_qs;
}

void TestPastedText::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(box_text::oneLine(text), line);
}

// Each row names a box by object name and gives the text typed into it first, the way new text
// arrives, and the text the box must hold afterwards. Text1_ boxes belong to the student form and
// Text2_ boxes to the billing creator.
void TestPastedText::textPutInKeepsTheBoxRule_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before");  // typed first, then selected
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    // The cellphone number: digits, comma and full stop, then 11 characters.
    QTest::newRow("cellphone: blanks, Ctrl+V") << "Text1_4"
                                               << "" << Way::CtrlV << "0917 123 4567"
                                               << "09171234567";
    QTest::newRow("cellphone: country code, Shift+Insert")
        << "Text1_4"
        << "" << Way::ShiftInsert << "+63 917 123 4567"
        << "09171234567";
    QTest::newRow("cellphone: dashes, the box's menu") << "Text1_4"
                                                       << "" << Way::Menu << "0917-123-4567"
                                                       << "09171234567";
    QTest::newRow("cellphone: dropped") << "Text1_4"
                                        << "" << Way::Drop << "(0917) 123 4567"
                                        << "09171234567";
    // The kept characters of both numbers come to 22, and only the first 11 stay.
    QTest::newRow("cellphone: two numbers, cut after the kept characters")
        << "Text1_4"
        << "" << Way::CtrlV << "0917 123 4567 / 0918 765 4321"
        << "09171234567";
    QTest::newRow("cellphone: a line break too") << "Text1_4"
                                                 << "" << Way::CtrlV << "0917 123\r\n4567"
                                                 << "09171234567";
    // "x" is not a kept character, so the selected "0918" is not replaced.
    QTest::newRow("cellphone: a typed letter leaves the selected number")
        << "Text1_4"
        << "0918" << Way::Typed << "x"
        << "0918";
    // "none" keeps no character, so the paste leaves "0918" in place instead of emptying the box.
    QTest::newRow("cellphone: nothing kept changes nothing") << "Text1_4"
                                                             << "0918" << Way::CtrlV << "none"
                                                             << "0918";
    // The names: any character, on one line, then 25 characters.
    QTest::newRow("guardian: two lines") << "Text1_3"
                                         << "" << Way::CtrlV << "MARIA\r\nSANTOS"
                                         << "MARIA SANTOS";
    // The tab and the trailing LF each become one blank, and the trailing blank stays in the box:
    // "DELA CRUZ ".
    QTest::newRow("last name: tab, dropped") << "Text1_0"
                                             << "" << Way::Drop << "DELA\tCRUZ\n"
                                             << "DELA CRUZ ";
    // Once the LF becomes a blank the text is 29 characters long. The cut at 25 ends it inside
    // "ANTONIO".
    QTest::newRow("first name: cut after the line break became a blank")
        << "Text1_1"
        << "" << Way::Menu << "JUAN\nCARLOS MIGUEL ANTONIO JR"
        << "JUAN CARLOS MIGUEL ANTONI";
    // The billing creator: months and fee take digits, comma and full stop.
    QTest::newRow("months: blank") << "Text2_1"
                                   << "" << Way::CtrlV << "1 2"
                                   << "12";
    // The letter P and the blanks go, while the comma and the full stop stay.
    QTest::newRow("fee: currency and blanks") << "Text2_2"
                                              << "" << Way::ShiftInsert << "P 1,500.00 "
                                              << "1,500.00";
    QTest::newRow("fee: dropped") << "Text2_2"
                                  << "" << Way::Drop << "Php1500"
                                  << "1500";
    QTest::newRow("fee: nothing kept changes nothing") << "Text2_2"
                                                       << "25" << Way::ShiftInsert << "fee"
                                                       << "25";
    // The due date box keeps letters and digits but only one line, so the CR LF becomes one blank.
    QTest::newRow("first due date: one line") << "Text2_0"
                                              << "" << Way::CtrlV << "July 15,\r\n2024"
                                              << "July 15, 2024";
}

void TestPastedText::textPutInKeepsTheBoxRule()
{
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(Way, way);
    QFETCH(QString, text);
    QFETCH(QString, after);
    WindowFixture f;
    addJuan(f);
    MainWindow& w = f.open();
    // Text1 boxes are reached through Command1[0]. Text2 boxes are reached through the bill cell
    // of Juan's row in the record list.
    if (box.startsWith(QStringLiteral("Text1")))
        QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
    else
        WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan),
                                       RecordList::BillColumn);
    auto* field = f.find<QLineEdit>(box);
    // The box found by name must be the one shown, so the check cannot pass against a hidden box.
    QVERIFY(field && field->isVisible());
    if (!before.isEmpty())
        WindowFixture::typeInto(field, before);
    putInto(field, way, text);
    QCOMPARE(field->text(), after);
}

// Checks the whole path from paste to database. A guardian name pasted with line breaks, including
// a trailing one, and a cellphone with a country code are saved through Command2[0] with no
// message shown.
void TestPastedText::pastedGuardianNameIsStoredOnOneLine()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
    WindowFixture::typeInto(ui(w).Text1[0], QStringLiteral("dela cruz"));
    WindowFixture::typeInto(ui(w).Text1[1], QStringLiteral("juan"));
    WindowFixture::typeInto(ui(w).Text1[2], QStringLiteral("santos"));
    putInto(ui(w).Text1[3], Way::CtrlV, QStringLiteral("Maria\r\nSantos\r\n"));
    putInto(ui(w).Text1[4], Way::CtrlV, QStringLiteral("+63 917 123 4567"));
    QTest::mouseClick(ui(w).Command2[0], Qt::LeftButton);
    QCOMPARE(f.dialogs.messages(), QStringList());
    // The stored value is in capitals with no trailing blank, though the pasted text ended in a
    // line break.
    QCOMPARE(stored(f, QStringLiteral("ParentName")), QStringLiteral("MARIA SANTOS"));
    QCOMPARE(stored(f, QStringLiteral("ContactNo")), QStringLiteral("09171234567"));
}

// A stored guardian name holding CR LF is shown on one line when opened for edit, and saving it
// unchanged stores the one-line form.
void TestPastedText::recordWithALineBreakIsEditedOntoOneLine()
{
    // A file written before the fields kept to one line.
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"), QStringLiteral("MARIA\r\nSANTOS"));
    MainWindow& w = f.open();
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan),
                                   RecordList::EditColumn);
    QCOMPARE(ui(w).Text1[3]->text(), QStringLiteral("MARIA SANTOS"));
    QTest::mouseClick(ui(w).Command2[0], Qt::LeftButton);
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(stored(f, QStringLiteral("ParentName")), QStringLiteral("MARIA SANTOS"));
}

// QTEST_MAIN builds a QApplication, which the clipboard, menus and widgets need.
QTEST_MAIN(TestPastedText)
#include "test_pasted_text.moc"

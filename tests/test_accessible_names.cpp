// Every control of the window, and of the windows it opens, has a name a screen reader can
// say: its caption, the label above it, or its role.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

#include "window_fixture.h"

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed();
    void boxesAreNamedByTheirCaptions_data();
    void boxesAreNamedByTheirCaptions();
};

namespace {

// What a screen reader says the control is: the label it is labelled by, else its own name (a
// drop-down list's own name on this platform is its current entry, its caption is its label).
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return QString();
    const auto labels = face->relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.first().first)
        return labels.first().first->text(QAccessible::Name).trimmed();
    return face->text(QAccessible::Name).trimmed();
}

// What the cashier works with: buttons, options, boxes and lists; not the inner parts of a
// control (a date box's text field, a drop-down list's popup, a table's headings), which speak
// through it.
bool isControl(const QWidget* w)
{
    if (qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
        return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p))
            return false;
    if (w->inherits("QComboBoxListView") || w->inherits("QLineEditIconButton") ||
        w->inherits("QTableCornerButton") || w->inherits("QHeaderView"))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

}  // namespace

void TestAccessibleNames::everyControlIsNamed()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QStringList unnamed;
    int controls = 0;
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (!isControl(child))
            continue;
        ++controls;
        if (spokenName(child).isEmpty())
            unnamed << QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                           child->objectName() + QStringLiteral(" in ") +
                           child->parentWidget()->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
    // The walk did reach the window's controls: the entry panel's boxes, the grids' tables.
    QVERIFY(controls > 20);
}

void TestAccessibleNames::boxesAreNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("last name") << QStringLiteral("Text1_0") << QStringLiteral("Last Name");
    QTest::newRow("cellphone") << QStringLiteral("Text1_4") << QStringLiteral("Cellphone Number");
    QTest::newRow("year period") << QStringLiteral("Combo1_0") << QStringLiteral("Year Period");
    QTest::newRow("scholastic fee")
        << QStringLiteral("Text2_2") << QStringLiteral("Scholastic Fee");
    QTest::newRow("search box") << QStringLiteral("Text3") << QStringLiteral("Search the list");
    QTest::newRow("an option") << QStringLiteral("Option3_1") << QStringLiteral("MALE ONLY");
    QTest::newRow("a button") << QStringLiteral("Command1_0")
                              << QStringLiteral("ADD NEW STUDENT RECORD");
}

void TestAccessibleNames::boxesAreNamedByTheirCaptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    WindowFixture f;
    MainWindow& w = f.open();
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(spokenName(widget), name);
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"

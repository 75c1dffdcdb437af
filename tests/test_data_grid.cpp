/*
 * Drives a DataGrid bound to a DataSource over a three-row SQLite bills table, through both its
 * own calls and its QTableView, model, header, mouse and keys. init builds a fresh file, binds and
 * refreshes the source, then gives the grid four columns and shows it, so every slot starts from
 * the same rows, current cell and widths; cleanup tears them down. The source sorts by Months, so
 * grid row 0 is the 2019 bill with a zero fee, row 1 is 2020 and row 2 is 2021. The slots check
 * formatted cell text, multi-line captions, cell buttons, read-only cells, twip widths, the
 * current row shared with the source, and cached composed cells.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/twips.h"

namespace {

// Indices into the list that billColumns returns, which is in this same order.
enum Column { DueDate, Fee, Balance, Notes };

// Due and fee carry cell buttons. Only balance and notes are resizable, which the header shows as
// Interactive against Fixed. The balance format's empty third section blanks zeros, while fee's
// single section writes 0 as "0.00".
QVector<GridColumn> billColumns()
{
    GridColumn due;
    due.captionLines = {"Recorded", "Due Date"};
    due.field = "Months";
    due.format = "MMM-dd-yyyy";
    due.alignment = Qt::AlignHCenter;
    due.wrap = true;
    due.button = true;
    due.widthTwips = 1650;

    GridColumn fee;
    fee.captionLines = {"Scholastic ", "Fee "};
    fee.field = "amountfee";  // bound names are found whatever their case
    fee.format = "#,###,##0.00";
    fee.alignment = Qt::AlignRight;
    fee.button = true;
    fee.widthTwips = 1350;

    GridColumn balance;
    balance.captionLines = {"Previous ", "Balance "};
    balance.field = "BalanceBill";
    balance.format = "#,###,##0.00;(#,###,##0.00);";
    balance.alignment = Qt::AlignRight;
    balance.resizable = true;
    balance.widthTwips = 1357;

    GridColumn notes;
    notes.captionLines = {" Notes"};
    notes.field = "Notes";
    notes.wrap = true;
    notes.resizable = true;
    notes.widthTwips = 2800;
    return {due, fee, balance, notes};
}

// Sends the event at once, without the event queue. The button is always the left one, while
// `held` carries the buttons still down: the press and moves pass LeftButton, so the header sees a
// drag, and the release passes NoButton.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class TestDataGrid : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellsAreWrittenWithTheirColumnsFormat_data();
    void cellsAreWrittenWithTheirColumnsFormat();
    void captionsOfSeveralLines();
    void cellButtonReportsItsColumnWhenClicked();
    void cellButtonAnswersF4AndAltDown_data();
    void cellButtonAnswersF4AndAltDown();
    void typingIntoACellChangesNothing();
    void columnWidthsInTwipsAndResizability();
    void aColumnIsNeverNarrowerThanItsHeading();
    void currentRowFollowsTheSourceBothWays();
    void reloadKeepsTheCurrentColumn();
    void composedCellsAreMadeOnceARow();
    void modelPassesTheModelTester();

private:
    QTemporaryDir dir_;
    QString path_;
    // cleanup resets grid_ before source_, so the grid never outlives the source whose pointer it
    // was given.
    std::unique_ptr<DataSource> source_;
    std::unique_ptr<DataGrid> grid_;
};

// Runs before every slot, so a slot may change sources, widths or composers without touching the
// next one.
void TestDataGrid::init()
{
    QVERIFY(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("bills.db"));
    // A file left by an earlier slot would make CREATE TABLE fail.
    QFile::remove(path_);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path_);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(
            query.exec(QStringLiteral("CREATE TABLE Bills (Months TEXT, AmountFee REAL, "
                                      "BalanceBill REAL, Notes TEXT)")));
        // Inserted out of date order. The notes end lines with "\n\r" in one row and "\r\n" in
        // another, to show that raw text keeps them and the view shows each pair as a single
        // break.
        const QVariantList rows[] = {
            {"2020-02-01 00:00:00", 1234.5, -250.0, "LINE ONE\n\rLINE TWO\n\rLINE THREE"},
            {"2019-07-09 00:00:00", 0.0, 0.0, "ONE LINE"},
            {"2021-01-01 00:00:00", 12500.0, 100.0, "FIRST\r\nSECOND"},
        };
        for (const QVariantList& row : rows) {
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO Bills VALUES (?, ?, ?, ?)")));
            for (const QVariant& value : row)
                query.addBindValue(value);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    source_ = std::make_unique<DataSource>();
    QVERIFY(source_->bindDatabase(path_));
    // Selects rowid as RowId next to all of the table's columns and names Bills as the table.
    source_->setRecordSource({QStringLiteral("SELECT Bills.rowid AS RowId, Bills.* FROM Bills "
                                             "ORDER BY Months"),
                              {},
                              QStringLiteral("Bills")});
    QVERIFY2(source_->refresh(), qPrintable(source_->lastError()));

    grid_ = std::make_unique<DataGrid>();
    grid_->setColumns(billColumns());
    grid_->setDataSource(source_.get());
    // The header is checked later to be four lines of its font high.
    grid_->setHeaderLines(4);
    grid_->setRowHeight(300);
    grid_->resize(900, 300);
    grid_->show();
    // visualRect, buttonRect and the mouse positions below need real, laid-out geometry.
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
}

void TestDataGrid::cleanup()
{
    grid_.reset();
    source_.reset();
    QFile::remove(path_);
}

void TestDataGrid::cellsAreWrittenWithTheirColumnsFormat_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    // Row 1 holds 2020-02-01, so MMM-dd-yyyy gives "Feb-01-2020". Row 1's -250 falls into the
    // negative section as "(250.00)", and row 0's zero balance into the empty third section.
    QTest::newRow("due date") << 1 << int(DueDate) << "Feb-01-2020";
    QTest::newRow("fee with separators") << 2 << int(Fee) << "12,500.00";
    QTest::newRow("zero fee") << 0 << int(Fee) << "0.00";
    QTest::newRow("negative balance") << 1 << int(Balance) << "(250.00)";
    QTest::newRow("zero balance is empty") << 0 << int(Balance) << "";
    QTest::newRow("line breaks as the data holds them")
        << 1 << int(Notes) << "LINE ONE\n\rLINE TWO\n\rLINE THREE";
}

void TestDataGrid::cellsAreWrittenWithTheirColumnsFormat()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);

    // Both overloads must agree: by row and column, and for the current row of the source.
    QCOMPARE(grid_->cellText(row, column), text);
    source_->setCurrentRow(row);
    QCOMPARE(grid_->cellText(column), text);
}

void TestDataGrid::captionsOfSeveralLines()
{
    QAbstractItemModel* model = grid_->view()->model();
    // The grid joins caption lines with "\r\n", while the model's header data uses "\n" alone.
    QCOMPARE(grid_->columnCaption(DueDate), "Recorded\r\nDue Date");
    // Shown with plain line breaks, so that no stray CR reaches the painter.
    QCOMPARE(model->headerData(DueDate, Qt::Horizontal).toString(), "Recorded\nDue Date");

    // A caption is split on "\r\n" into its captionLines.
    grid_->setColumnCaption(Notes, "Schedule to Send\r\na Text Message to\r\n09171234567");
    QCOMPARE(grid_->column(Notes).captionLines,
             QStringList({"Schedule to Send", "a Text Message to", "09171234567"}));
    QCOMPARE(model->headerData(Notes, Qt::Horizontal).toString(),
             "Schedule to Send\na Text Message to\n09171234567");
    // A heading takes its column's horizontal alignment.
    QCOMPARE(Qt::Alignment(model->headerData(Fee, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);

    // The header is four lines of its font high, and follows a new font.
    QFont font(QStringLiteral("Verdana"), 10, QFont::Bold);
    grid_->setHeaderFont(font);
    // Measured from the font as given, so the check holds whatever face the system falls back to.
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const int height = grid_->view()->horizontalHeader()->height();
    QVERIFY2(height >= 4 * lineHeight && height < 5 * lineHeight,
             qPrintable(QString::number(height)));

    // The caption bar stays hidden until a caption is set, and then sits above the view.
    QVERIFY(grid_->captionBar()->isHidden());
    grid_->setCaption(QStringLiteral("BILLS OF DELA CRUZ, JUAN"));
    QCOMPARE(grid_->caption(), "BILLS OF DELA CRUZ, JUAN");
    QVERIFY(grid_->captionBar()->isVisible());
    QVERIFY(grid_->captionBar()->geometry().bottom() < grid_->view()->geometry().top());

    // Without rows the captions stay.
    source_->setRecordSource({"SELECT Bills.rowid AS RowId, * FROM Bills WHERE 0", {}, "Bills"});
    QVERIFY(source_->refresh());
    // "WHERE 0" yields no rows, but the four sections and their captions remain.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(grid_->view()->horizontalHeader()->count(), 4);
    QCOMPARE(model->headerData(Fee, Qt::Horizontal).toString(), "Scholastic \nFee ");
}

void TestDataGrid::cellButtonReportsItsColumnWhenClicked()
{
    QSignalSpy clicked(grid_.get(), &DataGrid::buttonClicked);
    QWidget* viewport = grid_->view()->viewport();
    source_->setCurrentRow(1);
    grid_->setCurrentColumn(Fee);

    // The button lies in the current cell, flush with its right edge and under half its width.
    const QRect button = grid_->buttonRect(Fee);
    const QRect cell = grid_->view()->visualRect(grid_->view()->model()->index(1, Fee));
    QVERIFY(!button.isEmpty());
    QVERIFY(cell.contains(button));
    QCOMPARE(button.right(), cell.right());
    QVERIFY(button.width() < cell.width() / 2);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, button.center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.takeFirst().first().toInt(), int(Fee));

    // Elsewhere in the same cell there is no button.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    QCOMPARE(clicked.count(), 0);
    // A press on the button that is let go outside of it is no click.
    QTest::mousePress(viewport, Qt::LeftButton, {}, button.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    QCOMPARE(clicked.count(), 0);

    // Columns without a button have none, whatever cell is current.
    grid_->setCurrentColumn(Balance);
    QVERIFY(grid_->buttonRect(Balance).isEmpty());
    QVERIFY(grid_->buttonRect(Notes).isEmpty());

    // The first click on another cell only makes it current; the next one is the button's.
    // Both in the current row (the button is drawn in the current cell only) and in another.
    for (const int row : {1, 2}) {
        clicked.clear();
        grid_->setCurrentColumn(Balance);
        const QRect other = grid_->view()->visualRect(grid_->view()->model()->index(row, DueDate));
        const QPoint whereTheButtonWillBe(other.right() - 2, other.top() + 3);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, whereTheButtonWillBe);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(source_->currentRow(), row);
        QCOMPARE(grid_->currentColumn(), int(DueDate));
        QVERIFY(grid_->buttonRect(DueDate).contains(whereTheButtonWillBe));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, whereTheButtonWillBe);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), int(DueDate));
    }
}

void TestDataGrid::cellButtonAnswersF4AndAltDown_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("clicks");

    // F4 and Alt+Down act as a click only on columns that have a button, and neither key moves the
    // current column.
    QTest::newRow("F4 on a button column") << int(Fee) << int(Qt::Key_F4) << 0 << true;
    QTest::newRow("Alt+Down on a button column")
        << int(DueDate) << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("F4 on a plain column") << int(Balance) << int(Qt::Key_F4) << 0 << false;
    QTest::newRow("Alt+Down on a plain column")
        << int(Notes) << int(Qt::Key_Down) << int(Qt::AltModifier) << false;
}

void TestDataGrid::cellButtonAnswersF4AndAltDown()
{
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, clicks);

    QSignalSpy clicked(grid_.get(), &DataGrid::buttonClicked);
    grid_->setCurrentColumn(column);
    grid_->view()->setFocus();
    QTest::keyClick(grid_->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), clicks ? 1 : 0);
    if (clicks)
        QCOMPARE(clicked.first().first().toInt(), column);
    QCOMPARE(grid_->currentColumn(), column);
}

void TestDataGrid::typingIntoACellChangesNothing()
{
    QTableView* view = grid_->view();
    source_->setCurrentRow(1);
    grid_->setCurrentColumn(Fee);
    view->setFocus();

    // Keyboard search would otherwise make row 2 current; F2 and Return are typical edit triggers,
    // and "999" would go into an open editor.
    QTest::keyClicks(view, QStringLiteral("12,5"));  // would jump to the row of "12,500.00"
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("999"));
    QCOMPARE(source_->currentRow(), 1);
    QCOMPARE(grid_->currentColumn(), int(Fee));
    const QRect cell = view->visualRect(view->model()->index(1, Notes));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    // No editor was opened over any cell.
    QVERIFY(view->viewport()->findChildren<QWidget*>().isEmpty());
    QCOMPARE(QApplication::focusWidget(), view);
    // The model refuses writes: the text stays "1,234.50", the flags lack ItemIsEditable and no
    // row is added.
    QVERIFY(!view->model()->setData(view->model()->index(1, Fee), "999"));
    QCOMPARE(grid_->cellText(1, Fee), "1,234.50");
    QCOMPARE(source_->currentRow(), 1);
    QVERIFY(!(view->model()->flags(view->model()->index(1, Fee)) & Qt::ItemIsEditable));
    QCOMPARE(view->model()->rowCount(), 3);
}

void TestDataGrid::columnWidthsInTwipsAndResizability()
{
    QHeaderView* header = grid_->view()->horizontalHeader();
    // At 15 twips a pixel, 1357 twips shows as 90 px and 2007.5 as 134 px (133.8 rounded). The
    // width set in twips is returned as given, fraction included.
    QCOMPARE(grid_->columnWidth(Balance), 1357.0);
    QCOMPARE(header->sectionSize(Balance), 90);
    grid_->setColumnWidth(Notes, 2007.5);
    QCOMPARE(grid_->columnWidth(Notes), 2007.5);
    QCOMPARE(header->sectionSize(Notes), 134);

    QCOMPARE(header->sectionResizeMode(Balance), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(Fee), QHeaderView::Fixed);

    // Drag the right border of each column 30 pixels to the right.
    const auto drag = [&](int column) {
        QWidget* target = header->viewport();
        const int border =
            header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        const int y = header->height() / 2;
        sendMouse(target, QEvent::MouseButtonPress, {border, y}, Qt::LeftButton);
        sendMouse(target, QEvent::MouseMove, {border + 15, y}, Qt::LeftButton);
        sendMouse(target, QEvent::MouseMove, {border + 30, y}, Qt::LeftButton);
        sendMouse(target, QEvent::MouseButtonRelease, {border + 30, y}, Qt::NoButton);
    };
    drag(Balance);
    // Balance grows from 90 to 120 px, stored as 1800 twips (120 × 15). Fixed Fee stays at 90 px
    // and 1350 twips.
    QCOMPARE(header->sectionSize(Balance), 120);
    QCOMPARE(grid_->columnWidth(Balance), 1800.0);
    drag(Fee);
    QCOMPARE(header->sectionSize(Fee), 90);
    QCOMPARE(grid_->columnWidth(Fee), 1350.0);

    // A reload keeps every width.
    QVERIFY(source_->refresh());
    QCOMPARE(grid_->columnWidth(Notes), 2007.5);
    QCOMPARE(header->sectionSize(Balance), 120);
}

// The widest line of a heading in the heading's font.
int headingTextWidth(const QHeaderView* header, int section)
{
    const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, header->fontMetrics().horizontalAdvance(line));
    return widest;
}

void TestDataGrid::aColumnIsNeverNarrowerThanItsHeading()
{
    QHeaderView* header = grid_->view()->horizontalHeader();
    QScrollBar* sideways = grid_->view()->horizontalScrollBar();
    // The four widths total 7157 twips, about 477 px, inside the 900-px grid.
    QVERIFY(!sideways->isVisible());

    // Narrower than its heading: shown as wide as the heading, kept at the width set.
    const double narrow = 150;  // 10 pixels
    // The stored width stays 150 while the section is drawn at least as wide as its heading.
    grid_->setColumnWidth(Balance, narrow);
    grid_->setColumnWidth(Fee, narrow);
    QCOMPARE(grid_->columnWidth(Balance), narrow);
    for (int column : {int(Balance), int(Fee)}) {
        QVERIFY(header->sectionSize(column) > twips::toPixels(narrow));
        QVERIFY2(headingTextWidth(header, column) <= header->sectionSize(column),
                 qPrintable(QStringLiteral("column %1: heading %2 px in a section of %3 px")
                                .arg(column)
                                .arg(headingTextWidth(header, column))
                                .arg(header->sectionSize(column))));
    }

    // A longer caption widens its section; a heading that fits gets the width set back.
    grid_->setColumnCaption(Notes, QStringLiteral("A caption far longer than the column is wide, "
                                                  "as a narrow window or a large scale makes it"));
    QVERIFY(headingTextWidth(header, Notes) <= header->sectionSize(Notes));
    QVERIFY(header->sectionSize(Notes) > twips::toPixels(grid_->columnWidth(Notes)));
    grid_->setColumnCaption(Notes, QStringLiteral(" Notes"));
    QCOMPARE(header->sectionSize(Notes), twips::toPixels(grid_->columnWidth(Notes)));

    // Columns wider than the grid: it scrolls sideways.
    grid_->setColumnWidth(Notes, twips::fromPixels(2000));
    QTRY_VERIFY(sideways->isVisible());
    grid_->setColumnWidth(Notes, 2800);
    QTRY_VERIFY(!sideways->isVisible());

    // The user cannot drag a column narrower than its heading either.
    grid_->setColumnWidth(Balance, 1357);
    const int border = header->sectionViewportPosition(Balance) + header->sectionSize(Balance) - 1;
    const int y = header->height() / 2;
    sendMouse(header->viewport(), QEvent::MouseButtonPress, {border, y}, Qt::LeftButton);
    sendMouse(header->viewport(), QEvent::MouseMove, {border - 80, y}, Qt::LeftButton);
    sendMouse(header->viewport(), QEvent::MouseMove, {border - 85, y}, Qt::LeftButton);
    sendMouse(header->viewport(), QEvent::MouseButtonRelease, {border - 85, y}, Qt::NoButton);
    QVERIFY(headingTextWidth(header, Balance) <= header->sectionSize(Balance));
    QCOMPARE(grid_->columnWidth(Balance), 1357.0);
}

// The view's current index and the source's current row follow each other, and the grid keeps its
// own current column across moves.
void TestDataGrid::currentRowFollowsTheSourceBothWays()
{
    QTableView* view = grid_->view();
    grid_->setCurrentColumn(Balance);

    source_->setCurrentRow(2);
    QCOMPARE(view->currentIndex().row(), 2);
    QCOMPARE(view->currentIndex().column(), int(Balance));
    // findFirst moves the source to the first row with a zero fee, which is row 0 in this order.
    QVERIFY(source_->findFirst(
        [](const DataSource& s, int row) { return s.value(row, "AmountFee").toDouble() == 0; }));
    QCOMPARE(view->currentIndex().row(), 0);

    const QRect cell = view->visualRect(view->model()->index(1, Notes));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(source_->currentRow(), 1);
    QCOMPARE(grid_->currentColumn(), int(Notes));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(source_->currentRow(), 2);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(grid_->currentColumn(), int(Balance));
    QCOMPARE(source_->currentRow(), 2);

    // A write-back shows at once in the formatted cell.
    QVERIFY(source_->writeCurrent({{QStringLiteral("BalanceBill"), -75.5}}));
    QCOMPARE(grid_->cellText(Balance), "(75.50)");
    QCOMPARE(view->model()->index(2, Balance).data().toString(), "(75.50)");

    // With no current row the view has no current index, yet the current column is kept for later.
    source_->moveNext();  // past the last row: no current cell
    QVERIFY(!view->currentIndex().isValid());
    QCOMPARE(grid_->currentColumn(), int(Balance));
}

void TestDataGrid::reloadKeepsTheCurrentColumn()
{
    QTableView* view = grid_->view();
    source_->setCurrentRow(2);
    grid_->setCurrentColumn(Notes);
    QCOMPARE(view->model()->index(0, Notes).data().toString(), "ONE LINE");
    // The cells show "\n\r" and "\r\n" as one line break each.
    QCOMPARE(view->model()->index(1, Notes).data().toString(), "LINE ONE\nLINE TWO\nLINE THREE");
    QCOMPARE(view->model()->index(2, Notes).data().toString(), "FIRST\nSECOND");

    // In descending order, the 2021 row comes first.
    source_->setRecordSource({QStringLiteral("SELECT Bills.rowid AS RowId, Bills.* FROM Bills "
                                             "ORDER BY Months DESC"),
                              {},
                              QStringLiteral("Bills")});
    QVERIFY(source_->refresh());
    // The refresh puts the source back on row 0, and the view's current cell follows there in
    // column Notes.
    QCOMPARE(source_->currentRow(), 0);
    QCOMPARE(view->currentIndex(), view->model()->index(0, Notes));
    // cellText keeps the stored "\r\n", while the model showed it as "\n" above.
    QCOMPARE(grid_->cellText(Notes), "FIRST\r\nSECOND");
    QCOMPARE(grid_->cellText(DueDate), "Jan-01-2021");

    // Through a statement that lacks a bound field, that column is empty.
    source_->setRecordSource({"SELECT rowid AS RowId, Months FROM Bills", {}, "Bills"});
    QVERIFY(source_->refresh());
    QCOMPARE(grid_->cellText(0, Fee), QString());
    QCOMPARE(grid_->cellText(0, DueDate), "Feb-01-2020");
    QCOMPARE(grid_->currentColumn(), int(Notes));
}

void TestDataGrid::composedCellsAreMadeOnceARow()
{
    QAbstractItemModel* model = grid_->view()->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    int made = 0;
    QList<QVariantList> given;
    // Field names are matched whatever their case, so "notes" finds Notes. NoSuchField is not in
    // the statement and reaches the composer as a null value.
    grid_->setColumnComposer(
        Notes, {"notes", "AmountFee", "NoSuchField"}, [&](const QVariantList& values) {
            ++made;
            given << values;
            return QVariant(values[0].toString() + QStringLiteral(" / ") + values[1].toString());
        });
    grid_->setColumnComposer(Fee, {"AmountFee"}, [](const QVariantList& values) {
        return QVariant(values[0].toDouble() * 2);
    });
    // Each composer set sends one dataChanged over its whole column, rows 0 to 2, so two composers
    // give two signals.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed[0][0].toModelIndex(), model->index(0, Notes));
    QCOMPARE(changed[0][1].toModelIndex(), model->index(2, Notes));

    // Made from the named fields in their order, null for the one the statement lacks, and
    // written with the column's format.
    QCOMPARE(grid_->cellText(1, Notes), "LINE ONE\n\rLINE TWO\n\rLINE THREE / 1234.5");
    QCOMPARE(given.first().size(), 3);
    QVERIFY(given.first()[2].isNull());
    // The composed 2469 (1234.5 doubled) goes through Fee's format, while cellValue returns it
    // unformatted.
    QCOMPARE(grid_->cellText(1, Fee), "2,469.00");
    QCOMPARE(grid_->cellValue(1, Fee).toDouble(), 2469.0);
    QCOMPARE(model->index(1, Notes).data().toString(), "LINE ONE\nLINE TWO\nLINE THREE / 1234.5");

    // However often a cell is read or painted, each row's value is made once.
    for (int pass = 0; pass < 3; ++pass) {
        for (int row = 0; row < 3; ++row) {
            grid_->cellText(row, Notes);
            model->index(row, Notes).data();
        }
        grid_->view()->viewport()->repaint();
    }
    // Rows are composed on first read and cached: row 1 was made above, and rows 0 and 2 in the
    // first pass, so three in all.
    QCOMPARE(made, 3);
    // Row 0's fee of 0 converts to the text "0".
    QCOMPARE(grid_->cellText(0, Notes), "ONE LINE / 0");

    // A row written back is made again, and only that row.
    source_->setCurrentRow(1);
    QVERIFY(source_->writeCurrent({{QStringLiteral("Notes"), QStringLiteral("PAID")}}));
    QCOMPARE(grid_->cellText(Notes), "PAID / 1234.5");
    QCOMPARE(grid_->cellText(2, Notes), "FIRST\r\nSECOND / 12500");
    // Only row 1 is composed again; row 2 comes from the cache, so the count rises by one, to 4.
    QCOMPARE(made, 4);

    // Reloaded rows are made anew; a composer stays with its column until new columns come.
    QVERIFY(source_->refresh());
    QCOMPARE(grid_->cellText(2, Notes), "FIRST\r\nSECOND / 12500");
    // The refresh empties the cache, and only the row read is composed again.
    QCOMPARE(made, 5);
    // New columns drop both composers, so raw values and formats return without any call to a
    // composer.
    grid_->setColumns(billColumns());
    QCOMPARE(grid_->cellText(1, Notes), "PAID");
    QCOMPARE(grid_->cellText(1, Fee), "1,234.50");
    QCOMPARE(made, 5);
}

// The tester watches every signal the model sends while a row is written back, one is added and
// reloaded (four rows), a caption changes, columns shrink to two and the result becomes empty.
void TestDataGrid::modelPassesTheModelTester()
{
    QAbstractItemModel* model = grid_->view()->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    source_->setCurrentRow(1);
    QVERIFY(source_->writeCurrent({{QStringLiteral("AmountFee"), 99.0}}));
    QVERIFY(source_->addRow({{QStringLiteral("Months"), QStringLiteral("2022-03-01 00:00:00")}}));
    QVERIFY(source_->refresh());
    QCOMPARE(model->rowCount(), 4);
    grid_->setColumnCaption(Fee, QStringLiteral("Fee\r\nPaid"));
    grid_->setColumns(billColumns().mid(0, 2));
    QCOMPARE(model->columnCount(), 2);
    source_->setRecordSource({"SELECT rowid AS RowId, * FROM Bills WHERE 0", {}, "Bills"});
    QVERIFY(source_->refresh());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!grid_->view()->currentIndex().isValid());
}

QTEST_MAIN(TestDataGrid)
#include "test_data_grid.moc"

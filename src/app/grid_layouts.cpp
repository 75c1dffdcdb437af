/*
 * Sets up the window's two data grids: the record list, which is shown, and the billing grid,
 * which starts hidden. Each grid gets its data source, its fonts, four header lines, the palette's
 * button colour for its cells and a fixed list of columns. Each column entry gives, in order, its
 * header text, the cell name, a display format, the alignment, three flags and a width in twips.
 * The billing grid is also sized to the sum of its columns' widths plus spare width.
 */
#include <QTableView>

#include "app/form1.h"
#include "platform/data_grid.h"
#include "platform/look.h"
#include "platform/twips_widget.h"

namespace {

// This header text is shared by every drop-down button column in both grids. The cell names
// (BillButton, EditButton, DeleteButton) are what tell these columns apart.
const QStringList ButtonCaption = {QStringLiteral("Click The"), QStringLiteral("Drop Down"),
                                   QStringLiteral("Button To")};

// The fields named here are the cells' names: RefreshRecordList has the grid make each cell
// from the row's fields, for the view it lists.
QVector<GridColumn> recordListColumns()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The two text columns get no format and a 1500 starting width. The three button columns of
    // 1500 each match layoutPass's default recordButtonColumnWidth.
    return {
        {{QStringLiteral(" Last Name, First Name (Middle Name)"),
          QStringLiteral(" School Year (Gender)"), QStringLiteral(" Grade-Section")},
         QStringLiteral("DataField1"),
         {},
         left,
         true,
         false,
         true,
         1500},
        {{QStringLiteral(" Student Number"), QStringLiteral(" Name of Guardian"),
          QStringLiteral(" Contact Number")},
         QStringLiteral("DataField2"),
         {},
         left,
         true,
         false,
         true,
         1500},
        {ButtonCaption, QStringLiteral("BillButton"), {}, Qt::AlignCenter, true, true, false, 1500},
        {ButtonCaption, QStringLiteral("EditButton"), {}, Qt::AlignCenter, true, true, false, 1500},
        {ButtonCaption,
         QStringLiteral("DeleteButton"),
         {},
         Qt::AlignCenter,
         true,
         true,
         false,
         1500},
    };
}

// Column 5, the SMS schedule, is the one layoutPass resizes as billingColumn5. The other seven
// come to 1650 + 3×1350 + 1600 + 800 + 1450 = 9550 twips, which is layout.h's
// billingFixedColumnsWidth default.
QVector<GridColumn> billingGridColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto centre = Qt::AlignCenter;
    const QString money = QStringLiteral("#,###,##0.00");
    // Only the previous balance and amount due columns get this multi-section format; fee and
    // payment use plain money.
    const QString signedMoney = QStringLiteral("#,###,##0.00;(#,###,##0.00);");
    return {
        {{QStringLiteral("Recorded"), QStringLiteral("Due Date")},
         QStringLiteral("Months"),
         QStringLiteral("MMM-dd-yyyy"),
         centre,
         true,
         true,
         false,
         1650},
        {{QStringLiteral("Scholastic "), QStringLiteral("Fee ")},
         QStringLiteral("AmountFee"),
         money,
         right,
         false,
         true,
         false,
         1350},
        {{QStringLiteral("Previous "), QStringLiteral("Balance ")},
         QStringLiteral("BalanceBill"),
         signedMoney,
         right,
         false,
         false,
         false,
         1350},
        {{QStringLiteral("Amount "), QStringLiteral("Due ")},
         QStringLiteral("CurrentBill"),
         signedMoney,
         right,
         false,
         false,
         false,
         1350},
        {{QStringLiteral("Payment "), QStringLiteral("Received ")},
         QStringLiteral("PaidAmount"),
         money,
         right,
         false,
         true,
         false,
         1600},
        {{QStringLiteral("Schedule to Send"), QStringLiteral("a Text Message to"),
          QStringLiteral("Cellphone #")},
         QStringLiteral("SMSDate"),
         QStringLiteral("mm/dd/yyyy hh:mm:ss AM/PM"),
         centre,
         false,
         true,
         false,
         2800},
        {{QStringLiteral("# of"), QStringLiteral("SMS"), QStringLiteral("Sent")},
         QStringLiteral("SMSCount"),
         QStringLiteral("#,##0"),
         centre,
         false,
         true,
         false,
         800},
        {ButtonCaption, QStringLiteral("DeleteButton"), {}, centre, false, true, false, 1450},
    };
}

// The columns sum to 12350 twips. Adding 300, the same spare as GridSlack in layout.h, gives a
// 12650 twips starting width for the billing grid.
double billingGridBaseWidth()
{
    double sum = 0;
    for (const GridColumn& c : billingGridColumns())
        sum += c.widthTwips;
    return sum + 300;
}

}  // namespace

// This dereferences DBGrid1 and DBGrid2, which start as nullptr, so both grids must exist before
// it runs.
void Form1::ApplyGridLayouts()
{
    // Both grids take the window palette's button colour as their cell background, read once here.
    const QColor buttonFace = palette().color(QPalette::Button);

    DBGrid1->setDataSource(Data1);
    DBGrid1->setHeaderFont(look::verdana(10, true));
    DBGrid1->setCellFont(look::verdana(9, false));
    DBGrid1->setHeaderLines(4);
    DBGrid1->setCellBackground(buttonFace);
    DBGrid1->setColumns(recordListColumns());
    DBGrid1->show();

    DBGrid2->setDataSource(Data2);
    DBGrid2->setHeaderFont(look::verdana(9, true));
    DBGrid2->setCellFont(look::tahoma(9));
    DBGrid2->setHeaderLines(4);
    DBGrid2->setRowHeight(300);
    // The billing grid starts hidden. layout.h places it over the record list.
    DBGrid2->hide();
    DBGrid2->setCellBackground(buttonFace);
    DBGrid2->setColumns(billingGridColumns());
    twips::setWidth(DBGrid2, billingGridBaseWidth());
}

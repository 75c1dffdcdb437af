// The cashier's paperwork in the window: its commands on the grids' context menus, in the
// order a cashier meets them, and what each works on.
#include <QAction>

#include "app/main_window.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "paperwork/paperwork_commands.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"

namespace {

using Command = MainWindow::Command;

// In words, the filters an outstanding list was made for.
QString describe(const browse::ListFilter& filter)
{
    QStringList words;
    const std::pair<const char*, QString> lists[] = {{"Year Period", filter.yearName},
                                                     {"Grade", filter.gradeName},
                                                     {"Section", filter.sectionName}};
    for (const auto& [label, text] : lists) {
        if (text.trimmed().isEmpty())
            break;
        words << QStringLiteral("%1: %2").arg(QLatin1String(label), text.trimmed());
    }
    if (filter.gender != browse::GenderFilter::Both)
        words << (filter.gender == browse::GenderFilter::Male ? QStringLiteral("Male students")
                                                              : QStringLiteral("Female students"));
    return words.isEmpty() ? QStringLiteral("The whole school") : words.join(QStringLiteral(", "));
}

}  // namespace

void MainWindow::buildPaperwork()
{
    paperwork_ =
        std::make_unique<PaperworkCommands>(this, dialogs_, clock_, DataFolder, DatabaseAddress);
    const auto menu = [this](DataGrid* grid, const QList<QList<Command>>& groups) {
        for (const QList<Command>& group : groups) {
            QList<QAction*> actions;
            for (Command which : group)
                actions << command(which);
            grid->addContextActions(actions);
        }
    };
    menu(recordList_->grid(),
         {{Command::PrintStatement, Command::SaveStatementPdf},
          {Command::PrintCollections, Command::SaveCollectionsCsv},
          {Command::PrintOutstanding, Command::SaveOutstandingPdf, Command::SaveOutstandingCsv},
          {Command::SaveListCsv}});
    menu(billingGrid_->grid(), {{Command::PrintReceipt, Command::ReprintReceipt},
                                {Command::PrintStatement, Command::SaveStatementPdf},
                                {Command::PrintCollections, Command::SaveCollectionsCsv},
                                {Command::SaveBillsCsv}});
    // Whether there is a current row to work on follows both grids.
    for (DataSource* rows : {&recordList_->rows(), &billingGrid_->bills()}) {
        connect(rows, &DataSource::reloaded, this, &MainWindow::followMode);
        connect(rows, &DataSource::currentRowChanged, this, &MainWindow::followMode);
    }
    followMode();
}

bool MainWindow::paperworkReady(Command which) const
{
    if (!paperwork_)
        return true;  // not wired yet
    switch (which) {
        case Command::PrintReceipt:
        case Command::ReprintReceipt:
            return billingGrid_->bills().currentRow() >= 0;
        case Command::PrintStatement:
        case Command::SaveStatementPdf:
            // Asked at every move of either list: whether there is a row, not the row itself.
            return billingGrid_->isOpen() ? !billingGrid_->student().isEmpty()
                                          : !recordList_->rows().atEnd();
        default:
            return true;
    }
}

void MainWindow::runPaperwork(Command which)
{
    if (!paperworkReady(which))
        return;
    const qint64 billId = billingGrid_->bills().value(QStringLiteral("RowId")).toLongLong();
    const ListRow row =
        billingGrid_->isOpen() ? billingGrid_->student() : recordList_->currentRow();
    const browse::ListFilter& filter = recordList_->filter();
    switch (which) {
        case Command::PrintReceipt:
            paperwork_->printReceipt(billId);
            break;
        case Command::ReprintReceipt:
            paperwork_->reprintReceipt(billId);
            break;
        case Command::PrintStatement:
            paperwork_->printStatement(row);
            break;
        case Command::SaveStatementPdf:
            paperwork_->saveStatementPdf(row);
            break;
        case Command::PrintCollections:
            paperwork_->printCollections();
            break;
        case Command::SaveCollectionsCsv:
            paperwork_->saveCollectionsCsv();
            break;
        case Command::PrintOutstanding:
            paperwork_->printOutstanding(filter, describe(filter));
            break;
        case Command::SaveOutstandingPdf:
            paperwork_->saveOutstandingPdf(filter, describe(filter));
            break;
        case Command::SaveOutstandingCsv:
            paperwork_->saveOutstandingCsv(filter, describe(filter));
            break;
        case Command::SaveListCsv:
            paperwork_->saveListCsv(filter);
            break;
        case Command::SaveBillsCsv:
            paperwork_->saveBillsCsv(billingGrid_->student());
            break;
        default:
            break;
    }
}

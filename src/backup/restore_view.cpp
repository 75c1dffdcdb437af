/*
 * Builds the dialog that lists the backups found in a folder and lets the cashier choose one to
 * restore, and keeps the path of a restore that waits to run. The list is read once, when the
 * dialog is made, with one table row per entry of backups_ in the same order. Restore or a double
 * click checks the chosen file, asks once, and on Yes keeps its path in chosen_ and accepts the
 * dialog. The view never restores anything itself: the caller reads chosen() after acceptance, and
 * the waiting restore is kept through pendingRestore and setPendingRestore.
 */
#include "backup/restore_view.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "backup/backup_service.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

// A function-local static is made on first use and shared by every caller in the process; inside
// the anonymous namespace, only the two functions below reach it.
QString& pending()
{
    static QString path;
    return path;
}

// The C locale with the traditional format gives 1024-based units with one decimal, so 1536 bytes
// reads "1.5 KB", whatever the system's language.
QString sizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

QString pendingRestore()
{
    return pending();
}

// An empty path clears the waiting restore, since pendingRestore then returns empty text.
void setPendingRestore(const QString& backupPath)
{
    pending() = backupPath;
}

// backups_ is filled in the initializer list, before the table is sized from it, so table row n
// always shows backups_[n]; restoreCurrent relies on that.
RestoreView::RestoreView(QWidget* window, Dialogs& dialogs, QString backupFolder)
    : QDialog(window), dialogs_(dialogs), backups_(backup::listBackups(backupFolder))
{
    setObjectName(QStringLiteral("RestoreView"));
    setWindowTitle(QStringLiteral("Restore a Backup"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(620, 400);

    list_ = new QTableWidget(int(backups_.size()), 5, this);
    list_->setObjectName(QStringLiteral("RestoreList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"),
                                      QStringLiteral("Size"), QStringLiteral("Students"),
                                      QStringLiteral("Bills")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < backups_.size(); ++row) {
        const backup::BackupInfo& b = backups_.at(row);
        // listBackups leaves students at -1 for a file it could not read; such a row shows
        // "unreadable" under Students and nothing under Bills.
        const bool readable = b.students >= 0;
        const QStringList cells = {
            formats::mdy(b.madeAt.date()),
            b.madeAt.time().toString(QStringLiteral("hh:mm:ss")),
            sizeText(b.size),
            readable ? formats::count(b.students) : QStringLiteral("unreadable"),
            readable ? formats::count(b.bills) : QString(),
        };
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Every cell of the row carries the full path as its tooltip, so hovering anywhere on
            // the row shows which file it is.
            item->setToolTip(QDir::toNativeSeparators(b.path));
            // Columns 2 to 4 (size, students, bills) are numbers and are aligned right.
            if (column >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list_->setItem(row, column, item);
        }
    }
    // The newest backup is selected from the start, so Restore works without a click on the list.
    if (!backups_.isEmpty())
        list_->selectRow(0);

    auto* note = new QLabel(backups_.isEmpty() ? QStringLiteral("There is no backup in %1.")
                                                     .arg(QDir::toNativeSeparators(backupFolder))
                                               : QStringLiteral("Backups in %1, newest first.")
                                                     .arg(QDir::toNativeSeparators(backupFolder)),
                            this);
    note->setWordWrap(true);
    auto* restoreButton = new QPushButton(QStringLiteral("Restore"), this);
    restoreButton->setObjectName(QStringLiteral("RestoreChosen"));
    // With no backups there is nothing to restore; restoreCurrent still checks the row on its own,
    // because a double click reaches it too.
    restoreButton->setEnabled(!backups_.isEmpty());
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("RestoreClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(restoreButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(restoreButton, &QPushButton::clicked, this, &RestoreView::restoreCurrent);
    connect(list_, &QTableWidget::cellDoubleClicked, this, &RestoreView::restoreCurrent);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RestoreView::restoreCurrent()
{
    // currentRow is -1 when no row is current; both bounds are checked before backups_ is indexed.
    const int row = list_->currentRow();
    if (row < 0 || row >= backups_.size())
        return;
    const backup::BackupInfo& b = backups_.at(row);
    // An empty text from checkBackupFile means the file passed; otherwise the reason is shown and
    // the dialog stays open with chosen_ untouched.
    const QString problem = backup::checkBackupFile(b.path);
    if (!problem.isEmpty()) {
        dialogs_.warn(QStringLiteral("This backup cannot be restored.\r\n\r\n") + problem);
        return;
    }
    // holds is empty for an unreadable backup, so the question then names only the date and time,
    // without counts.
    const QString holds = b.students >= 0 ? QStringLiteral(" (%1 students, %2 bills)")
                                                .arg(formats::count(b.students),
                                                     formats::count(b.bills))
                                          : QString();
    if (!dialogs_.askYesNo(
            QStringLiteral("Restore the backup of %1 %2%3?\r\n\r\n"
                           "The data in use now is kept aside in a dated file, and the program "
                           "starts again with the backup.")
                .arg(formats::mdy(b.madeAt.date()),
                     b.madeAt.time().toString(QStringLiteral("hh:mm:ss")), holds)))
        return;
    // chosen_ is set before accept, so a caller that reads chosen() after the dialog returns
    // Accepted finds the path; No leaves the dialog open.
    chosen_ = b.path;
    accept();
}

#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

#include "backup/restore.h"

class Dialogs;
class QTableWidget;

// The restore command's list of backups (objectName "RestoreView"): date, time, size, students
// and bills of each. The chosen one is checked and the cashier asked once; the restore itself
// happens when the window has let the file go.
class RestoreView : public QDialog {
    Q_OBJECT
public:
    RestoreView(QWidget* window, Dialogs& dialogs, QString backupFolder);

    QTableWidget* list() const { return list_; }
    const QVector<backup::BackupInfo>& backups() const { return backups_; }
    // The backup the cashier confirmed, once the view is accepted.
    QString chosen() const { return chosen_; }

    // Checks the current row's backup and asks; accepts the view on Yes.
    void restoreCurrent();

private:
    Dialogs& dialogs_;
    QVector<backup::BackupInfo> backups_;
    QTableWidget* list_ = nullptr;
    QString chosen_;
};

// The backup a restore waits to put in place when the window closes, or an empty text.
QString pendingRestore();
void setPendingRestore(const QString& backupPath);

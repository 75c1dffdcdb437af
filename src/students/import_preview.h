#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVector>

#include "platform/csv_reader.h"
#include "students/student_import.h"

class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The preview of a spreadsheet's students before they are imported: how the file was read,
// which column gives which field (guessed from the header row, changeable), the first rows with
// the reason of each refused one, the import of the rows that pass, and a file of the refused
// rows to mend.
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    ImportPreview(QWidget* parent, Dialogs& dialogs, QString databasePath);

    // Reads the file and opens the preview (window-modal). A file that cannot be read, or a
    // workbook, is answered with a message instead, and false is given.
    bool openFile(const QString& path);

    // How many rows the table shows at most.
    static constexpr int ShownRows = 200;

signals:
    // The students written, with their numbers, in the file's order.
    void imported(const QStringList& idNos, const QVector<StudentFields>& students);

private:
    void headerChosen();
    void recheck();
    void fillTable();
    void importRows();
    void saveRefused();

    Dialogs& dialogs_;
    QString databasePath_;
    QString path_;
    csv::Table table_;
    QSet<QByteArray> registerKeys_;
    students::ImportCheck check_;
    QLabel* source_ = nullptr;
    QCheckBox* header_ = nullptr;
    QVector<QComboBox*> columns_;
    QCheckBox* refusedOnly_ = nullptr;
    QTableWidget* rows_ = nullptr;
    QLabel* counts_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* saveRefused_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

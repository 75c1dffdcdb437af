#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QKeyCombination>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

#include "billing/billing_service.h"
#include "billing/next_class.h"
#include "browse/list_row.h"
#include "sms/sent_memory.h"
#include "students/student_panel.h"
#include "students/student_register.h"

class AutomaticSender;
class BackupRunner;
class ChangeNotices;
class ConnectionNotice;
class ReminderLogView;
class BillingCreator;
class BulkBillingForm;
class ImportPreview;
class BillingGrid;
class Clock;
class Dialogs;
class GenderFilterPanel;
class ManualSender;
class PaperworkCommands;
class QAction;
class QPushButton;
class QTimer;
class RecordList;
class ReminderPoster;
class SearchBox;
class ViewOptions;

// The program's one window (objectName "Form1"). It builds the panels, wires their signals,
// runs the layout pass, the commands with their keys and modes, and the flows that lead from
// one panel to another; the panels keep their own controls and state.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // dataFolder holds Duepost.ini and, unless its [Database] names a server, MainData.MDB;
    // the caller has made sure the database is there.
    MainWindow(const QString& dataFolder, Dialogs& dialogs, Clock& clock,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    QString DataFolder;
    QString DatabaseAddress;  // the file's path or the server's address (data/database.h)
    // The window's outer size at start-up, in twips: it may not become smaller.
    qint32 StartWidth = 0;
    qint32 StartHeight = 0;

    // ---- commands and modes (app/) ------------------------------------------------------
    // What the cashier can ask of the window. Each is an action of the window, named
    // "action" + its name (actionAddStudent), with its keys; a button runs its command.
    enum class Command {
        AddStudent,     // Command1_0
        AddDueDate,     // Command1_1
        HideBilling,    // Command1_2
        SaveStudent,    // Command2_0
        CancelStudent,  // Command2_1
        CreateBilling,  // Command3_0
        CancelCreator,  // Command3_1
        // The cashier's paperwork (paperwork_wiring.cpp).
        PrintReceipt,
        ReprintReceipt,
        PrintStatement,
        SaveStatementPdf,
        PrintCollections,
        SaveCollectionsCsv,
        PrintOutstanding,
        SaveOutstandingPdf,
        SaveOutstandingCsv,
        SaveListCsv,
        SaveBillsCsv,
        LogOfBill,     // the reminder log of the billing grid's current bill
        LogOfBilling,  // ... of the billing in the billing grid
        LogOfStudent,  // ... of the record list's current student
        BackUpNow,
        Restore,
        // The start of a school year (app/school_year_wiring.cpp).
        BillStudents,    // the students the record list shows, billed at once
        ImportStudents,  // students read from a spreadsheet's CSV file
        Quit,
    };
    static constexpr int CommandCount = static_cast<int>(Command::Quit) + 1;
    // Browsing the record list, or one of the overlays that work on its current student.
    enum class Mode { Browsing, StudentPanel, BillingCreator, BillingGrid };

    QAction* command(Command which) const { return commands_[static_cast<int>(which)]; }
    // The command's own key, none for those only a button or ESC runs.
    static QKeySequence commandKey(Command which);
    // Which overlay is open.
    Mode mode() const;
    // The command that ESC runs in a mode.
    static Command escapeCommand(Mode mode);
    // Whether a command can run in a mode.
    static bool commandAvailable(Command which, Mode mode);

    // ---- the window's life (app/) -------------------------------------------------------
    QString normalTitle() const;
    void BuildMainWindow();
    // The layout pass: the window's size kept, the grids and the button row placed.
    void Form_Resize();

    // ---- the panels ---------------------------------------------------------------------
    ViewOptions& viewOptions() const { return *viewOptions_; }
    GenderFilterPanel& genderFilter() const { return *genderFilter_; }
    BillingCreator& billingCreator() const { return *creator_; }
    RecordList& recordList() const { return *recordList_; }
    BillingGrid& billingGrid() const { return *billingGrid_; }
    StudentPanel& studentPanel() const { return *studentPanel_; }
    SearchBox& searchBox() const { return *searchBox_; }
    AutomaticSender* automaticSender() const { return automaticSender_; }
    ReminderLogView* reminderLogView() const { return logView_; }
    BackupRunner* backups() const { return backups_; }
    const ReminderPoster& reminderPoster() const { return *poster_; }
    const ManualSender& manualSender() const { return *manualSender_; }

    // Students billed together, in their order, with their names for the summary.
    struct StudentGroup {
        QStringList idNos;
        QHash<QString, QString> names;  // by number
        QString description;            // what the form says of them
    };

    // ---- flows between the panels (app/window_flows.cpp) --------------------------------
    // The record list rebuilt with the filters the controls show; the billing grid closes.
    void RefreshRecordList();
    // The button of a record-list cell on the current row: bill, edit or delete.
    void recordListButtonClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectPanels();
    void buildCommands();
    void runCommand(Command which);
    // Gives each command the enabled state and keys of the mode the window is in.
    void followMode();
    // The enabled command that a key runs, or none; true when one ran.
    QAction* commandForKey(QKeyCombination key) const;
    bool runKeyCommand(QKeyCombination key);
    bool mayClose();
    // Keeps where the window stands, for the next start on the folder (app/window_place.h).
    void rememberPlace() const;
    // The controls Tab walks, in order.
    QVector<QWidget*> tabWalk() const;

    // Flows (app/window_flows.cpp).
    void showView(int view);
    void lockBrowsing();
    void unlockBrowsing();
    void focusRecordList(int column);
    void openStudentPanel(bool edit);
    void cancelStudentPanel();
    void studentSaved(const StudentPanel::Saved& saved);
    void openBillingCreator();
    void cancelBillingCreator();
    void billingCreated(const BillingKey& billing);
    void existingBillingChosen(const BillingKey& billing);
    void showBilling();
    void hideBilling();
    void billingEmptied(const QString& idNo);
    // Paperwork (app/paperwork_wiring.cpp): the commands on the grids' context menus, and
    // whether a command finds the current row it works on.
    void buildPaperwork();
    bool paperworkReady(Command which) const;
    void runPaperwork(Command which);
    // The record list's rectangle in twips, which the overlays are centred across.
    QRectF recordListRect() const;

    Dialogs& dialogs_;
    Clock& clock_;
    // Reminders the gateway accepted whose count the file has not taken yet; both senders
    // keep them here, so that none is posted again.
    sms::SentMemory sentNotStored_;
    ViewOptions* viewOptions_ = nullptr;
    QPushButton* addStudentButton_ = nullptr;
    BillingCreator* creator_ = nullptr;
    GenderFilterPanel* genderFilter_ = nullptr;
    RecordList* recordList_ = nullptr;
    BillingGrid* billingGrid_ = nullptr;
    StudentPanel* studentPanel_ = nullptr;
    SearchBox* searchBox_ = nullptr;
    std::unique_ptr<ReminderPoster> poster_;
    AutomaticSender* automaticSender_ = nullptr;
    std::unique_ptr<ManualSender> manualSender_;
    std::unique_ptr<PaperworkCommands> paperwork_;
    ReminderLogView* logView_ = nullptr;
    BackupRunner* backups_ = nullptr;
    // The reminder log, backups and restore (app/window_records.cpp).
    void buildRecordKeeping();
    // The other windows' changes on a server (app/others_changes.cpp).
    void watchOthersChanges();
    void noteInput();
    bool idleForOthersChanges() const;
    void takeOthersChanges();
    // The record list and an open billing grid read again once the cashier is idle, standing
    // where they stood.
    void reloadWhenIdle();
    ChangeNotices* changeNotices_ = nullptr;
    QTimer* othersReload_ = nullptr;
    bool othersChanged_ = false;
    QElapsedTimer lastInput_;
    // A lost server told in the window and the rows read again once it answers
    // (app/server_outage.cpp).
    void watchServerLink();
    ConnectionNotice* connectionNotice_ = nullptr;
    void runRecordCommand(Command which);
    // On a server, says that backups are the server's and gives true.
    bool tellServerKeepsBackups();
    // The start of a school year (app/school_year_wiring.cpp): a group of students billed at
    // once, from the record list or from an import.
    void buildSchoolYear();
    void billTheseStudents();
    void importStudents();
    void studentsImported(const QStringList& idNos, const QVector<StudentFields>& students);
    void billStudents(const StudentGroup& group, const billing::SchoolClass& proposal);
    BulkBillingForm* bulkForm_ = nullptr;
    ImportPreview* importPreview_ = nullptr;
    std::array<QAction*, CommandCount> commands_{};
    bool activatedOnce_ = false;
    bool quitConfirmed_ = false;
};

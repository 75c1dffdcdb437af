#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QKeyCombination>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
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
class CommandRegistry;
namespace commands {
enum class Mode;
}
class ConnectionNotice;
class ReminderLogView;
class ChangeRecordView;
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
// runs the layout pass, and the flows that lead from one panel to another; the panels keep
// their own controls and state. Its commands are rows of its CommandRegistry (app/
// command_registry.h), each registered by the file that owns it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // dataFolder holds Duepost.ini and, unless its [Database] names a server, MainData.MDB;
    // the caller has made sure the database is there.
    MainWindow(const QString& dataFolder, Dialogs& dialogs, Clock& clock,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's outer size at start-up, in twips: it may not become smaller.
    void setStartSize(const QSize& twips) { startSize_ = twips; }
    QSize startSize() const { return startSize_; }

    // ---- the window's life (app/) -------------------------------------------------------
    QString normalTitle() const;
    void BuildMainWindow();
    // The layout pass: the window's size kept, the grids and the button row placed.
    void Form_Resize();

    // The senders' last message and reply, and whether a reminder is on its way, as the
    // senders' tests read them.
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
    // The window's own commands (app/commands.cpp); the other files that own commands register
    // theirs as they build their part. The grids' menus are filled once all are registered.
    void buildCommands();
    void buildMenus();
    // Which overlay is open (app/modes.cpp).
    commands::Mode mode() const;
    // Gives each command the enabled state and keys of the mode the window is in.
    void followMode();
    // Runs the enabled command that a key runs; true when one ran.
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
    // Paperwork (app/paperwork_wiring.cpp): its commands.
    void buildPaperwork();
    // The record list's rectangle in twips, which the overlays are centred across.
    QRectF recordListRect() const;

    QString DataFolder;
    QString DatabaseAddress;  // the file's path or the server's address (data/database.h)
    QSize startSize_;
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
    ChangeRecordView* changeView_ = nullptr;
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
    void openBillingLog(bool ofTheBill);
    void openStudentLog();
    void openRestore();
    // On a server, says that backups are the server's and gives true.
    bool tellServerKeepsBackups();
    // On quitting, the backup of a file whose last is hours old, for a few seconds at most.
    void backUpBeforeQuit();
    // The deletes on the grids' right mouse button, greyed where the sign-in may not make them
    // (app/rights_wiring.cpp).
    void buildDeletes();
    // The start of a school year (app/school_year_wiring.cpp): a group of students billed at
    // once, from the record list or from an import.
    void buildSchoolYear();
    void billTheseStudents();
    void importStudents();
    void studentsImported(const QStringList& idNos, const QVector<StudentFields>& students);
    void billStudents(const StudentGroup& group, const billing::SchoolClass& proposal);
    BulkBillingForm* bulkForm_ = nullptr;
    ImportPreview* importPreview_ = nullptr;
    CommandRegistry* commands_ = nullptr;
    bool activatedOnce_ = false;
    bool quitConfirmed_ = false;
};

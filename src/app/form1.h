#pragma once

#include <QKeyCombination>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <array>
#include <memory>

#include "browse/list_row.h"
#include "sms/gateway_client.h"
#include "sms/sent_memory.h"

class AutomaticSender;
class Clock;
class DataGrid;
class DataSource;
class Dialogs;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReminderPoster;

// The program's one window. Its member functions are defined in the folder of the subsystem
// they belong to: app/ (construction, modes, ESC, layout), students/, billing/, browse/, sms/.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // dataFolder holds MainData.MDB and Duepost.ini; the caller has made sure the file exists.
    Form1(const QString& dataFolder, Dialogs& dialogs, Clock& clock, QWidget* parent = nullptr);
    ~Form1() override;

    // ---- module variables -------------------------------------------------------------
    QString DataFolder;
    QString DatabasePath;
    qint32 Margin = 180;
    qint16 Gap = 90;
    qint32 StartWidth = 0;
    qint32 StartHeight = 0;
    QString AnswerText;
    QString WorkText;
    qint16 Counter = 0;
    GatewaySettings Gateway;

    // The student an overlay was opened for. The search box may move the record list while an
    // overlay is open; the overlay keeps working on this student.
    ListRow OverlayStudent;

    // ---- controls (arrays: element 0 designed, the rest made by BuildMainWindow) -------
    QVector<QRadioButton*> Option1;  // view options
    QVector<QRadioButton*> Option2;  // gender in the student entry panel
    QVector<QRadioButton*> Option3;  // gender filter
    QVector<QPushButton*> Command1;  // button row
    QVector<QPushButton*> Command2;  // student entry panel: save, cancel
    QVector<QPushButton*> Command3;  // billing creator: create, cancel
    QVector<QComboBox*> Combo1;      // year period, grade, section
    QVector<QLabel*> Label1;         // captions inside Frame3
    QVector<QLabel*> Label2;         // captions inside Frame1
    QVector<QLineEdit*> Text1;       // student entry fields
    QVector<QLineEdit*> Text2;       // billing creator boxes
    QLineEdit* Text3 = nullptr;      // search box
    QGroupBox* Frame1 = nullptr;     // student entry panel
    QGroupBox* Frame2 = nullptr;     // gender filter
    QGroupBox* Frame3 = nullptr;     // billing creator / filter panel
    DataGrid* DBGrid1 = nullptr;     // record list
    DataGrid* DBGrid2 = nullptr;     // billing grid
    DataSource* Data1 = nullptr;
    DataSource* Data2 = nullptr;
    // Reminders the gateway accepted whose count the file has not taken yet; both senders
    // keep them here, so that none is posted again.
    sms::SentMemory SmsSentNotStored;

    Dialogs& dialogs() { return dialogs_; }
    Clock& clock() { return clock_; }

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
        Quit,
    };
    static constexpr int CommandCount = static_cast<int>(Command::Quit) + 1;
    // Browsing the record list, or one of the overlays that work on its current student.
    enum class Mode { Browsing, StudentPanel, BillingCreator, BillingGrid };

    QAction* command(Command which) const { return commands_[static_cast<int>(which)]; }
    // Read from the controls: which overlay is open, and in which view.
    Mode mode() const;
    // The command that ESC runs in a mode.
    static Command escapeCommand(Mode mode);
    // Whether a command can run in a mode.
    static bool commandAvailable(Command which, Mode mode);

    // ---- application shell (app/) -----------------------------------------------------
    QString normalTitle() const;
    void BuildMainWindow();
    void ApplyGridLayouts();  // both grids' settings and base columns
    void Form_Activate();
    void Form_Resize();
    bool Form_QueryUnload();  // true when the window may close
    // Key handler that sees every key before the focused control; true when the key was one of
    // the window's commands, which then ran.
    bool Form_KeyDown(QKeyCombination key);
    void DisableBrowseControls();
    void EnableBrowseControls();
    void setTimer1Interval(int milliseconds);
    // Shows the engine's refusal of a write to the user.
    void reportDatabaseError(const QString& engineText);

    // ---- student entry panel and save (students/) ---------------------------------------
    // The fields' checks, then the save.
    void SubmitStudentPanel();
    void Text1_GotFocus(int index);
    void Text1_LostFocus(int index);
    bool Text1_KeyDown(int index, int key);
    bool Text1_KeyPress(int index, QChar ch);  // true drops the character
    void OpenStudentPanel(bool editMode);
    void CancelStudentPanel();
    void SaveStudentRecord(bool update);

    // ---- billing creator, billing grid (billing/) ---------------------------------------
    void Text2_GotFocus(int index);
    void Text2_LostFocus(int index);
    bool Text2_KeyDown(int index, int key);
    bool Text2_KeyPress(int index, QChar ch);
    void CreateBilling();
    void CancelBillingCreator();
    void AddNewDueDate();
    void HideBilling();
    void DBGrid2_ButtonClick(int column);

    // ---- browsing (browse/) -----------------------------------------------------------
    void Option1_Click(int index);
    void Option3_Click(int index);
    void Combo1_Click(int index);
    void Text3_Change();
    void Text3_GotFocus();
    void Text3_LostFocus();
    void RefreshRecordList();
    void DBGrid1_ButtonClick(int column);
    void OpenBillingCreator();
    void ShowBilling();
    void DeleteStudent();
    void DeleteBillingPeriod();
    ListRow currentListRow() const;
    // Selects an option from code: the click runs only when it was not already selected.
    void selectView(int index);
    void selectGenderFilter(int index);
    // Moves the record list to its first row of this student; false (no move) when none.
    bool positionRecordList(const QString& idNo);
    // ... of this student and billing period.
    bool positionRecordList(const QString& idNo, const QString& yearName, const QString& gradeName,
                            const QString& sectionName);
    // Puts a list on an entry from code; this counts as a selection of the list even when the
    // entry was already selected.
    void setListIndex(int list, int index);

    // ---- SMS (sms/) -------------------------------------------------------------------
    // The billing grid's send-now cell: confirmation, send, count, reply.
    void SendReminderNow();
    AutomaticSender* automaticSender() const { return automaticSender_; }
    const ReminderPoster& reminderPoster() const { return *poster_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<ReminderPoster> poster_;
    AutomaticSender* automaticSender_ = nullptr;
    void connectHandlers();
    void buildCommands();
    void runCommand(Command which);
    // Gives each command the enabled state and keys of the mode the controls are in.
    void followMode();
    // The enabled command that a key runs, or none.
    QAction* commandForKey(QKeyCombination key) const;

    std::array<QAction*, CommandCount> commands_{};

    Dialogs& dialogs_;
    Clock& clock_;
    bool activatedOnce_ = false;
    bool quitConfirmed_ = false;
};

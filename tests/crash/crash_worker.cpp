// Works the real window offscreen on a given folder, as a cashier would, without end: registers
// students, creates their billings, enters payments and deletes students. After each change has
// returned to the user it prints one line naming it, so that whoever kills this process knows
// which changes the user was told of. Before each change it prints what it is about to do, so
// that a change stored but not yet told of is recognised too.
//
//   crash_worker <data folder> <seed> [<changes>]
//   crash_worker <data folder> send
//
// The second form switches the automatic sender on after "ready" and lets it post the day's
// reminders (to the gateway of the folder's Duepost.ini) until it is killed.
//
// Lines (fields separated by one blank):
//   intent-student <last name>          confirmed student <IDNo> <last name>
//   intent-billing <IDNo> <months>      confirmed billing <IDNo> <months> <fee cents>
//   intent-paid <rowid> <cents> <IDNo>  confirmed paid <rowid> <cents> <IDNo>
//   intent-delete <IDNo> <last name>    confirmed delete <IDNo> <last name>
// A change the window refused ends the worker with status 3 and the message on stderr.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <cstdio>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "scripted_dialogs.h"
#include "sms/automatic_sender.h"
#include "window_fixture.h"

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

[[noreturn]] void refuse(const QString& what)
{
    std::fputs(qPrintable(QStringLiteral("worker: %1\n").arg(what)), stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

// Names are letters only, as the entry fields keep them.
QString letters(quint64 n)
{
    QString text;
    do {
        text.prepend(QChar(u'A' + static_cast<char16_t>(n % 26)));
        n /= 26;
    } while (n);
    return text;
}

class Cashier {
public:
    Cashier(MainWindow& w, ScriptedDialogs& dialogs, quint32 seed)
        : w(w), dialogs(dialogs), random(seed), prefix(letters(seed))
    {
    }

    void oneChange()
    {
        const int alive = ui(w).Data1->rowCount();
        const quint32 pick = random.bounded(10u);
        if (alive > 0 && pick < 3)
            deleteStudent();
        else if (alive > 0 && pick < 5)
            payExisting();
        else
            registerWithBilling();
    }

private:
    void expectNoWarning(const QString& action)
    {
        for (const ScriptedDialogs::Call& call : dialogs.calls)
            if (call.kind == ScriptedDialogs::Kind::Message)
                refuse(action + QStringLiteral(": ") + call.text);
        if (dialogs.ranDry())
            refuse(action + QStringLiteral(": a box found no answer"));
        dialogs.clear();
    }

    int listRow(const QString& idNo) { return WindowFixture::listRow(w, idNo); }

    void studentView()
    {
        if (!ui(w).Option1[0]->isChecked())
            QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    }

    // The entry panel, then the billing creator that the save opens, then a few payments.
    void registerWithBilling()
    {
        studentView();
        const QString last = prefix + QStringLiteral("X") + letters(++students);
        say(QStringLiteral("intent-student ") + last);
        QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
        const QStringList fields = {last, QStringLiteral("ANA"), QStringLiteral("CRUZ"),
                                    QStringLiteral("MARIA CRUZ"), QStringLiteral("09171234567")};
        for (int i = 0; i < fields.size(); ++i)
            WindowFixture::typeInto(ui(w).Text1[i], fields[i]);
        QTest::mouseClick(ui(w).Option2[random.bounded(2u)], Qt::LeftButton);
        QTest::mouseClick(ui(w).Command2[0], Qt::LeftButton);
        expectNoWarning(QStringLiteral("save of ") + last);
        if (!ui(w).Frame3->isVisible() || billingCreator(w).student().IDNo.isEmpty())
            refuse(QStringLiteral("the billing creator did not open for ") + last);
        const QString idNo = billingCreator(w).student().IDNo;
        say(QStringLiteral("confirmed student %1 %2").arg(idNo, last));

        const int months = 1 + static_cast<int>(random.bounded(12u));
        const qint64 feeCents = 100 + random.bounded(500000u);
        for (int list = 0; list < 3; ++list)
            ui(w).Combo1[list]->setCurrentIndex(
                1 + static_cast<int>(
                        random.bounded(static_cast<quint32>(ui(w).Combo1[list]->count() - 1))));
        WindowFixture::typeInto(ui(w).Text2[1], QString::number(months));
        WindowFixture::typeInto(ui(w).Text2[2], QString::number(feeCents / 100.0, 'f', 2));
        say(QStringLiteral("intent-billing %1 %2").arg(idNo).arg(months));
        QTest::mouseClick(ui(w).Command3[0], Qt::LeftButton);
        expectNoWarning(QStringLiteral("billing of ") + idNo);
        if (!ui(w).DBGrid2->isVisible() || ui(w).Data2->rowCount() != months)
            refuse(QStringLiteral("the billing grid does not show the new billing of ") + idNo);
        say(QStringLiteral("confirmed billing %1 %2 %3").arg(idNo).arg(months).arg(feeCents));

        payments();
        QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
    }

    // Payments into random bills of the open billing grid.
    void payments()
    {
        const int count = 1 + static_cast<int>(random.bounded(3u));
        for (int k = 0; k < count; ++k) {
            const int row =
                static_cast<int>(random.bounded(static_cast<quint32>(ui(w).Data2->rowCount())));
            const qint64 rowId = ui(w).Data2->value(row, QStringLiteral("RowId")).toLongLong();
            const qint64 cents = random.bounded(600000u);
            const QString idNo = billingGrid(w).student().IDNo;
            say(QStringLiteral("intent-paid %1 %2 %3").arg(rowId).arg(cents).arg(idNo));
            dialogs.queueInput(QString::number(cents / 100.0, 'f', 2));
            WindowFixture::clickCellButton(ui(w).DBGrid2, row, BillingGrid::PaymentColumn);
            expectNoWarning(QStringLiteral("payment"));
            say(QStringLiteral("confirmed paid %1 %2 %3").arg(rowId).arg(cents).arg(idNo));
        }
    }

    // A student of the list who has a billing: its billing grid, then payments.
    void payExisting()
    {
        if (!ui(w).Option1[1]->isChecked())
            QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
        QVector<int> rows;
        for (int r = 0; r < ui(w).Data1->rowCount(); ++r)
            if (!ui(w).Data1->value(r, QStringLiteral("YearName")).toString().isEmpty())
                rows << r;
        if (rows.isEmpty()) {
            registerWithBilling();
            return;
        }
        const int row = rows[static_cast<int>(random.bounded(static_cast<quint32>(rows.size())))];
        WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);
        if (!ui(w).DBGrid2->isVisible())
            refuse(QStringLiteral("the billing grid did not open"));
        payments();
        QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
    }

    void deleteStudent()
    {
        studentView();
        const int row =
            static_cast<int>(random.bounded(static_cast<quint32>(ui(w).Data1->rowCount())));
        const QString idNo = ui(w).Data1->value(row, QStringLiteral("IDNo")).toString();
        const QString last = ui(w).Data1->value(row, QStringLiteral("LastName")).toString();
        if (last.isEmpty())
            refuse(QStringLiteral("the list shows no last name of ") + idNo);
        say(QStringLiteral("intent-delete %1 %2").arg(idNo, last));
        dialogs.queueAnswer(Dialogs::Answer::Yes);
        WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::DeleteColumn);
        dialogs.calls.removeFirst();  // the question itself
        expectNoWarning(QStringLiteral("delete of ") + idNo);
        if (listRow(idNo) >= 0)
            refuse(QStringLiteral("the deleted student is still listed: ") + idNo);
        say(QStringLiteral("confirmed delete %1 %2").arg(idNo, last));
    }

    MainWindow& w;
    ScriptedDialogs& dialogs;
    QRandomGenerator random;
    QString prefix;
    quint64 students = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs(
            "usage: crash_worker <data folder> <seed> [<changes>]\n"
            "       crash_worker <data folder> send\n",
            stderr);
        return 2;
    }
    const bool sending = args[2] == QLatin1String("send");
    const quint32 seed = args[2].toUInt();
    const qint64 limit = args.size() > 3 ? args[3].toLongLong() : -1;

    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    Startup startup = startProgram(args[1], dialogs, clock, QGuiApplication::primaryScreen());
    if (startup.outcome != StartupOutcome::Shown)
        refuse(QStringLiteral("the window did not open: ") + dialogs.lastMessage());
    MainWindow& w = *startup.window;
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        refuse(QStringLiteral("the window did not become active"));
    say(QStringLiteral("ready"));

    if (sending) {
        QTest::mouseClick(automaticSender(w).senderSwitch(), Qt::LeftButton);
        return QApplication::exec();
    }
    Cashier cashier(w, dialogs, seed);
    for (qint64 n = 0; limit < 0 || n < limit; ++n)
        cashier.oneChange();
    return 0;
}

// The window built from its panels, in the order in which they stack, and their signals wired
// to the flows between them.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/gender_filter_panel.h"
#include "browse/record_list.h"
#include "browse/search_box.h"
#include "browse/view_options.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
#include "sms/manual_sender.h"
#include "sms/reminder_poster.h"
#include "students/student_panel.h"

void MainWindow::BuildMainWindow()
{
    look::setBackground(this, look::WindowGrey);
    setWindowIcon(look::windowIcon());

    viewOptions_ = new ViewOptions(this);
    const double columnWidth = twips::width(viewOptions_->option(ViewOptions::Students));

    // The button row's first button; the billing grid brings the other two.
    addStudentButton_ = new QPushButton(this);
    addStudentButton_->setObjectName(QStringLiteral("Command1_0"));
    twips::setGeometry(addStudentButton_, look::Margin, look::Margin, columnWidth, 465);
    addStudentButton_->setFont(look::verdana(10, true));
    addStudentButton_->setText(QStringLiteral("ADD NEW STUDENT RECORD"));

    creator_ = new BillingCreator(this, columnWidth, dialogs_, clock_, DatabaseAddress);
    genderFilter_ = new GenderFilterPanel(this);
    // The second view option below the gender filter, until the view selection places it.
    twips::move(viewOptions_->option(ViewOptions::Billing), look::Margin,
                twips::bottom(genderFilter_->frame()));

    recordList_ = new RecordList(this, dialogs_, clock_, DatabaseAddress);
    billingGrid_ = new BillingGrid(this, columnWidth, dialogs_, clock_, DatabaseAddress);
    studentPanel_ = new StudentPanel(this, columnWidth, dialogs_, DatabaseAddress);

    // The automatic sender with its switch (placed by the view selection) and its own
    // connection; both senders post through one poster.
    poster_ = std::make_unique<ReminderPoster>(this, GatewaySettings::load(DataFolder),
                                               [this] { return normalTitle(); });
    automaticSender_ = new AutomaticSender(this, DatabaseAddress, clock_, sentNotStored_, *poster_);
    twips::resize(automaticSender_->senderSwitch(), columnWidth, 315);
    manualSender_ = std::make_unique<ManualSender>(dialogs_, *poster_, sentNotStored_,
                                                   *automaticSender_, DataFolder, clock_);

    // The search box, placed by the layout pass.
    searchBox_ = new SearchBox(this);
    recordList_->setSearchBoxWidth(twips::width(searchBox_->box()));

    connectPanels();
    buildRecordKeeping();
    buildSchoolYear();
    buildDeletes();
    buildMenus();
    watchOthersChanges();
    watchServerLink();
    RefreshRecordList();
}

void MainWindow::connectPanels()
{
    connect(viewOptions_, &ViewOptions::viewChosen, this, [this](int view) {
        showView(view);
        // The view decides whether Frame3 is the billing creator or the filter panel.
        followMode();
    });
    connect(genderFilter_, &GenderFilterPanel::choiceChanged, this, [this] {
        if (isVisible())
            RefreshRecordList();
    });
    // In the student view the lists are the billing creator's choices, not a filter.
    connect(creator_, &BillingCreator::filterChosen, this, [this] {
        if (viewOptions_->isBillingView())
            RefreshRecordList();
    });
    connect(creator_, &BillingCreator::created, this, &MainWindow::billingCreated);
    connect(creator_, &BillingCreator::existingChosen, this, &MainWindow::existingBillingChosen);
    connect(searchBox_, &SearchBox::searched, recordList_, [this](const QString& wanted) {
        // Moves only the record list: an open overlay keeps the student it was opened for.
        recordList_->findText(wanted);
    });
    connect(recordList_, &RecordList::actionRequested, this, &MainWindow::recordListButtonClicked);
    connect(studentPanel_, &StudentPanel::saved, this, &MainWindow::studentSaved);
    connect(billingGrid_, &BillingGrid::sendReminderRequested, this, [this] {
        if (const std::optional<ShownBill> shown = billingGrid_->currentBill())
            manualSender_->send(*shown, billingGrid_->student(), *billingGrid_);
    });
    connect(billingGrid_, &BillingGrid::billingEmptied, this, &MainWindow::billingEmptied);
    // Counts the automatic sender stored show in the billing grid, which stays on its bill.
    connect(automaticSender_, &AutomaticSender::countsStored, billingGrid_,
            &BillingGrid::reloadOnCurrentBill);
    // An overlay opened or closed: the commands and ESC follow.
    connect(studentPanel_, &StudentPanel::openChanged, this, &MainWindow::followMode);
    connect(creator_, &BillingCreator::openChanged, this, &MainWindow::followMode);
    connect(billingGrid_, &BillingGrid::openChanged, this, &MainWindow::followMode);
    buildCommands();
    buildPaperwork();
}

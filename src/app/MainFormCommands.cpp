// The main window's commands and its shut-down.

#include "app/MainForm.h"

#include "app/MainCommands.h"
#include "invoicing/windows/InterestWiz.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/PayBox.h"
#include "invoicing/windows/SelectRepeat.h"
#include "labels/windows/LetterWiz.h"
#include "labels/windows/lblwiz.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "purchasing/windows/POManager.h"
#include "purchasing/windows/RecvWiz.h"
#include "reports/windows/ReportEntry.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/common/WebPage.h"
#include "shell/dialogs/AboutBox.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/maintenance/DBMaintForm.h"
#include "shell/maintenance/OldRecords.h"
#include "shell/session/DataModule.h"
#include "shell/session/Logout.h"
#include "shell/session/ServerClientCount.h"
#include "shell/settings/CompSet.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormOpts1.h"
#include "shell/settings/FormsBackup.h"
#include "shell/settings/FormsOptions.h"
#include "shell/settings/PWSetup.h"
#include "shell/settings/SFontOpts.h"
#include "shell/start/RunProgram.h"
#include "transfer/windows/PriceChg.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// FormClose shows this text when it fails, or when FormCloseQuery has already marked the server as
// lost.
inline constexpr char kServerLostText[] =
    "The server has went down or the connection was lost. Please see your Systems Administrator. Check to make "
    "sure the network is fully connected and operational and our Server is running on the Server Machine.";

} // namespace

void TMainForm::connectCommands()
{
    // One command can be reached through several object names. Each name is bound to a QAction if
    // one exists, otherwise to a QToolButton; a name matching neither is skipped. Only the handler
    // name is captured, so runCommand looks the command up again on every trigger.
    for (const MainCommand &c : MainCommands()) {
        for (const QString &name : c.triggers) {
            const QString handler = c.handler;
            if (auto *action = findChild<QAction *>(name))
                connect(action, &QAction::triggered, this, [this, handler] { runCommand(handler); });
            else if (auto *button = findChild<QToolButton *>(name))
                connect(button, &QToolButton::clicked, this, [this, handler] { runCommand(handler); });
        }
    }
}

void TMainForm::runCommand(const QString &handler)
{
    // An unknown handler name, or a command refused by PassCommandGate, ends quietly. The rest run
    // through guarded, so a thrown std::exception becomes an error message instead of escaping the
    // slot.
    const MainCommand *command = FindMainCommand(handler);
    if (!command || !PassCommandGate(*command))
        return;
    guarded(command->run);
}

void TMainForm::Customers1Click()
{
    // This and the similar commands show their window modally only when the pointer is non-null;
    // otherwise the command does nothing.
    if (CustListForm)
        qvn::ui::ShowModal(CustListForm);
}

void TMainForm::Invoice1Click()
{
    if (InvManager)
        qvn::ui::ShowModal(InvManager);
}

void TMainForm::POBtnClick()
{
    if (POManager)
        qvn::ui::ShowModal(POManager);
}

void TMainForm::RecvgWizardClick()
{
    if (RecvWiz)
        qvn::ui::ShowModal(RecvWiz);
}

void TMainForm::Products1Click()
{
    if (ProdList)
        qvn::ui::ShowModal(ProdList);
}

void TMainForm::Button2Click()
{
    if (VenListForm)
        qvn::ui::ShowModal(VenListForm);
}

void TMainForm::PmtBytnClick()
{
    // Payments cannot be entered while a posting is open: the user hears a beep and nothing else
    // happens.
    if (PostingIsOpen()) {
        QApplication::beep();
        return;
    }
    setStatusPanelText(1, QStringLiteral("Ready."));
    ProcessMessages();
    // An open aging chart is closed first and its status cleared, the same way SpeedButton3Click
    // does it.
    if (Panel3->isVisible()) {
        Panel3->hide();
        setStatusPanelText(1, QString());
    }
    if (PayBox)
        qvn::ui::ShowModal(PayBox);
}

void TMainForm::ReportBTNClick()
{
    ShowReportWizard();
}

void TMainForm::SpeedButton16Click()
{
    // close() goes through closeEvent, so FormCloseQuery can still refuse the exit.
    close();
}

void TMainForm::FormsOptions11Click()
{
    ShowFormsOptions();
}

void TMainForm::FontsColors1Click()
{
    if (SFontOpts)
        qvn::ui::ShowModal(SFontOpts);
    // However the dialog ended, the frames show the colours now in force.
    Shape7->setBrushColor(HeaderColor);
    for (FrameShape *s : {Shape9, Shape10, BarShape1})
        s->setColors(HeaderColor, BorderColor);
    update();
}

void TMainForm::PrinterSetup1Click()
{
    ShowPrinterSetup();
}

void TMainForm::EmailSetupLocal1Click()
{
    ShowEmailSetup();
}

void TMainForm::GlobalOptions1Click()
{
    ShowGlobalOptions();
}

void TMainForm::UserSetupPasswords1Click()
{
    ShowUserSetup();
}

void TMainForm::SpeedButton7Click()
{
    if (!CalForm)
        return;
    // The company pattern is read once, so exactly the same pattern is put back after the dialog.
    const qvn::ShortDatePattern company = CompanyDatePattern();
    qvn::setShortDateFormat(company);
    CalForm->SetCalendarDate(qvn::formatShortDate(QDate::currentDate()));
    // The calendar is placed 10 pixels to the left of the main window's left edge, level with its
    // top.
    CalLeft = x() - 10;
    CalTop = y();
    CalForm->setWindowTitle(QStringLiteral("View Calendar"));
    // The calendar is view-only while it shows here. Selection mode and the "Date Selection" title
    // are restored afterwards, so other callers find the calendar in its selecting state.
    CalSelectMode = false;
    qvn::ui::ShowModal(CalForm);
    CalSelectMode = true;
    CalForm->setWindowTitle(QStringLiteral("Date Selection"));
    // The company's own format stays in force: documents dated afterwards follow it.
    qvn::setShortDateFormat(company);
}

void TMainForm::CalcBtnClick()
{
    RunCalculator();
}

void TMainForm::QVTimer1Click()
{
    if (TimerForm)
        qvn::ui::Show(TimerForm);
}

void TMainForm::HowManyCurrentUsers1Click()
{
    qvn::ui::ShowMessage(UserCountText(GetServerClientCount()));
}

void TMainForm::RepeatBillingWizard1Click()
{
    // The aging chart panel is hidden before the wizard opens.
    Panel3->hide();
    if (SelectRepeat)
        qvn::ui::ShowModal(SelectRepeat);
}

void TMainForm::LabelWizard1Click()
{
    if (lblwiz)
        qvn::ui::ShowModal(lblwiz);
}

void TMainForm::LetterWizBtnClick()
{
    if (LetterWiz)
        qvn::ui::ShowModal(LetterWiz);
}

void TMainForm::InterestWizard1Click()
{
    if (InterestWiz)
        qvn::ui::ShowModal(InterestWiz);
}

void TMainForm::PriceChangeWizard1Click()
{
    if (PriceChg)
        qvn::ui::ShowModal(PriceChg);
}

void TMainForm::deleteOldRecords(const OldRecordsKind &kind)
{
    using qvn::ui::MessageDlg;
    using qvn::ui::MsgButtons;
    using qvn::ui::MsgType;
    // Cancelling the first question ends the command before the calendar is made or shown.
    if (MessageDlg(QString::fromLatin1(kind.question), QString::fromLatin1(kind.caption), MsgType::Confirmation,
                   MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    if (!CalForm || !DataModule1)
        return;

    // The date selection opens two years before today, over the middle of this window.
    const QDate today = QDate::currentDate();
    qvn::setShortDateFormat(CompanyDatePattern());
    // With today in year Y, the calendar opens on a date in year Y − 2.
    CalForm->SetCalendarDate(qvn::formatShortDate(CalendarDateInYear(today, today.year() - 2)));
    // The dialog is sized first, so the centring below uses its real size. For example, a main
    // window at x 100 with width 800 and a calendar 200 wide gives CalLeft 100 + 400 − 100 = 400.
    CalForm->adjustSize();
    CalTop = y() + height() / 2 - CalForm->height() / 2;
    CalLeft = x() + width() / 2 - CalForm->width() / 2;
    CalForm->setWindowTitle(QStringLiteral("Delete Date Selection"));
    const int answer = qvn::ui::ShowModal(CalForm);
    // The title is restored before the answer is checked, so it is reset on cancel as well.
    CalForm->setWindowTitle(QStringLiteral("Date Selection"));
    if (answer != qvn::ui::mrOk)
        return;
    const QDate chosen = CalForm->Calendar1->selectedDate();
    // The chosen date is written in the user's DateOrder and used in both the confirmation and the
    // result message.
    const QString shown = CalendarDateText(chosen, DateOrder);
    if (MessageDlg(QString::fromLatin1(kind.confirmBefore) + shown + QString::fromLatin1(kind.confirmAfter),
                   QStringLiteral("Please Confirm"), MsgType::Confirmation, MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;

    setStatusPanelText(1, QStringLiteral("Removing Records..."));
    ProcessMessages();
    int count = 0;
    {
        // The deletion runs with year-first short dates. The scope guard restores the company
        // pattern even if DeleteOldRecords throws. The cut-off comes from CutOffSortDate, using
        // the chosen year, month and day.
        qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
        auto company = qScopeGuard([] { qvn::setShortDateFormat(CompanyDatePattern()); });
        count = DeleteOldRecords(*DataModule1->ThisDB, kind,
                                 CutOffSortDate(chosen.year(), chosen.month(), chosen.day()));
    }
    // The count returned by DeleteOldRecords appears both in this message and in status panel 1.
    MessageDlg(QString::number(count) + QString::fromLatin1(kind.removedAfter) + shown +
                   QStringLiteral(" were removed."),
               QString::fromLatin1(kind.removedCaption), MsgType::Information);
    setStatusPanelText(1, QString::number(count) + QString::fromLatin1(kind.statusAfterCount));
}

void TMainForm::DeleteOldPaidInvoices1Click()
{
    deleteOldRecords(kOldPaidInvoices);
}

void TMainForm::DeleteOldPurchaseOrders1Click()
{
    deleteOldRecords(kOldPurchaseOrders);
}

void TMainForm::DataBaseRepair1Click()
{
    if (DBMaintForm)
        qvn::ui::ShowModal(DBMaintForm);
}

void TMainForm::startConversion(const QString &caption, const QString &question, bool (*run)())
{
    // Anything but OK leaves the program running and the conversion unstarted.
    if (qvn::ui::MessageDlg(question, caption, qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::OkCancel) !=
        qvn::ui::mrOk)
        return;
    // The conversion works on the table files: it starts only once this program let go of them.
    if (close())
        run();
}

void TMainForm::SingleUserConversionUtility1Click()
{
    startConversion(QStringLiteral("Conversion Utility"),
                    QStringLiteral("This utility will import our single-user Stockwright 5 data files into this "
                                   "network SUMMIT version. ONLY one company can be imported. The data will only be "
                                   "copied and will still remain in the single-user program. Continue?"),
                    &RunSingleUserConversion);
}

void TMainForm::TallywrightPro4ConversionUtility1Click()
{
    startConversion(QStringLiteral("Tallywright Conversion Utility"),
                    QStringLiteral("This utility will import QV Tallywright Pro 4 data files into this network "
                                   "Stockwright SUMMIT version. ONLY one company can be imported. The data will only "
                                   "be copied and will still remain in the single-user program. Continue?"),
                    &RunTallywrightConversion);
}

void TMainForm::Contents1Click()
{
    qvn::sys::ShowHelpTopic(QString());
}

void TMainForm::FrequentAskedQuestions1Click()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Frequent Asked Questions"));
}

void TMainForm::About1Click()
{
    if (AboutBox)
        qvn::ui::ShowModal(AboutBox);
}

void TMainForm::HomeButnClick()
{
    OpenMakersWebPage();
}

QFileDialog *TMainForm::openDialog1()
{
    // Made when first used and kept: a file dialog costs the start more than the whole main window.
    if (!OpenDialog1) {
        OpenDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("OpenDialog1"), QString(),
                                              qvn::ui::FileDialogKind::Open);
        OpenDialog1->setOption(QFileDialog::ReadOnly, true);
        OpenDialog1->setSizeGripEnabled(true);
    }
    return OpenDialog1;
}

void TMainForm::ViewPDFsClick()
{
    // The call creates OpenDialog1 if it is missing. The dialog is kept between uses, so its
    // title, folder, suffix and filter are set again every time.
    openDialog1();
    OpenDialog1->setWindowTitle(QStringLiteral("Open PDF File"));
    OpenDialog1->setDirectory(UlsFolder());
    OpenDialog1->setDefaultSuffix(QStringLiteral("PDF"));
    OpenDialog1->setNameFilter(QStringLiteral("PDF files (*.pdf *.PDF)"));
    if (qvn::ui::ShowModal(OpenDialog1) != qvn::ui::mrOk)
        return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    // An empty selection returns quietly. The extension of the first file is checked again because
    // a name typed by hand is not limited by the filter.
    if (chosen.isEmpty())
        return;
    if (!IsPdfFileName(chosen.first())) {
        qvn::ui::ShowMessage(QStringLiteral("Incorrect file extension. Must be a PDF (*.pdf) file."));
        return;
    }
    ShowPdfFile(chosen.first());
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A refused close ignores the event, so the window stays open. Otherwise FormClose runs before
    // the event is accepted.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TMainForm::FormCloseQuery()
{
    using qvn::ui::MessageDlg;
    // Each question returns false on cancel, before anything is changed. The label question is
    // asked only when the queue has changed.
    if (LabelQueueChanged &&
        MessageDlg(QStringLiteral("You have labels in the print queue that you have not printed or saved to a file. "
                                  "Exit anyway?"),
                   QStringLiteral("Please Confirm"), qvn::ui::MsgType::Confirmation,
                   qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return false;
    // A timer never opened has nothing running: it is not made just to be asked.
    TTimerForm *timer = TimerForm.made();
    if (timer && timer->isRunning() &&
        MessageDlg(QStringLiteral("The QV Timer is currently running. Do you want to close it and exit anyway?"),
                   QStringLiteral("QV Timer"), qvn::ui::MsgType::Confirmation,
                   qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return false;
    // A running timer has its start/stop button handler called, and its title and button text are
    // set back to the idle state.
    if (timer) {
        if (timer->isRunning())
            timer->TimeBtnClick();
        timer->setWindowTitle(QStringLiteral("QV Timer"));
        timer->TimeBtn->setText(QStringLiteral("&Start"));
    }
    // The logout stamp is written only after a completed login. A std::exception here sets
    // m_serverLost, which FormClose reads; the close still goes ahead.
    if (m_loginDone && DataModule1) {
        try {
            WriteLogoutStamp(*DataModule1, LoginID);
        } catch (const std::exception &) {
            // The server is gone: the row stays marked for this workstation, whose next login is let in.
            m_serverLost = true;
        }
    }
    return true;
}

void TMainForm::FormClose()
{
    // Before a login completes there is no database to close and no settings to save.
    if (!m_loginDone)
        return;
    try {
        // A server already lost goes straight to the same error message as a failure in the steps
        // below, skipping all of them.
        if (m_serverLost)
            throw std::runtime_error("server lost");
        if (DataModule1)
            CloseDatabase(*DataModule1);
        ProcessMessages();
        qvn::ui::saveWindowPosition(this, QStringLiteral("MainForm"));
        // The order is: close the database, handle pending events, save the window position, then
        // back up the forms settings into UlsFolder.
        BackupFormsSettings(UlsFolder());
    } catch (const std::exception &) {
        qvn::ui::MessageDlg(QString::fromLatin1(kServerLostText), QStringLiteral("Server Connection Lost"),
                            qvn::ui::MsgType::Error);
        ProcessMessages();
    }
}

// The main window's commands: the rights and exclusive-use gate over every command, the commands the window
// carries out itself, the mouse wheel, and the shut-down with its logout stamp, window position and backups.

#include "support/CompanyFolder.h"
#include "support/CompanyTables.h"
#include "support/ForwardingEngine.h"
#include "support/ScriptedLogin.h"
#include "support/ServerProcess.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include "app/MainCommands.h"
#include "app/MainForm.h"
#include "invoicing/windows/InterestWiz.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/PayBox.h"
#include "invoicing/windows/SelectRepeat.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/core/DateFormat.h"
#include "platform/files/IniFile.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WheelAsArrowKeys.h"
#include "purchasing/windows/POManager.h"
#include "reports/windows/RptSelect.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/common/WebPage.h"
#include "shell/dialogs/CalForm.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/pdfview/PdfView.h"
#include "shell/session/DataModule.h"
#include "shell/session/LoginQV.h"
#include "shell/session/Rights.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Writes a one-page Letter-size PDF with a single line of text, so the viewer has a real file to
// count pages in. The painter is declared after the writer, so it is destroyed first; that ends
// the page before the writer finishes the file.
void writePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter p(&writer);
    p.drawText(100, 100, QStringLiteral("Invoice"));
}

} // namespace

// Tests for the main window's commands. Qt runs init() before each test function and cleanup()
// after it, so every test starts with a fresh company folder, counting engine, data module and
// main form.
class TestMainCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Gives one row per command, with the right it needs, its refusal text, its exclusive-use
    // caption and its not-available caption; an empty column skips that step in gate().
    void gate_data();
    void gate();
    void everyCommandIsReachable();
    void exclusiveUseWithASecondClientOnARealServer();
    void calendarLeavesTheCompanyDateFormat();
    void userCountOfAFailedRequest();
    void viewPdfs_data();
    void viewPdfs();
    void managersShowModally_data();
    void managersShowModally();
    void wizardsShowModally_data();
    void wizardsShowModally();
    void webPageAskedOncePerRun();
    void mouseWheelMovesTheListOneRow();
    void exitWritesStampPositionAndBackups();
    void exitQuestionsCanKeepTheProgramOpen();
    void anEndWithoutExitKeepsTheStampForThisWorkstation();

private:
    // Moves the test from the counting engine to a server process on the same data folder, then
    // logs in and shows the window.
    void loginOnRealServer();
    void logInThroughTheWindow();

    // The folder is reset last in cleanup(), after the engine, module and server that use its
    // files.
    std::unique_ptr<CompanyFolder> m_dir;
    // Null once loginOnRealServer() has handed the table files to the server process.
    std::unique_ptr<CountingEngine> m_engine;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<TDataModule1> m_module;
    // A raw pointer because cleanup() deletes the form explicitly, and the form owns the dialogs
    // and managers the tests create with it as parent.
    TMainForm *m_form = nullptr;
};

void TestMainCommands::init()
{
    // A folder with the uls settings files and a company's data, entered so the program's relative
    // paths resolve in it.
    m_dir = std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::Company);
    m_dir->enter();
    m_engine = std::make_unique<CountingEngine>(m_dir->dataPath());
    // The module keeps a pointer to the engine, so the engine must outlive it; cleanup() resets
    // the module before the engine.
    m_module = std::make_unique<TDataModule1>(m_engine.get());
    DataModule1 = m_module.get();
    // Digits 1 to 9 are the rights the gate checks. Holding all nine lets every command pass the
    // rights step.
    SecurityLevel = QStringLiteral("123456789");
    LoginID = QStringLiteral("ADMIN");
    DateOrder = QStringLiteral("M");
    LabelQueueChanged = false;
    // Cleared so the first web-page command of each test asks again.
    WebPageConfirmed = false;
    ProgramEndRequested = false;
    m_form = new TMainForm;
    // Each dialog is parented to the form, so deleting the form in cleanup() destroys it; the
    // globals are then set to null by hand.
    CalForm = new TCalForm(m_form);
    TimerForm = new TTimerForm(m_form);
    PdfViewer = new TPdfViewer(m_form);
}

void TestMainCommands::cleanup()
{
    // The globals below point at children of the form, so after this delete they dangle until they
    // are set to null.
    delete m_form; // with the forms it owns
    m_form = nullptr;
    CustListForm = nullptr;
    VenListForm = nullptr;
    ProdList = nullptr;
    PayBox = nullptr;
    SelectRepeat = nullptr;
    InterestWiz = nullptr;
    RptSelect = nullptr;
    POManager = nullptr;
    CalForm = nullptr;
    TimerForm = nullptr;
    PdfViewer = nullptr;
    // The login dialog and message box are made without the form as parent, so they are deleted
    // here. Deleting a null pointer does nothing when a test never made them.
    delete LoginQV;
    LoginQV = nullptr;
    delete MyMsgBx;
    MyMsgBx = nullptr;
    // Cleared before the module it points at is destroyed, so no global is left pointing at freed
    // memory.
    DataModule1 = nullptr;
    m_module.reset();
    // The engine goes after the module that was built on it, and the server after both, so nothing
    // still talks to a stopped server.
    m_engine.reset();
    m_server.reset();
    m_dir.reset();
    // Restores the default opener, because webPageAskedOncePerRun installs a lambda that captures
    // a local list that is gone once the test ends.
    UrlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    verifyNoTopLevelWindowsLeft();
}

void TestMainCommands::gate_data()
{
    QTest::addColumn<QString>("trigger"); // the menu item or button
    QTest::addColumn<QString>("right");   // empty: none
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("exclusive"); // the exclusive-use caption; empty: none
    QTest::addColumn<QString>("caption");   // of its not-available message; empty: it does its own work

    // Right 7 shares one refusal text for all of its tools.
    const QString tools = QStringLiteral("You are not authorized to access the system tools.");
    // A row whose right, exclusive and caption columns are all empty runs no step in gate().
    QTest::newRow("Customers") << "SpeedButton1"
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("Products") << "Products1"
                              << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("Invoices") << "InvButn"
                              << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("Payments") << "PmtBytn"
                              << "6"
                              << "You are not authorized to access the Payment Wizard."
                              << ""
                              << "";
    QTest::newRow("Reports") << "ReportBTN"
                             << "5"
                             << "You are not authorized to access the Report Wizard."
                             << ""
                             << "";
    QTest::newRow("Vendors") << "button2"
                             << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("Purchase orders") << "PurchaseOrders1"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    QTest::newRow("Receivers") << "RecvgWizard"
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("Forms setup") << "FormsOptions11"
                                 << "2"
                                 << "You are not authorized to access the forms settings."
                                 << ""
                                 << "";
    QTest::newRow("Fonts and colours") << "FontsColors1"
                                       << "2"
                                       << "You are not authorized to access the forms settings."
                                       << ""
                                       << "";
    // This row has both a right and an exclusive-use caption, so gate() checks the refusal first
    // and then the warning for two clients.
    QTest::newRow("Global options") << "GlobalOptions1"
                                    << "8"
                                    << "You are not authorized to access the Global Settings."
                                    << "Global System Settings"
                                    << "";
    QTest::newRow("Users") << "UserSetupPasswords1"
                           << "9"
                           << "You are not authorized to access the passwords."
                           << ""
                           << "";
    QTest::newRow("Label wizard") << "Lbls"
                                  << "7" << tools << ""
                                  << "";
    QTest::newRow("Letter wizard") << "LetterWizard1"
                                   << "7" << tools << ""
                                   << "";
    QTest::newRow("Aging") << "AgingBtn"
                           << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("Repeat billing") << "RepeatBtn"
                                    << "7" << tools << "Repeat Billing Wizard"
                                    << "";
    QTest::newRow("Interest") << "InterestWizard1"
                              << "7" << tools << "Interest Wizard"
                              << "";
    QTest::newRow("Price change") << "PriceChangeWizard1"
                                  << "7" << tools << "Price Change Wizard"
                                  << "";
    QTest::newRow("Delete old invoices") << "DeleteOldPaidInvoices1"
                                         << "9"
                                         << "You are not authorized to batch delete invoices."
                                         << "Delete Old Invoices"
                                         << "";
    QTest::newRow("Delete old POs") << "DeleteOldPurchaseOrders1"
                                    << "9"
                                    << "You are not authorized to batch delete Purchase Orders."
                                    << "Delete Old Purchase Orders"
                                    << "";
    QTest::newRow("Rebuild") << "DataBaseRepair1"
                             << "9"
                             << "You are not authorized to rebuild the data files."
                             << "Rebuild Data Files"
                             << "";
    QTest::newRow("Stockwright conversion") << "SingleUserConversionUtility1"
                                            << "9"
                                            << "You are not authorized to convert data files."
                                            << "Conversion Utility"
                                            << "";
    QTest::newRow("Tallywright conversion") << "TallywrightPro4ConversionUtility1"
                                            << "9"
                                            << "You are not authorized to convert data files."
                                            << "Tallywright Conversion Utility"
                                            << "";
    QTest::newRow("About") << "About1"
                           << ""
                           << ""
                           << ""
                           << "";
}

// Runs up to three independent steps for one command: the rights refusal, the exclusive-use
// warning, and the not-available message. Each step has its own DialogScript, so each step counts
// only its own messages.
void TestMainCommands::gate()
{
    QFETCH(QString, trigger);
    QFETCH(QString, right);
    QFETCH(QString, refusal);
    QFETCH(QString, exclusive);
    QFETCH(QString, caption);

    if (!right.isEmpty()) {
        // Every right but the one it needs: refused, and nothing else happens (not even the count).
        SecurityLevel = QStringLiteral("123456789A").remove(right);
        // Five clients would trigger the exclusive-use warning. Getting only the refusal shows
        // that the rights check comes before the client count.
        m_engine->clients = 5;
        DialogScript script;
        script.autoOk();
        triggerCommand(m_form, trigger);
        QCOMPARE(script.messageTexts(), QStringList{refusal});
        // The caption names the missing right, for example "System Security: 6".
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("System Security: ") + right);
        QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Error);
        QVERIFY(script.forms().isEmpty());
        // Restores full rights so that the later steps reach the client count.
        SecurityLevel = QStringLiteral("123456789");
    }
    if (!exclusive.isEmpty()) {
        // With a second client the command must stop at the warning and open no form.
        m_engine->clients = 2;
        DialogScript script;
        script.autoOk();
        triggerCommand(m_form, trigger);
        QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kExclusiveUseText)});
        QCOMPARE(script.messages().at(0).caption, exclusive);
        QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Warning);
        QVERIFY(script.forms().isEmpty());
    }
    if (!caption.isEmpty()) {
        // With one client the gate lets the command through to its own not-available message.
        m_engine->clients = 1;
        DialogScript script;
        script.autoOk();
        triggerCommand(m_form, trigger);
        QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kNotAvailableText)});
        QCOMPARE(script.messages().at(0).caption, caption);
    }
}

void TestMainCommands::everyCommandIsReachable()
{
    // Each command has at least one menu item or button, and every item of the menus runs a command.
    QSet<QString> triggers;
    // Checks both directions: each listed command has a named action or tool button, and each
    // named action in the menus belongs to some command.
    for (const MainCommand &c : MainCommands()) {
        QVERIFY2(!c.triggers.isEmpty(), qPrintable(c.handler));
        for (const QString &t : c.triggers) {
            QVERIFY2(m_form->findChild<QAction *>(t) || m_form->findChild<QToolButton *>(t), qPrintable(t));
            triggers << t;
        }
    }
    // Skips separators, submenu holders, unnamed actions and Qt's own "qt_" actions, because none
    // of them runs a command.
    for (QAction *a : m_form->findChildren<QAction *>())
        if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() && !a->objectName().startsWith("qt_"))
            QVERIFY2(triggers.contains(a->objectName()), qPrintable(a->objectName()));
}

void TestMainCommands::loginOnRealServer()
{
    m_server = std::make_unique<ServerProcess>(m_dir->dataPath());
    // The module goes before the engine it was built on.
    m_module.reset();
    m_engine.reset(); // the server holds the table files now
    QVERIFY2(m_server->start(), qPrintable(m_server->why()));
    // Made without a parent; cleanup() deletes both.
    MyMsgBx = new TMyMsgBx;
    LoginQV = new TLoginQV;
    logInThroughTheWindow();
    // Shown only after the login succeeds, so the window's own show does not start a second login.
    m_form->show();
}

void TestMainCommands::logInThroughTheWindow()
{
    // Each login gets a new remote data module. The answer carries only the server address and
    // otherwise uses the script's default login.
    m_module = makeRemoteDataModule();
    DataModule1 = m_module.get();
    DialogScript script;
    script.autoOk(); // the new company has no invoice to age yet
    LoginAnswer answer;
    answer.address = m_server->address();
    queueLogin(script, answer);
    // FormShow runs the login dialog that the script answers; the test requires it to report
    // success.
    QVERIFY(m_form->FormShow());
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestMainCommands::exclusiveUseWithASecondClientOnARealServer()
{
    loginOnRealServer();
    // A second engine on the same server, logged in as the same user and workstation, counts as a
    // second client.
    auto second = qvn::remote::RemoteEngine::forServer(m_server->entry());
    // The same user again from this workstation, as a second start of the program would be let in.
    QCOMPARE(second->logIn({"ADMIN", QString::fromLatin1(kAdminPassword), qvn::sys::WorkstationIdText(), {}}),
             qvn::db::LoginRefusal::None);
    // Opening a database on the second engine raises the server's client count to two, which the
    // Interest Wizard's exclusive-use check sees.
    qvn::db::Database other(second.get());
    other.open();

    DialogScript script;
    script.autoOk();
    triggerCommand(m_form, QStringLiteral("InterestBtn"));
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kExclusiveUseText)});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Interest Wizard"));

    other.close();
    second.reset();
    // The server sees the second client leave asynchronously, so the count is polled until it
    // drops back to one.
    QTRY_COMPARE(m_module->serverEngine()->clientCount(), 1);
    // The wizard exists only now, so the first trigger could show nothing but the warning.
    InterestWiz = new TInterestWiz(m_form);
    QString shown;
    script.onModal<TInterestWiz>([&](TInterestWiz *w) {
        shown = w->windowTitle();
        return int(qvn::ui::mrCancel);
    });
    triggerCommand(m_form, QStringLiteral("InterestBtn"));
    QCOMPARE(shown, QStringLiteral("Interest Wizard"));
    // Closes the form. Which shut-down this runs is checked in exitWritesStampPositionAndBackups.
    m_form->close();
}

void TestMainCommands::calendarLeavesTheCompanyDateFormat()
{
    // Day-first company order with a year-first pattern in effect, so the final check shows that
    // the pattern is reset from DateOrder and not just left alone.
    DateOrder = QStringLiteral("D");
    qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
    DialogScript script;
    QString title;
    // Starts true so that the check below fails if the handler never runs.
    bool selectMode = true;
    script.onModal<TCalForm>([&](TCalForm *d) {
        title = d->windowTitle();
        selectMode = CalSelectMode;
        return int(qvn::ui::mrOk);
    });
    triggerCommand(m_form, QStringLiteral("SpeedButton7"));
    QCOMPARE(title, QStringLiteral("View Calendar"));
    // During the modal the calendar is in view mode. Afterwards, select mode and the "Date
    // Selection" title come back for the other callers.
    QVERIFY(!selectMode); // a double-click only looks
    QVERIFY(CalSelectMode);
    QCOMPARE(CalForm->windowTitle(), QStringLiteral("Date Selection"));
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::DayFirst);
}

void TestMainCommands::userCountOfAFailedRequest()
{
    // With no module there is no client count to read, so the message must say the request failed
    // and not show the largest int value as a count.
    DataModule1 = nullptr; // no server to ask
    DialogScript script;
    script.autoOk();
    triggerCommand(m_form, QStringLiteral("HowManyCurrentUsers1"));
    QCOMPARE(script.messages().size(), 1);
    QVERIFY(!script.messageTexts().at(0).contains(QLatin1String("2147483647")));
    QVERIFY(script.messageTexts().at(0).contains(QLatin1String("could not")));
    DataModule1 = m_module.get();
    triggerCommand(m_form, QStringLiteral("HowManyCurrentUsers1"));
    // With the module back, the same command reports the engine's count of one.
    QCOMPARE(script.messageTexts().constLast(), QStringLiteral("There is 1 user(s) currently logged into the system."));
}

void TestMainCommands::viewPdfs_data()
{
    // Only the last extension counts, in any letter case: "REPORT.PDF.TXT" is refused.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("pdf") << "Invoice-A1001.pdf" << true;
    QTest::newRow("upper case") << "QUOTE-A7.PDF" << true;
    QTest::newRow("pdf before another extension") << "REPORT.PDF.TXT" << false;
    QTest::newRow("text") << "notes.txt" << false;
}

void TestMainCommands::viewPdfs()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    // A real PDF is written so that the accepted case can check a page count of one.
    const QString path = m_dir->ulsPath(name);
    writePdf(path);

    DialogScript script;
    script.onModal<QFileDialog>([&](QFileDialog *d) {
        // QCOMPARE returns from the function it is written in. Inside this void inner lambda, a
        // failure returns from it without breaking the outer lambda, which must return an int.
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("Open PDF File"));
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(m_dir->ulsPath()).canonicalPath());
        }();
        d->selectFile(path);
        return int(qvn::ui::mrOk);
    });
    int pages = 0;
    // The viewer handler is queued only for names that should open.
    if (shown)
        script.onModal<TPdfViewer>([&](TPdfViewer *v) {
            pages = v->pageCount();
            return int(qvn::ui::mrOk);
        });
    // Answers the extension message in the refused cases.
    script.autoOk();
    triggerCommand(m_form, QStringLiteral("ViewPDFs"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    if (shown) {
        QCOMPARE(pages, 1);
        QVERIFY(script.messages().isEmpty());
    } else {
        QCOMPARE(script.messageTexts(), QStringList{"Incorrect file extension. Must be a PDF (*.pdf) file."});
    }
}

void TestMainCommands::managersShowModally_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("caption");
    // Each manager is reached by both a menu item and a button, and both must show the same
    // caption.
    QTest::newRow("customers menu") << "Customers1"
                                    << "Customer Manager";
    QTest::newRow("customers button") << "SpeedButton1"
                                      << "Customer Manager";
    QTest::newRow("products menu") << "Products1"
                                   << "Product Manager";
    QTest::newRow("products button") << "SpeedButton2"
                                     << "Product Manager";
    QTest::newRow("vendors menu") << "Vendors1"
                                  << "Vendor Manager";
    QTest::newRow("vendors button") << "button2"
                                    << "Vendor Manager";
    QTest::newRow("invoices menu") << "Invoice1"
                                   << "Invoice Manager";
    QTest::newRow("invoices button") << "InvButn"
                                     << "Invoice Manager";
    QTest::newRow("purchase orders menu") << "PurchaseOrders1" << "Purchase Order Manager";
    QTest::newRow("purchase orders button") << "POBtn" << "Purchase Order Manager";
}

void TestMainCommands::managersShowModally()
{
    QFETCH(QString, trigger);
    QFETCH(QString, caption);
    // All five managers exist, so the catch-all handler records the title of whichever one the
    // trigger shows as a modal.
    CustListForm = new TCustListForm(m_form);
    VenListForm = new TVenListForm(m_form);
    ProdList = new TProdList(m_form);
    InvManager = new TInvManager(m_form);
    POManager = new TPOManager(m_form);
    DialogScript script;
    QString shown;
    script.onModal([&](QWidget *form) {
        shown = form->windowTitle();
        return int(qvn::ui::mrCancel);
    });
    triggerCommand(m_form, trigger);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, caption);
    QVERIFY(script.messages().isEmpty());
}

void TestMainCommands::wizardsShowModally_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("caption");
    QTest::newRow("payments menu") << "Payments1"
                                   << "Payment Wizard";
    QTest::newRow("payments button") << "PmtBytn"
                                     << "Payment Wizard";
    QTest::newRow("repeat billing menu") << "RepeatBillingWizard1"
                                         << "Repeat Billing Wizard";
    QTest::newRow("repeat billing button") << "RepeatBtn"
                                           << "Repeat Billing Wizard";
    QTest::newRow("interest menu") << "InterestWizard1"
                                   << "Interest Wizard";
    QTest::newRow("interest button") << "InterestBtn"
                                     << "Interest Wizard";
    QTest::newRow("reports menu") << "Reports1"
                                  << "Report Wizard";
    QTest::newRow("reports button") << "ReportBTN"
                                    << "Report Wizard";
}

void TestMainCommands::wizardsShowModally()
{
    QFETCH(QString, trigger);
    QFETCH(QString, caption);
    // All four wizards exist, so whichever one the trigger opens is caught by the catch-all
    // handler.
    PayBox = new TPayBox(m_form);
    SelectRepeat = new TSelectRepeat(m_form);
    InterestWiz = new TInterestWiz(m_form);
    RptSelect = new TRptSelect(m_form);
    DialogScript script;
    script.autoOk(); // a new company has no open item to charge interest on
    QString shown;
    script.onModal([&](QWidget *form) {
        shown = form->windowTitle();
        return int(qvn::ui::mrCancel);
    });
    triggerCommand(m_form, trigger);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, caption);
}

void TestMainCommands::webPageAskedOncePerRun()
{
    QList<QUrl> opened;
    // Records the URLs instead of opening a browser; cleanup() puts the default back.
    UrlOpener = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    DialogScript script;
    // The first press is cancelled, so nothing opens and the next press asks again.
    script.answer(qvn::ui::mrCancel);
    triggerCommand(m_form, QStringLiteral("HomeButn"));
    QVERIFY(opened.isEmpty());
    script.answer(qvn::ui::mrOk);
    triggerCommand(m_form, QStringLiteral("HomeButn"));
    // Once confirmed, a third press opens without a second question: two messages and two URLs in
    // total.
    triggerCommand(m_form, QStringLiteral("HomeButn")); // not asked again
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Internet Web Site"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).scheme(), QStringLiteral("https"));
    QVERIFY(WebPageConfirmed);
}

void TestMainCommands::mouseWheelMovesTheListOneRow()
{
    // The filter is installed on the whole application, as the program does. It is removed at the
    // end because it is a local object.
    qvn::ui::WheelAsArrowKeys wheel;
    qApp->installEventFilter(&wheel);
    QListWidget list;
    list.addItems({"a", "b", "c", "d", "e"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    // Starts on row 1 so that moves in both directions have room.
    list.setCurrentRow(1);
    auto turn = [&](int delta) {
        const QPointF at(10, 10);
        // Only the angle delta is set. One notch is 120 units, and a negative value is a turn
        // towards the user.
        QWheelEvent e(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &e);
    };
    turn(-120); // towards the user
    QCOMPARE(list.currentRow(), 2);
    turn(-120);
    QCOMPARE(list.currentRow(), 3);
    turn(120); // away from the user
    QCOMPARE(list.currentRow(), 2);
    qApp->removeEventFilter(&wheel);
}

void TestMainCommands::exitWritesStampPositionAndBackups()
{
    loginOnRealServer();
    QCOMPARE(readFields(*m_server, "pwords", {"plogged"}), QStringList{"Y"});
    // The current forms files, plus an old backup that must be overwritten, show that exit copies
    // each .qvs file to its .bak file.
    writeAll(m_dir->ulsPath("forms1.qvs"), "forms");
    writeAll(m_dir->ulsPath("POforms1.qvs"), "po forms");
    writeAll(m_dir->ulsPath("forms1.bak"), "old");
    // A known position, so the saved Left value can be compared with the form's x.
    m_form->move(40, 30);

    DialogScript script;
    // No answers are queued, so exit must ask nothing when no label queue changed and no timer is
    // running.
    triggerCommand(m_form, QStringLiteral("Exit1"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(script.messages().isEmpty());
    // The stamp goes back to not logged in with session 0, as the company had before the first
    // login.
    QCOMPARE(readFields(*m_server, "pwords", {"plogged", "sid"}), (QStringList{"N", "0"}));
    QVERIFY(!m_module->ThisDB->isOpen());
    QCOMPARE(readAll(m_dir->ulsPath("forms1.bak")), QByteArray("forms"));
    QCOMPARE(readAll(m_dir->ulsPath("POforms1.bak")), QByteArray("po forms"));
    qvn::IniFile ini(m_dir->ulsPath("QVNStock.INI"));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString("MainForm", "Left"), QString::number(m_form->x()));
}

void TestMainCommands::exitQuestionsCanKeepTheProgramOpen()
{
    loginOnRealServer();
    // A changed label queue makes exit ask first; cancelling keeps the program open.
    LabelQueueChanged = true;
    DialogScript script;
    script.answer(qvn::ui::mrCancel);
    triggerCommand(m_form, QStringLiteral("SpeedButton16"));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Please Confirm"));
    LabelQueueChanged = false;
    // A running stopwatch makes exit ask again, this time under "QV Timer".
    TimerForm->TimeBtnClick(); // the stopwatch runs
    script.answer(qvn::ui::mrCancel);
    triggerCommand(m_form, QStringLiteral("SpeedButton16"));
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("QV Timer"));
    QVERIFY(m_form->isVisible());
    QCOMPARE(readFields(*m_server, "pwords", {"plogged"}), QStringList{"Y"}); // nothing stamped

    // One OK is enough now, because the label queue is no longer marked changed. Exit stops the
    // stopwatch and writes the logout stamp.
    script.answer(qvn::ui::mrOk);
    triggerCommand(m_form, QStringLiteral("SpeedButton16"));
    QVERIFY(!TimerForm->isRunning());
    QCOMPARE(TimerForm->TimeBtn->text(), QStringLiteral("&Start"));
    QCOMPARE(readFields(*m_server, "pwords", {"plogged"}), QStringList{"N"});
}

// Ends the session without Exit, as a killed program does. The stamp then keeps this workstation's
// id, and the same workstation can log in again.
void TestMainCommands::anEndWithoutExitKeepsTheStampForThisWorkstation()
{
    loginOnRealServer();
    // The program ends without its shut-down, as a killed one does.
    delete m_form;
    // A new form for the second login. The old dialogs died with the deleted form, so their
    // globals are cleared.
    m_form = new TMainForm;
    CalForm = nullptr;
    TimerForm = nullptr;
    PdfViewer = nullptr;
    // Destroying the module alone does not log out: the stamp still reads logged in with this
    // workstation's id.
    m_module.reset();
    QCOMPARE(readFields(*m_server, "pwords", {"plogged", "sid"}), (QStringList{"Y", qvn::sys::WorkstationIdText()}));

    // This workstation is let in again.
    logInThroughTheWindow();
    // Closes the form that logged in again, which ends this session as well.
    m_form->close();
}

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"

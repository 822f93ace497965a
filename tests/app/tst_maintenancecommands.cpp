// The main window's maintenance commands as the user goes through them: the deletion of old paid invoices and
// old received purchase orders (questions, the date two years back, the result), the database repair window and
// the about box.

#include "support/CompanyFolder.h"
#include "support/CompanyTables.h"
#include "support/WindowChecks.h"

#include "app/MainForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/WebPage.h"
#include "shell/dialogs/AboutBox.h"
#include "shell/dialogs/CalForm.h"
#include "shell/maintenance/DBMaintForm.h"
#include "shell/session/DataModule.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

// Drives the main window's maintenance commands. init lays out a company folder and sets the
// globals, each test may add records and then calls makeWindow, and a DialogScript answers every
// question and modal form in order while the test records what was shown.
class TestMaintenanceCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteOldRecords_data();
    void deleteOldRecords();
    void deletionStopsWhereTheUserCancels_data();
    void deletionStopsWhereTheUserCancels();
    void rebuildShowsTheRepairWindow();
    void aboutBox();

private:
    void makeWindow();
    QStringList numbers(const QString &table);

    // Company folder entered in init; cleanup releases it last, after everything that reads its
    // data path.
    std::unique_ptr<CompanyFolder> m_dir;
    std::unique_ptr<qvn::db::LocalEngine> m_engine;
    // Built on the raw pointer of m_engine, so cleanup resets it before the engine.
    std::unique_ptr<TDataModule1> m_module;
    // Owned here and deleted in cleanup; the dialogs made in makeWindow are its children and go
    // with it.
    TMainForm *m_form = nullptr;
};

// Runs before each test: each test starts in a fresh folder, with month-first dates and the web
// page question not yet confirmed.
void TestMaintenanceCommands::init()
{
    m_dir = std::make_unique<CompanyFolder>(CompanyFolder::Uls | CompanyFolder::Company);
    m_dir->enter();
    SecurityLevel = QStringLiteral("123456789");
    DateOrder = QStringLiteral("M");
    WebPageConfirmed = false;
}

// Tests call this after appendRecords, so the rows they added are already in the data files when
// the database opens.
void TestMaintenanceCommands::makeWindow()
{
    m_engine = std::make_unique<qvn::db::LocalEngine>(m_dir->dataPath());
    m_module = std::make_unique<TDataModule1>(m_engine.get());
    m_module->ThisDB->open(); // this workstation: the server's only client
    // The form code reaches the data module through this global; cleanup sets it back to null
    // before the module is destroyed.
    DataModule1 = m_module.get();
    m_form = new TMainForm;
    // These three globals are parented to m_form, so deleting the form deletes them, and cleanup
    // only has to null the pointers.
    CalForm = new TCalForm(m_form);
    DBMaintForm = new TDBMaintForm(m_form);
    AboutBox = new TAboutBox(m_form);
}

// Teardown order is form and dialogs, then data module, engine and folder, each released before
// what it uses.
void TestMaintenanceCommands::cleanup()
{
    delete m_form;
    m_form = nullptr;
    CalForm = nullptr;
    DBMaintForm = nullptr;
    AboutBox = nullptr;
    DataModule1 = nullptr;
    m_module.reset();
    m_engine.reset();
    m_dir.reset();
    // aboutBox points UrlOpener at a lambda that captures one of its locals; restoring the desktop
    // opener keeps a later test from calling that lambda after the local is gone.
    UrlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    verifyNoTopLevelWindowsLeft();
}

// Opens a second Database on the same engine and collects IvNum from every row in table order; the
// PORec rows in these tests carry an IvNum too.
QStringList TestMaintenanceCommands::numbers(const QString &table)
{
    qvn::db::Database db(m_engine.get());
    qvn::db::Table t(&db, table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName("IvNum").asString();
    return out;
}

// One row per command: trigger names the menu action, the text columns are the expected messages,
// and left lists the IvNum values expected to remain.
void TestMaintenanceCommands::deleteOldRecords_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<QString>("confirmStart");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("resultCaption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("invoices") << "DeleteOldPaidInvoices1"
                              << "M"
                              << "Invs"
                              << "Delete Paid Records"
                              << "All paid records older than "
                              << "1 paid records older than %1 were removed."
                              << "Records Removed"
                              << "1 records were removed." << QStringList{"OPEN", "NEW"};
    QTest::newRow("purchase orders, day first") << "DeleteOldPurchaseOrders1"
                                                << "D"
                                                << "PORec"
                                                << "Delete Old Purchase Orders"
                                                << "All fully received Purchase Orders older than "
                                                << "1 received Purchase Orders older than %1 were removed."
                                                << "PO Records Removed"
                                                << "1 Purchase Orders were removed." << QStringList{"OPEN", "NEW"};
}

// Of the three records, only OLD is both finished and older than the offered cutoff. OPEN is as
// old but unfinished, and NEW is finished but only a day old, so the expected remainder is OPEN,
// NEW.
void TestMaintenanceCommands::deleteOldRecords()
{
    QFETCH(QString, trigger);
    QFETCH(QString, dateOrder);
    QFETCH(QString, table);
    QFETCH(QString, firstCaption);
    QFETCH(QString, confirmStart);
    QFETCH(QString, result);
    QFETCH(QString, resultCaption);
    QFETCH(QString, status);
    QFETCH(QStringList, left);
    DateOrder = dateOrder;
    const QDate today = QDate::currentDate();
    // The cutoff the calendar should offer is the same calendar day two years before today.
    const QDate twoYearsBack = CalendarDateInYear(today, today.year() - 2);
    // Sort dates are stored year first, whatever DateOrder says.
    const auto sortDate = [](const QDate &d) { return qvn::formatShortDate(d, qvn::ShortDatePattern::YearFirst); };
    // Finished three years ago, open three years ago, finished yesterday.
    const auto row = [&](const char *num, const QDate &date, bool finished) {
        FieldValues r{{"IvNum", num}, {"IvSortDt", sortDate(date)}};
        // Finished means a posted flag of "P" for an invoice and a received date for a purchase
        // order.
        if (finished)
            r << (table == "Invs" ? QPair<QString, QString>("IvPostFlg", "P")
                                  : QPair<QString, QString>("PORecDt", sortDate(date)));
        return r;
    };
    appendRecords(m_dir->dataPath(), table,
                  {row("OLD", today.addYears(-3), true), row("OPEN", today.addYears(-3), false),
                   row("NEW", today.addDays(-1), true)});
    makeWindow();

    // The answers are taken in order: OK to the first question, the calendar accepted with its
    // offered date, OK to the confirmation, and autoOk for the result message.
    DialogScript script;
    script.answer(qvn::ui::mrOk);
    QString title;
    QDate offered;
    // Title and date are read while the calendar is open, because afterwards its title is back to
    // the one checked below.
    script.onModal<TCalForm>([&](TCalForm *d) {
        title = d->windowTitle();
        offered = d->Calendar1->selectedDate();
        return int(qvn::ui::mrOk);
    });
    script.answer(qvn::ui::mrOk);
    script.autoOk();
    triggerCommand(m_form, trigger);
    QVN_VERIFY_DIALOG_SCRIPT(script);

    QCOMPARE(title, QStringLiteral("Delete Date Selection"));
    QCOMPARE(CalForm->windowTitle(), QStringLiteral("Date Selection"));
    QCOMPARE(offered, twoYearsBack);
    // Messages show the cutoff in the row's DateOrder, so the day-first row checks day-first text.
    const QString shown = CalendarDateText(twoYearsBack, dateOrder);
    QCOMPARE(script.messages().size(), 3);
    QCOMPARE(script.messages().at(0).caption, firstCaption);
    QCOMPARE(script.messages().at(0).buttons, qvn::ui::MsgButtons::OkCancel);
    QCOMPARE(script.messages().at(1).text, confirmStart + shown + " will be removed. Continue?");
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Please Confirm"));
    QCOMPARE(script.messages().at(2).text, result.arg(shown));
    QCOMPARE(script.messages().at(2).caption, resultCaption);
    QCOMPARE(script.messages().at(2).type, qvn::ui::MsgType::Information);
    QCOMPARE(m_form->statusPanelText(1), status);
    QCOMPARE(numbers(table), left);
    // After the command, the short date pattern is again the company's.
    QCOMPARE(qvn::shortDatePattern(), CompanyDatePattern());
}

void TestMaintenanceCommands::deletionStopsWhereTheUserCancels_data()
{
    // 0 cancels the first question, 1 accepts it and cancels the calendar, and 2 accepts both and
    // cancels the confirmation.
    QTest::addColumn<int>("okAnswers"); // OK given before the user cancels
    QTest::newRow("the first question") << 0;
    QTest::newRow("the date") << 1;
    QTest::newRow("the confirmation") << 2;
}

void TestMaintenanceCommands::deletionStopsWhereTheUserCancels()
{
    QFETCH(int, okAnswers);
    // One paid invoice with a sort date far in the past, which a completed deletion would remove.
    appendRecords(m_dir->dataPath(), "Invs", {{{"IvNum", "OLD"}, {"IvSortDt", "2001/01/01"}, {"IvPostFlg", "P"}}});
    makeWindow();
    DialogScript script;
    script.answer(okAnswers >= 1 ? qvn::ui::mrOk : qvn::ui::mrCancel);
    if (okAnswers >= 1)
        script.onModal<TCalForm>([&](TCalForm *) { return int(okAnswers >= 2 ? qvn::ui::mrOk : qvn::ui::mrCancel); });
    if (okAnswers >= 2)
        script.answer(qvn::ui::mrCancel);
    m_form->DeleteOldPaidInvoices1->trigger();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(numbers("Invs"), QStringList{"OLD"});
    // An empty status panel shows that nothing was reported as removed.
    QCOMPARE(m_form->statusPanelText(1), QString());
}

void TestMaintenanceCommands::rebuildShowsTheRepairWindow()
{
    makeWindow();
    DialogScript script;
    // Button2 is clicked from inside the modal form, and the handler returns FormResult rather
    // than a fixed answer.
    script.onModal<TDBMaintForm>([](TDBMaintForm *f) {
        f->Button2->click();
        return qvn::ui::DialogScript::FormResult;
    });
    m_form->DataBaseRepair1->trigger();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.forms().size(), 1);
    QCOMPARE(script.forms().at(0).windowTitle, QStringLiteral("Database Repair"));
}

void TestMaintenanceCommands::aboutBox()
{
    makeWindow();
    QList<QUrl> opened;
    // Records the URLs instead of opening a browser; cleanup restores the default opener.
    UrlOpener = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    DialogScript script;
    script.autoOk();
    script.onModal<TAboutBox>([&script](TAboutBox *box) {
        // QCOMPARE leaves its enclosing function with a plain return on failure, which this
        // int-returning handler could not do, so the checks run inside a void lambda.
        [&] {
            QCOMPARE(box->windowTitle(), QStringLiteral("About"));
            QCOMPARE(box->Label1->text(), QStringLiteral("Quorvel Vantage"));
            QCOMPARE(box->Label2->text(), QStringLiteral("Stockwright Summit"));
            QCOMPARE(box->Label25->cursor().shape(), Qt::PointingHandCursor);
        }();
        // The double-click brings up the first message, the program's folder.
        QTest::mouseDClick(box->Image1, Qt::LeftButton);
        // Queued before the click below, because clicking Label25 asks the web page question at
        // once.
        script.answer(qvn::ui::mrOk); // the web page question
        QTest::mouseClick(box->Label25, Qt::LeftButton);
        // Button1 closes the box with mrOk, as checked below.
        box->Button1->click();
        return qvn::ui::DialogScript::FormResult;
    });
    m_form->About1->trigger();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.forms().at(0).result, int(qvn::ui::mrOk));
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().at(0).text, QDir::toNativeSeparators(QDir::currentPath()));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("This program is located in folder:"));
    QCOMPARE(script.messages().at(0).type, qvn::ui::MsgType::Information);
    QCOMPARE(script.messages().at(1).caption, QStringLiteral("Internet Web Site"));
    QCOMPARE(opened, QList<QUrl>{WebPageUrl(QString::fromLatin1(kWebHost))});

    // Confirmed once in this run, the Help menu's web page asks no more.
    m_form->HomeButn->trigger();
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(opened.size(), 2);
}

QTEST_MAIN(TestMaintenanceCommands)
#include "tst_maintenancecommands.moc"

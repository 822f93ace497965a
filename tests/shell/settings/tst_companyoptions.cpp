// The company settings: the record loaded into the globals, the checks of the options dialog, the save that
// writes the record and the changed counters together or not at all, the server-start marker, the command
// through its dialog, and the payment terms with their editor and selection.

#include "support/CompanyFolder.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/WindowChecks.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/CompanySettings.h"
#include "shell/session/DataModule.h"
#include "shell/settings/CompSet.h"
#include "shell/settings/CompanyOptions.h"
#include "shell/settings/PaymentTerms.h"
#include "shell/settings/TermEdit.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using qvn::ui::DialogScript;
using qvn::ui::MsgType;

// Registers OptionsTab with Qt's meta-type system so checks_data can carry it as a QFETCH column.
Q_DECLARE_METATYPE(OptionsTab)

class TestCompanyOptions : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and builds a fresh world for it: the engine is made on the
    // data folder's path, and the module is made on the engine. The module's database is opened
    // and published through DataModule1 before the dialogs are constructed.
    void init();
    // Undoes init in reverse order, then fails the test if any top-level window is still around.
    void cleanup();

    void loadIntoGlobalsAndDateFormat();
    void readShowsRecordAndCounters();
    void checks_data();
    void checks();
    void customerNumberInUseIsExact_data();
    void customerNumberInUseIsExact();
    void savedUnchangedWithCustomersOnFile();
    void saveAppendsOnlyChangedCounters();
    void failedSaveWritesNothing();
    void serverStartMarker();
    void commandSavesThroughTheDialog();
    void failedSaveShowsTheDialogAgainWithTheInput();
    void refusedCheckWritesNoMarker();
    void typedNumberThatIsNoNumberIsRefused_data();
    void typedNumberThatIsNoNumberIsRefused();
    void terms();
    void termEditorAndSelection();

private:
    // Returns the given field of every row of a counter table, in table order, so the last element
    // is the newest value and the size shows whether a save appended a row.
    QStringList counterValues(const QString &table, const QString &field);
    // Reads the first Global row through a separate Database on the same engine, so it shows what
    // was written rather than what the module's VarTbl holds.
    QString globalField(const QString &field);

    std::unique_ptr<qvn::test::DataFolder> m_data;
    // Its failInsertInto names a table whose inserts fail, which the failure tests use to break a
    // save partway.
    std::unique_ptr<qvn::test::FailingInsertEngine> m_engine;
    std::unique_ptr<TDataModule1> m_module;
    std::unique_ptr<qvn::test::CompanyFolder> m_start;
    // Owned here and also published as the CompSet global; cleanup deletes it and clears both
    // pointers.
    TCompSet *m_dialog = nullptr;
};

void TestCompanyOptions::init()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_engine = std::make_unique<qvn::test::FailingInsertEngine>(m_data->path());
    m_module = std::make_unique<TDataModule1>(m_engine.get());
    m_module->ThisDB->open();
    DataModule1 = m_module.get();
    m_start = std::make_unique<qvn::test::CompanyFolder>(qvn::test::CompanyFolder::Uls);
    StartFolder = m_start->path();
    // Known values for the session globals; readShowsRecordAndCounters expects the date order "M"
    // set here.
    SecurityLevel = QStringLiteral("123456789");
    DateOrder = QStringLiteral("M");
    m_dialog = new TCompSet;
    CompSet = m_dialog;
    SelTerms = new TSelTerms;
    TermEdit = new TTermEdit;
}

void TestCompanyOptions::cleanup()
{
    delete TermEdit;
    TermEdit = nullptr;
    delete SelTerms;
    SelTerms = nullptr;
    delete m_dialog;
    // Both the member and the global are cleared so neither points at the deleted dialog.
    m_dialog = CompSet = nullptr;
    DataModule1 = nullptr;
    // The module goes before the engine it was built on, and the engine before the data folder
    // whose path it took.
    m_module.reset();
    m_engine.reset();
    m_data.reset();
    m_start.reset();
    // Catches a dialog that a test left on screen.
    qvn::test::verifyNoTopLevelWindowsLeft();
}

QStringList TestCompanyOptions::counterValues(const QString &table, const QString &field)
{
    // A second connection on the same engine sees the committed rows.
    qvn::db::Database db(m_engine.get());
    qvn::db::Table t(&db, table);
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asString();
    return values;
}

QString TestCompanyOptions::globalField(const QString &field)
{
    qvn::db::Database db(m_engine.get());
    qvn::db::Table t(&db, QStringLiteral("Global"));
    t.open();
    t.first();
    return t.fieldByName(field).asString();
}

void TestCompanyOptions::loadIntoGlobalsAndDateFormat()
{
    // Writes padded and overlong values into the Global record, then loads it. The expectations
    // show which fields are trimmed (name, default terms, currency symbol) and which keep their
    // stored text (CAG1 stays "30 ").
    qvn::db::Table *g = m_module->VarTbl;
    g->open();
    g->first();
    g->edit();
    g->fieldByName("DCName").setAsString("  Acme Ltd  ");
    g->fieldByName("DCDispDate").setAsString("D");
    g->fieldByName("CAG1").setAsString("30 ");
    g->fieldByName("dcdefterms").setAsString(" Net 30 ");
    g->fieldByName("CurrSymbol").setAsString(" $ ");
    // A 90-character message line; the load keeps 78 characters of it.
    g->fieldByName("DCSM1").setAsString(QString(90, QLatin1Char('x')));
    g->post();

    LoadGlobalSettingsFrom(g);
    QCOMPARE(CompanyName, QStringLiteral("Acme Ltd"));
    QCOMPARE(DateOrder, QStringLiteral("D"));
    QCOMPARE(AgingDays1, QStringLiteral("30 ")); // as stored
    QCOMPARE(DefaultTerms, QStringLiteral("Net 30"));
    QCOMPARE(CurrencySymbol, QStringLiteral("$"));
    QCOMPARE(SalesMsg1.size(), 78); // cut to its width
    // DCDispDate "D" switches the short date pattern to day first, and both today's-date strings
    // are formatted with it.
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::DayFirst);
    QCOMPARE(InvTodayDate, qvn::formatShortDate(QDate::currentDate(), qvn::ShortDatePattern::DayFirst));
    QCOMPARE(POTodayDate, InvTodayDate);
}

void TestCompanyOptions::readShowsRecordAndCounters()
{
    // The options combine the Global record with the counter tables; each counter shows the
    // trimmed last row of its table.
    const CompanyOptions o = ReadCompanyOptions(*m_module, StartFolder);
    QCOMPARE(o.name, QString::fromLatin1(qvn::test::kCompanyName));
    QCOMPARE(o.agingDays, (std::array<QString, 3>{"30", "60", "90"}));
    QCOMPARE(o.dateOrder, QStringLiteral("M"));
    QCOMPARE(o.barCodeType, QLatin1Char('C'));
    // Compared with the last icounter row, so the shown invoice counter is the newest value and
    // not the first.
    QCOMPARE(o.counters[std::size_t(Counter::Invoice)], counterValues("icounter", "nxtnum").constLast().trimmed());
    for (const QString &c : o.counters)
        QVERIFY(!c.isEmpty());
    // The fresh start folder has the server-start option off.
    QVERIFY(!o.startServer);
}

// Each row gives a typed name, three aging days, five counters and the expected verdict. The shown
// counters in checks are all "1000", so each counter is judged against that baseline. Captions
// lists every message in the order produced, while tab and focus belong to the last message only.
void TestCompanyOptions::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QStringList>("counters"); // invoice, customer, PO, receiver, vendor
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<OptionsTab>("tab"); // of the last message
    QTest::addColumn<QString>("focus");  // of the last message

    const QStringList shown{"1000", "1000", "1000", "1000", "1000"};
    const QStringList days{"30", "60", "90"};
    QTest::newRow("all good") << "Acme" << days << shown << true << QStringList{} << OptionsTab::AddressTaxes << "";
    QTest::newRow("no name") << "  " << days << shown << false << QStringList{"Invalid Company Name"} << OptionsTab::AddressTaxes << "CName";
    // Category 3 must exceed category 2 by at least two days: 60 then 61 is refused, while 60 then
    // 62 in the next row passes.
    QTest::newRow("third only one above second") << "Acme" << QStringList{"30", "60", "61"} << shown << false << QStringList{"Aging Category 3"} << OptionsTab::AgingTerms << "CAVal3";
    QTest::newRow("third two above second") << "Acme" << QStringList{"30", "60", "62"} << shown << true << QStringList{} << OptionsTab::AddressTaxes << "";
    // Category 2 only has to be greater than category 1, so equal values (60, 60) are refused.
    QTest::newRow("second not above first") << "Acme" << QStringList{"60", "60", "90"} << shown << false << QStringList{"Aging Category 2"} << OptionsTab::AgingTerms << "CAVal2";
    // Empty days count as 0, so "0, 0, 0" fails both the category 2 and category 3 rules. Category
    // 1 at 0 passes, and the last message puts focus on CAVal3.
    QTest::newRow("all empty become 0") << "Acme" << QStringList{"", "", ""} << shown << false << QStringList{"Aging Category 2", "Aging Category 3"} << OptionsTab::AgingTerms << "CAVal3";
    // One check can yield several messages. The last one, here the invoice box on the General tab,
    // decides where the dialog goes.
    QTest::newRow("aging and invoice refused together") << "Acme" << QStringList{"30", "60", "61"} << QStringList{"1", "1000", "1000", "1000", "1000"} << false << QStringList{"Aging Category 3", "Next Invoice Number"} << OptionsTab::General << "NextIno";
    // After trimming, "9" is one digit and is refused as too short, like the customer "7" below.
    QTest::newRow("invoice too short") << "Acme" << days << QStringList{" 9 ", "1000", "1000", "1000", "1000"} << false << QStringList{"Next Invoice Number"} << OptionsTab::General << "NextIno";
    QTest::newRow("invoice not a number") << "Acme" << days << QStringList{"12a4", "1000", "1000", "1000", "1000"} << false << QStringList{"Next Invoice Number"} << OptionsTab::General << "NextIno";
    QTest::newRow("customer one digit") << "Acme" << days << QStringList{"1000", "7", "1000", "1000", "1000"} << false << QStringList{"Next Customer Number"} << OptionsTab::General << "CNxtCustNo";
    QTest::newRow("customer not a number") << "Acme" << days << QStringList{"1000", "x100", "1000", "1000", "1000"} << false << QStringList{"Next Customer Number"} << OptionsTab::General << "CNxtCustNo";
    // "2005" is the number the checks predicate reports as in use.
    QTest::newRow("customer number taken") << "Acme" << days << QStringList{"1000", "2005", "1000", "1000", "1000"} << false << QStringList{"Next Customer Number"} << OptionsTab::General << "CNxtCustNo";
    // 999 is below the shown 1000 and is refused; so is a vendor 20 below it.
    QTest::newRow("invoice below the one in use") << "Acme" << days << QStringList{"999", "1000", "1000", "1000", "1000"} << false << QStringList{"Next Invoice Number"} << OptionsTab::General << "NextIno";
    QTest::newRow("vendor below the one in use") << "Acme" << days << QStringList{"1000", "1000", "1000", "1000", "20"} << false << QStringList{"Next Vendor Number"} << OptionsTab::General << "NextVendorNo";
    QTest::newRow("PO not a number") << "Acme" << days << QStringList{"1000", "1000", "P1", "1000", "1000"} << false << QStringList{"Next PO Number"} << OptionsTab::General << "NextPONo";
    // Raising a counter above the shown value passes.
    QTest::newRow("receiver raised") << "Acme" << days << QStringList{"1000", "1000", "1000", "5000", "1000"} << true << QStringList{} << OptionsTab::AddressTaxes << "";
}

void TestCompanyOptions::checks()
{
    QFETCH(QString, name);
    QFETCH(QStringList, days);
    QFETCH(QStringList, counters);
    QFETCH(bool, accepted);
    QFETCH(QStringList, captions);
    QFETCH(OptionsTab, tab);
    QFETCH(QString, focus);

    // Shown holds the counters at "1000", and typed starts as a copy of it, so only the fields set
    // from the row differ.
    CompanyOptions shown;
    shown.counters = {"1000", "1000", "1000", "1000", "1000"};
    CompanyOptions typed = shown;
    typed.name = name;
    typed.agingDays = {days.at(0), days.at(1), days.at(2)};
    // Columns map to counters by index, in the order noted on the data column.
    for (int i = 0; i < kCounterCount; ++i)
        typed.counters[std::size_t(i)] = counters.at(i);
    // Customer 2005 is on file as "2005A", with the letter of the user who made it.
    const OptionsCheck check = CheckCompanyOptions(typed, shown,
                                                   [](const QString &n) { return n == QLatin1String("2005"); });

    QCOMPARE(check.accepted, accepted);
    QStringList got;
    for (const OptionsMessage &m : check.messages)
        got << m.caption;
    QCOMPARE(got, captions);
    if (!check.messages.isEmpty()) {
        QCOMPARE(check.messages.constLast().tab, tab);
        QCOMPARE(check.messages.constLast().focus, focus);
    }
    // Empty aging days come back in check.options as "0", which is the value the dialog later
    // shows in the refused box.
    if (days.at(0).isEmpty())
        QCOMPARE(check.options.agingDays, (std::array<QString, 3>{"0", "0", "0"}));
}

void TestCompanyOptions::customerNumberInUseIsExact_data()
{
    // Rows test against the four customers appended below. Matching ignores case and surrounding
    // blanks (" 1004b " finds "1004B"), does not drop the user letter ("1005" misses "1005A"), and
    // does not match by prefix ("100").
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("taken");
    QTest::newRow("stored as typed") << "1004" << true;
    QTest::newRow("case and blanks do not matter") << " 1004b " << true;
    QTest::newRow("stored only with its user letter") << "1005" << false;
    QTest::newRow("a longer number only starts so") << "100" << false;
    QTest::newRow("not on file") << "2000" << false;
}

void TestCompanyOptions::customerNumberInUseIsExact()
{
    QFETCH(QString, number);
    QFETCH(bool, taken);
    qvn::db::Table *c = m_module->CustTbl;
    c->open();
    for (const char *no : {"1004", "1004B", "1005A", "1006AB"}) {
        c->append();
        c->fieldByName("CustNo").setAsString(QString::fromLatin1(no));
        c->fieldByName("CustName").setAsString(QStringLiteral("Customer ") + no);
        c->post();
    }
    c->close();
    // The table is handed over closed and must be closed again afterwards, as the next line
    // checks.
    QCOMPARE(CustomerNumberInUse(*c, number), taken);
    QVERIFY(!c->isOpen());
}

// The customers drawn so far are on file as the last number with the user's letter: saving without a change
// must not refuse the company's own last number.
void TestCompanyOptions::savedUnchangedWithCustomersOnFile()
{
    // The newest customer counter, trimmed. The two customers appended next carry it with one and
    // two letters after it.
    const QString last = counterValues("ccounter", "Ncnum").constLast().trimmed();
    qvn::db::Table *c = m_module->CustTbl;
    c->open();
    for (const QString &no : {last + QLatin1Char('A'), last + QStringLiteral("AB")}) {
        c->append();
        c->fieldByName("CustNo").setAsString(no);
        c->fieldByName("CustName").setAsString(QStringLiteral("Customer ") + no);
        c->post();
    }
    c->close();
    DialogScript script;
    int result = -1;
    // The script clicks Save inside the modal dialog and records its modal result right after the
    // click.
    script.onModal<TCompSet>([&](TCompSet *d) {
        d->SaveBtn->click();
        result = d->modalResult();
        return DialogScript::FormResult;
    });
    ShowGlobalOptions();
    QCOMPARE(script.messageTexts(), QStringList{});
    QCOMPARE(result, int(qvn::ui::mrOk));
    // No counter row is appended when nothing changed, so the newest value is still the same.
    QCOMPARE(counterValues("ccounter", "Ncnum").constLast().trimmed(), last);
}

void TestCompanyOptions::saveAppendsOnlyChangedCounters()
{
    // The first save passes the options as both typed and shown, which must not touch VenCount.
    // The second save changes only the vendor counter and some record fields.
    const CompanyOptions shown = ReadCompanyOptions(*m_module, StartFolder);
    const QStringList before = counterValues("VenCount", "nvnum");
    SaveCompanyOptions(*m_module, shown, shown);
    QCOMPARE(counterValues("VenCount", "nvnum"), before);

    CompanyOptions changed = shown;
    changed.counters[std::size_t(Counter::Vendor)] = QStringLiteral(" 500 ");
    changed.name = QStringLiteral("Renamed Co");
    changed.poShipTo[0] = QStringLiteral("  Dock 4  ");
    changed.dateOrder = QStringLiteral("D");
    SaveCompanyOptions(*m_module, changed, shown);
    // Exactly one VenCount row is appended, trimmed to "500", and icounter keeps its single row
    // because the invoice counter did not change.
    QCOMPARE(counterValues("VenCount", "nvnum"), before + QStringList{"500"});
    QCOMPARE(counterValues("icounter", "nxtnum").size(), 1);
    QCOMPARE(globalField("DCName"), QStringLiteral("Renamed Co"));
    // Record texts are stored trimmed.
    QCOMPARE(globalField("TPOSAdd1"), QStringLiteral("Dock 4"));
    QCOMPARE(globalField("DCDispDate"), QStringLiteral("D"));
    // The save reloads the globals from the record.
    QCOMPARE(CompanyName, QStringLiteral("Renamed Co")); // loaded again
    // VarTbl is closed once the save is done.
    QVERIFY(!m_module->VarTbl->isOpen());
    // The next vendor number drawn after saving 500 is 501.
    QCOMPARE(m_module->NxtVenNumbTbl->drawCounter(), QStringLiteral("501"));
}

void TestCompanyOptions::failedSaveWritesNothing()
{
    const CompanyOptions shown = ReadCompanyOptions(*m_module, StartFolder);
    CompanyOptions changed = shown;
    changed.name = QStringLiteral("Never Saved");
    changed.counters[std::size_t(Counter::Invoice)] = QStringLiteral("5000");
    changed.counters[std::size_t(Counter::Vendor)] = QStringLiteral("5000");
    const QStringList invoices = counterValues("icounter", "nxtnum");
    // The vendor insert is made to fail while the name and the invoice counter also changed.
    m_engine->failInsertInto = QStringLiteral("VenCount");
    // A marker value shows whether the failed save reloads the globals.
    CompanyName = QStringLiteral("Before");

    // The DbError reaches the caller, no transaction is left open, and neither the Global record
    // nor icounter shows any change, so all parts of the save are undone together.
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, SaveCompanyOptions(*m_module, changed, shown));
    QVERIFY(!m_module->ThisDB->inTransaction());
    QCOMPARE(globalField("DCName"), QString::fromLatin1(qvn::test::kCompanyName));
    QCOMPARE(counterValues("icounter", "nxtnum"), invoices);
    QCOMPARE(CompanyName, QStringLiteral("Before")); // the globals keep their values
}

void TestCompanyOptions::serverStartMarker()
{
    // Switching the option on copies useropts.qvs byte for byte into lastserv.dat, and switching
    // it off removes lastserv.dat; each call here reports success.
    const QString marker = StartFolder + "/lastserv.dat";
    QFile opts(StartFolder + "/useropts.qvs");
    QVERIFY(opts.open(QIODevice::WriteOnly));
    opts.write("remembered");
    opts.close();

    QVERIFY(ApplyServerStartMarker(StartFolder, true));
    QFile made(marker);
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), QByteArray("remembered"));
    QVERIFY(ApplyServerStartMarker(StartFolder, false));
    QVERIFY(!QFile::exists(marker));
    // Without "useropts.qvs" the choice still holds.
    QVERIFY(opts.remove());
    QVERIFY(ApplyServerStartMarker(StartFolder, true));
    QVERIFY(QFile::exists(marker));
}

void TestCompanyOptions::commandSavesThroughTheDialog()
{
    DialogScript script;
    script.onModal<TCompSet>([](TCompSet *d) {
        // Each QCOMPARE sits in an immediately called void lambda, because QCOMPARE returns
        // without a value on failure and the enclosing lambda must return an int.
        [&] { QCOMPARE(d->CName->text(), QString::fromLatin1(qvn::test::kCompanyName)); }();
        d->CName->setText(QStringLiteral("Dialog Co"));
        // Raises the vendor counter by 100 so the accepted save appends one VenCount row.
        d->NextVendorNo->setText(QString::number(d->NextVendorNo->text().toInt() + 100));
        // The first Save is refused: the dialog stays open with no modal result, switches to the
        // aging tab, and shows the empty box as "0".
        d->CAVal3->clear(); // refused: category 3 at 0
        d->SaveBtn->click();
        [&] {
            QCOMPARE(d->modalResult(), int(qvn::ui::mrNone));
            QCOMPARE(d->PageControl1->currentWidget(), d->AgingSheet);
            QCOMPARE(d->CAVal3->text(), QStringLiteral("0"));
        }();
        d->CAVal3->setText(QStringLiteral("120"));
        d->SaveBtn->click();
        return DialogScript::FormResult;
    });
    // Answers the refusal message box so the script can go on.
    script.autoOk();
    const QStringList vendors = counterValues("VenCount", "nvnum");
    ShowGlobalOptions();

    QCOMPARE(script.messageTexts(),
             QStringList{"The aging days for category 3 must be greater than category 2 by at least 2 days."});
    QCOMPARE(globalField("DCName"), QStringLiteral("Dialog Co"));
    QCOMPARE(globalField("CAG3"), QStringLiteral("120"));
    // Only the second, accepted save appended a vendor row.
    QCOMPARE(counterValues("VenCount", "nvnum").size(), vendors.size() + 1);
    QCOMPARE(CompanyName, QStringLiteral("Dialog Co"));
}

void TestCompanyOptions::failedSaveShowsTheDialogAgainWithTheInput()
{
    // Typing an invoice number makes the save insert into icounter, which is set to fail.
    m_engine->failInsertInto = QStringLiteral("icounter");
    DialogScript script;
    script.onModal<TCompSet>([](TCompSet *d) {
        d->CName->setText(QStringLiteral("Typed Co"));
        d->NextIno->setText(QStringLiteral("99999"));
        d->SaveBtn->click();
        return DialogScript::FormResult;
    });
    QString second;
    // The second showing of the dialog still holds the typed name; cancelling it ends the command.
    script.onModal<TCompSet>([&](TCompSet *d) {
        second = d->CName->text();
        return int(qvn::ui::mrCancel);
    });
    script.autoOk();
    ShowGlobalOptions();

    QCOMPARE(script.messages().size(), 1);
    // The error message names the table that failed.
    QVERIFY(script.messages().at(0).text.contains(QLatin1String("icounter")));
    QCOMPARE(second, QStringLiteral("Typed Co"));
    // The Global record is untouched, so nothing of the failed save is kept.
    QCOMPARE(globalField("DCName"), QString::fromLatin1(qvn::test::kCompanyName));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestCompanyOptions::refusedCheckWritesNoMarker()
{
    DialogScript script;
    script.onModal<TCompSet>([](TCompSet *d) {
        // Ticks server start while category 2 (10) falls below category 1. The refused check must
        // not write the marker, so lastserv.dat never appears.
        d->CBServStart->setChecked(true);
        d->CAVal2->setText(QStringLiteral("10")); // below category 1
        d->SaveBtn->click();
        return int(qvn::ui::mrCancel);
    });
    script.autoOk();
    ShowGlobalOptions();
    QCOMPARE(script.messageTexts(), QStringList{"The aging days for category 2 must be greater than category 1."});
    QVERIFY(!QFile::exists(StartFolder + "/lastserv.dat"));
}

void TestCompanyOptions::typedNumberThatIsNoNumberIsRefused_data()
{
    // Each row gives a box's object name, a text that is no number, and the Global field that must
    // keep its value.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("rate x1") << "TaxCRate"
                             << "x1"
                             << "DCTaxRate";
    QTest::newRow("rate abc") << "TaxCRate"
                              << "abc"
                              << "DCTaxRate";
    // "8,5" is read as 85 by one reader and as no number by another: a person fixes it, not a guess.
    QTest::newRow("rate with a comma") << "TaxCRate"
                                       << "8,5"
                                       << "DCTaxRate";
    QTest::newRow("aging days") << "CAVal2"
                                << "6O"
                                << "CAG2";
}

void TestCompanyOptions::typedNumberThatIsNoNumberIsRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    const QString before = globalField(field);
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TCompSet>([&](TCompSet *d) {
        auto *edit = d->findChild<QLineEdit *>(box);
        edit->setText(typed);
        // The name is also changed, so the dialog would save if the number were accepted.
        d->CName->setText(QStringLiteral("Changed Co"));
        d->SaveBtn->click();
        // Records, right after the click, whether the dialog stayed open, what the box holds,
        // where the focus is, and whether the current tab contains the box.
        seen << (d->modalResult() == qvn::ui::mrNone ? "open" : "closed") << edit->text()
             << (d->focusWidget() == edit ? "focus on the box" : "focus elsewhere")
             << (d->PageControl1->currentWidget()->isAncestorOf(edit) ? "its tab" : "another tab");
        return DialogScript::FormResult;
    });
    ShowGlobalOptions();
    QCOMPARE(seen, (QStringList{"open", typed, "focus on the box", "its tab"}));
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invalid Number"));
    // The message quotes the typed text in double quotes.
    QVERIFY2(script.messages().at(0).text.contains(QLatin1Char('"') + typed + QLatin1Char('"')),
             qPrintable(script.messages().at(0).text));
    QCOMPARE(globalField(field), before);
    QCOMPARE(globalField("DCName"), QString::fromLatin1(qvn::test::kCompanyName));
}

void TestCompanyOptions::terms()
{
    qvn::db::Table &t = *m_module->TermsTbl;
    t.open();
    // SaveTerm returns nothing on success and a message on refusal. Mode 'A' adds a term; mode 'E'
    // edits the current record.
    DeleteCurrentTerm(t); // nothing there: nothing happens
    QVERIFY(!SaveTerm(t, 'A', "  Net 30  "));
    QVERIFY(!SaveTerm(t, 'A', "COD"));
    QCOMPARE(SaveTerm(t, 'A', "   ")->caption, QStringLiteral("Invalid Payment Term"));
    // Duplicates are found without regard to case: "net 30" clashes with the stored "Net 30",
    // which was saved trimmed.
    QCOMPARE(SaveTerm(t, 'A', "net 30")->caption, QStringLiteral("Duplicate Term"));

    // Positions the table on "COD" by its key so the 'E' saves edit that record.
    t.setKey();
    t.fieldByName("term").setAsString("COD");
    QVERIFY(t.gotoKey());
    QCOMPARE(SaveTerm(t, 'E', "COD")->caption, QStringLiteral("Duplicate Term")); // unchanged counts as a duplicate
    QVERIFY(!SaveTerm(t, 'E', "Cash on delivery"));
    t.close();
    // The list comes back alphabetic, with "COD" renamed.
    QCOMPARE(LoadTermsListFrom(&t), (QStringList{"Cash on delivery", "Net 30"}));

    t.open();
    t.first();
    // The first row is "Cash on delivery", and that is the one deleted.
    DeleteCurrentTerm(t);
    t.close();
    QCOMPARE(LoadTermsListFrom(&t), QStringList{"Net 30"});
}

void TestCompanyOptions::termEditorAndSelection()
{
    DialogScript script;
    script.onModal<TTermEdit>([](TTermEdit *d) {
        // Adding "Net 60" and confirming disables Edit1 and clears Prompt. A second Add confirmed
        // with nothing typed gives one message.
        d->AddBtn->click();
        d->Edit1->setText(QStringLiteral("Net 60"));
        d->OkBtn->click();
        [&] {
            QVERIFY(!d->Edit1->isEnabled());
            QVERIFY(d->Prompt->text().isEmpty());
        }();
        d->AddBtn->click();
        d->OkBtn->click(); // nothing typed
        d->CloseBtn->click();
        return DialogScript::FormResult;
    });
    script.autoOk();
    m_dialog->TermsSetupBtnClick();
    QCOMPARE(script.messageTexts(), QStringList{"You do not have any text entered."});
    // The terms editor leaves the terms table closed.
    QVERIFY(!m_module->TermsTbl->isOpen());

    // Terms reach the selection only through its refresh (or the next login).
    QCOMPARE(SelTerms->TermsLB->count(), 0);
    // Refresh reloads the list and row 0 is picked. "Net 60" is the only term, so it fills DFTerms
    // on OK.
    script.onModal<TSelTerms>([](TSelTerms *d) {
        d->RefreshBtn->click();
        d->TermsLB->setCurrentRow(0);
        return int(qvn::ui::mrOk);
    });
    m_dialog->TermsBtnClick();
    QCOMPARE(m_dialog->DFTerms->text(), QStringLiteral("Net 60"));
    QCOMPARE(script.messageTexts().constLast(), QStringLiteral("The payment terms have been refreshed."));

    // A cancelled selection keeps what was there.
    script.onModal<TSelTerms>([](TSelTerms *) { return int(qvn::ui::mrCancel); });
    // A cancelled selection must leave this text alone.
    m_dialog->DFTerms->setText(QStringLiteral("COD"));
    m_dialog->TermsBtnClick();
    QCOMPARE(m_dialog->DFTerms->text(), QStringLiteral("COD"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

QTEST_MAIN(TestCompanyOptions)
#include "tst_companyoptions.moc"

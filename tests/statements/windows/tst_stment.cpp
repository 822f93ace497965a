// The statement window (the box reloads the statement and is unticked on close; no activity stops the command) and
// the batch statement run in print mode with scripted dialogs (pauses, a bypassed customer, Cancel at a pause
// writes no date, a completed run does, and either names the file the statements printed so far went to).

#include "invoicing/documents/DocumentTest.h"
#include "support/Tools.h"

#include "documents/InvBatch.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/MyMsgBx.h"
#include "statements/Statement.h"
#include "statements/windows/SelStmnt.h"
#include "statements/windows/StatementBatch.h"
#include "statements/windows/Stment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

class TestStment : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxReloadsAndIsUntickedOnClose();
    void noActivity();
    void everyColumnShowsWhole();
    void selectionStartsWithAllBalancesAndUnpaidOnly();
    void batchPausesAndDate_data();
    void batchPausesAndDate();
    void batchToOneFile();

private:
    qvn::db::Database &db() { return m_company->db(); }
    void goToCustomer(const QString &no);
    QString lastRun();
    QString pdf() const { return m_dir.filePath(QStringLiteral("statements.pdf")); }
    std::unique_ptr<ManagerTestCompany> m_company;
    QTemporaryDir m_dir;
};

// C1 has one open invoice and one paid invoice; C2 has none, which noActivity relies on.
void TestStment::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    FormSettings.statementCaption = QStringLiteral("STATEMENT");
    addRecord(db(), QStringLiteral("Customer"), {{"CustNo", "C1"}, {"CustName", "Ann Able"}});
    addRecord(db(), QStringLiteral("Customer"), {{"CustNo", "C2"}, {"CustName", "Bob Baker"}});
    addDocument(db(), "A1", "I", "C1", {{"IvTot", "10.00"}, {"IvBalDue", "10.00"}});
    addDocument(db(), "A2", "I", "C1", {{"IvTot", "10.00"}, {"IvPaid", "10.00"}, {"IvPdDate", "2024/03/08"}});
    // Opened here because goToCustomer searches this table.
    DataModule1->CustTbl->open();
    StmtUnpaidOnly = false;
    Stment = new TStment;
    SelStmnt = new TSelStmnt;
    BatchStWin = new TBatchStWin;
    InvBatch = new TInvBatch;
    MyMsgBx = new TMyMsgBx;
    // The shared printer writes PDF into the temporary folder. The file is removed first because
    // m_dir lives as long as the test object, so a previous test's output would otherwise remain.
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    QFile::remove(pdf());
    SharedPrinter()->setOutputFileName(pdf());
}

void TestStment::cleanup()
{
    // The printer goes before the forms and the company.
    DestroySharedPrinter();
    for (QWidget *w : std::initializer_list<QWidget *>{Stment, SelStmnt, BatchStWin, InvBatch, MyMsgBx})
        delete w;
    Stment = nullptr;
    SelStmnt = nullptr;
    BatchStWin = nullptr;
    InvBatch = nullptr;
    MyMsgBx = nullptr;
    m_company.reset();
}

// A QVERIFY failure here only returns from this helper, so the calling test carries on unless it
// checks for itself.
void TestStment::goToCustomer(const QString &no)
{
    qvn::db::Table &t = *DataModule1->CustTbl;
    t.setIndexName(QStringLiteral("custno"));
    t.setKey();
    t.fieldByName(QStringLiteral("CustNo")).setAsString(no);
    QVERIFY(t.gotoKey());
}

QString TestStment::lastRun()
{
    qvn::db::Table g(&db(), QStringLiteral("Global"));
    g.open();
    g.first();
    return g.fieldByName(QStringLiteral("TcLstBchStmnt")).asString().trimmed();
}

void TestStment::boxReloadsAndIsUntickedOnClose()
{
    goToCustomer("C1");
    DialogScript script;
    int shownAll = 0, shownUnpaid = 0;
    script.onModal<TStment>([&](TStment *w) {
        // Three rows with every document shown; ticking the box drops the paid A2, leaving the
        // open invoice and the totals.
        shownAll = w->S1Grid->rowCount();
        w->CheckBox1->setChecked(true);
        shownUnpaid = w->S1Grid->rowCount();
        return int(qvn::ui::mrCancel);
    });
    ViewCustomerStatement();
    QCOMPARE(shownAll, 3); // two documents and the totals
    QCOMPARE(shownUnpaid, 2);
    // After the window closes, the box and StmtUnpaidOnly are both cleared, and StmtSheet holds
    // both documents again.
    QVERIFY(!Stment->CheckBox1->isChecked());
    QVERIFY(!StmtUnpaidOnly);
    QCOMPARE(StmtSheet.documentCount(), qsizetype(2));
}

void TestStment::noActivity()
{
    goToCustomer("C2");
    DialogScript script;
    script.autoOk();
    ViewCustomerStatement();
    // C2 has no documents, so the command stops at this one message and no form is shown.
    QCOMPARE(script.messages().size(), qsizetype(1));
    QCOMPARE(script.messages().first().text, QStringLiteral("There is no activity for this customer."));
    QCOMPARE(script.messages().first().caption, QStringLiteral("Customer: Bob Baker"));
    QCOMPARE(script.forms().size(), qsizetype(0));
}

void TestStment::everyColumnShowsWhole()
{
    // A long amount and a long note test whether the columns widen to fit.
    addDocument(
        db(), "A3", "I", "C1",
        {{"IvTot", "123,456.78"}, {"IvBalDue", "123,456.78"}, {"IvStmtNote", "Spring order, north yard gate 4"}});
    goToCustomer("C1");
    DialogScript script;
    int scroll = -1, columns = 0, shown = 0;
    script.onModal<TStment>([&](TStment *w) {
        // Lets the grid lay itself out before its widths are read.
        QApplication::processEvents();
        scroll = w->S1Grid->horizontalScrollBar()->maximum();
        for (int c = 0; c < w->S1Grid->columnCount(); ++c)
            columns += w->S1Grid->columnWidth(c);
        shown = w->S1Grid->viewport()->width();
        return int(qvn::ui::mrCancel);
    });
    ViewCustomerStatement();
    // No horizontal scroll range, and a viewport at least as wide as the sum of the column widths.
    QVERIFY2(scroll == 0 && shown >= columns, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(columns)));
}

void TestStment::selectionStartsWithAllBalancesAndUnpaidOnly()
{
    const TSelStmnt d;
    // These defaults are the selection the batch run starts from when the script just answers OK.
    QVERIFY(d.RBAll->isChecked());
    QVERIFY(d.RBActUnPd->isChecked());
}

void TestStment::batchPausesAndDate_data()
{
    QTest::addColumn<int>("cancelAt"); // the pause answered Cancel; 0 for none
    QTest::addColumn<int>("pauses");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("status"); // %1: the file printed to
    // Worked count for the rows: C1 to C7 and C9 have a balance, 8 in all. C4 (e-mail) and C9 (not
    // on file) are bypassed, leaving 6 printed.
    QTest::newRow("completed") << 0 << 2 << true << "Batch Print complete. 6 statements sent to the file \"%1\".";
    // Five printed before the pause (the fourth customer bypassed) stay in the file, and the status says where.
    QTest::newRow("cancelled at the second pause") << 2 << 2 << false << "Batch job canceled. 5 statements sent to the file \"%1\".";
}

void TestStment::batchPausesAndDate()
{
    QFETCH(int, cancelAt);
    QFETCH(int, pauses);
    QFETCH(bool, dated);
    // Seven customers with an open item; the fourth has an e-mail address and is bypassed.
    for (int k = 3; k <= 7; ++k)
        addRecord(db(), QStringLiteral("Customer"),
                  {{"CustNo", QStringLiteral("C%1").arg(k)},
                   {"CustName", QStringLiteral("Customer %1").arg(k)},
                   {"CEmailAdd", k == 4 ? "c4@example.com" : ""}});
    for (int k = 2; k <= 7; ++k)
        addDocument(db(), QStringLiteral("B%1").arg(k), "I", QStringLiteral("C%1").arg(k),
                    {{"IvTot", "5.00"}, {"IvBalDue", "5.00"}});
    // The document's customer C9 is missing from the customer table.
    addDocument(db(), "ZZ", "I", "C9", {{"IvTot", "5.00"}, {"IvBalDue", "5.00"}}); // not on file: bypassed
    DialogScript script;
    script.onModal<TSelStmnt>([](TSelStmnt *) { return int(qvn::ui::mrOk); });
    script.onModal<TInvBatch>([](TInvBatch *) { return int(qvn::ui::mrOk); });
    script.onModal<TBatchStWin>([](TBatchStWin *w) {
        // Sets 3 in EMBNum and ticks CheckBox1, then OK; the first pause then reads 3 processed
        // and 8 - 3 = 5 remaining.
        w->EMBNum->setText(QStringLiteral("3"));
        w->CheckBox1->setChecked(true);
        w->OKButtonClick();
        return int(w->modalResult());
    });
    // Queues one answer per pause, in order, with Cancel at cancelAt; autoOk answers everything
    // after them.
    for (int p = 1; p <= pauses; ++p)
        script.answer(p == cancelAt ? qvn::ui::mrCancel : qvn::ui::mrOk);
    script.autoOk();
    const StatementBatchResult result = RunStatementBatch(nullptr);
    QStringList pauseTexts;
    for (const auto &m : script.messages())
        if (m.caption == QLatin1String("Batch Job Pause..."))
            pauseTexts << m.text;
    // Only messages with the pause caption are counted; the summary and others are skipped.
    QCOMPARE(pauseTexts.size(), qsizetype(pauses));
    QCOMPARE(pauseTexts.first(), QStringLiteral("3 statements processed during this cycle. There are 5 statements "
                                                "remaining. Do you want to continue?"));
    QCOMPARE(!lastRun().isEmpty(), dated);
    QFETCH(QString, status);
    // The status names the printer's output file in both rows, whether the run completed or was
    // cancelled.
    QCOMPARE(result.status, status.arg(pdf()));
    if (dated) {
        QCOMPARE(lastRun(), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
        QCOMPARE(script.messages().last().text, QStringLiteral("Print Statements Complete. 2 statements were "
                                                               "bypassed. 6 statements were printed."));
    }
    QVERIFY(!StmtBatchMode);
    // Answering the selection with its defaults leaves unpaid-only detail on after the run.
    QVERIFY(StmtUnpaidOnly); // the run's detail choice stays for the next statement
}

// Three statements printed to a file: the file holds all three, in the run's order.
void TestStment::batchToOneFile()
{
    // The order check reads the PDF through pdftotext, so the test is skipped where the tool is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    addRecord(db(), QStringLiteral("Customer"), {{"CustNo", "C3"}, {"CustName", "Cy Cole"}});
    addDocument(db(), "B2", "I", "C2", {{"IvTot", "5.00"}, {"IvBalDue", "5.00"}});
    addDocument(db(), "B3", "I", "C3", {{"IvTot", "7.00"}, {"IvBalDue", "7.00"}});
    DialogScript script;
    script.onModal<TSelStmnt>([](TSelStmnt *) { return int(qvn::ui::mrOk); });
    script.onModal<TInvBatch>([](TInvBatch *) { return int(qvn::ui::mrOk); });
    script.onModal<TBatchStWin>([](TBatchStWin *w) {
        // OK with the dialog's defaults; no pause answers are queued.
        w->OKButtonClick();
        return int(w->modalResult());
    });
    script.autoOk();
    const StatementBatchResult result = RunStatementBatch(nullptr);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(result.status, QStringLiteral("Batch Print complete. 3 statements sent to the file \"%1\".").arg(pdf()));
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf(), QStringLiteral("-")});
    const qsizetype ann = text.indexOf(QStringLiteral("Ann Able"));
    const qsizetype bob = text.indexOf(QStringLiteral("Bob Baker"));
    const qsizetype cy = text.indexOf(QStringLiteral("Cy Cole"));
    // Each name must appear, and in customer number order C1, C2, C3.
    QVERIFY2(ann >= 0 && ann < bob && bob < cy, qPrintable(text));
}

QTEST_MAIN(TestStment)
#include "tst_stment.moc"

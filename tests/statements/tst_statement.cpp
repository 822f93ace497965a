// The loading of a customer's statement over a small company: what is listed and aged in each mode, the totals,
// the type captions, the date order, the label queue; and the open-item scan and the customer choice of the
// batch run.

#include "invoicing/documents/DocumentTest.h"

#include "platform/core/Conversion.h"
#include "shell/common/LabelQueue.h"
#include "statements/Statement.h"

#include <QtTest>

using namespace qvn::test;

namespace {

QString sortDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}
QString ivDate(const QDate &d)
{
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

QStringList column(const StatementSheet &s, int c)
{
    QStringList out;
    for (qsizetype k = 0; k < s.documentCount(); ++k)
        out << s.document(k)[std::size_t(c)];
    return out;
}

} // namespace

// Each slot gets a fresh company from init() and loses it in cleanup(), so documents added by one
// test never reach another.
class TestStatement : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loading_data();
    void loading();
    void captionsForBlankNotes();
    void dateOrderWhateverTheIndex();
    void labelQueueOnlyInBatch_data();
    void labelQueueOnlyInBatch();
    void badAgingLimitStops();
    void scanOpenItems();
    void chooseCustomers_data();
    void chooseCustomers();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // Adds a document for customer C1 dated daysOld days before m_today, with the given total,
    // paid and balance-due strings; a negative daysOld dates it in the future.
    void add(const QString &num, const QString &tran, int daysOld, const QString &tot, const QString &paid,
             const QString &due, FieldValues more = {});
    void goToCustomer(const QString &no);
    std::unique_ptr<ManagerTestCompany> m_company;
    QDate m_today;
};

// C1 carries the notes, notes flag, sort key and type that the loading and label tests expect
// back, while C2 exists so that its documents can prove a statement lists one customer only.
void TestStatement::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    // Every document date is taken relative to this one captured day, so the age buckets do not
    // depend on when the suite runs.
    m_today = QDate::currentDate();
    addRecord(db(), QStringLiteral("Customer"),
              {{"CustNo", "C1"},
               {"CustName", "Ann Able"},
               {"CustAdd1", "1 Elm"},
               {"CNotes", "Pays late"},
               {"CE2", "Y"},
               {"MLSC", "SORT"},
               {"CType", "Retail"}});
    addRecord(db(), QStringLiteral("Customer"), {{"CustNo", "C2"}, {"CustName", "Bob Baker"}});
    DataModule1->CustTbl->open();
    // These are globals that outlive a test, so each slot starts in view mode with every document
    // listed.
    StmtUnpaidOnly = false;
    StmtBatchMode = false;
}

void TestStatement::cleanup()
{
    m_company.reset();
}

void TestStatement::add(const QString &num, const QString &tran, int daysOld, const QString &tot, const QString &paid,
                        const QString &due, FieldValues more)
{
    // The sheet is expected to show IvDate's month-first form but order by IvSortDt's year-first
    // form, so both are written from the same day.
    const QDate d = m_today.addDays(-daysOld);
    more.append({"IvDate", ivDate(d)});
    more.append({"IvSortDt", sortDate(d)});
    more.append({"IvTot", tot});
    more.append({"IvPaid", paid});
    more.append({"IvBalDue", due});
    // Fields in more are passed ahead of the appended date and amount fields, so a caller's
    // IvCustNo, as for O1, goes in with them.
    addDocument(db(), num, tran, QStringLiteral("C1"), more);
}

// Positions the open customer table on the given number through the custno index, as LoadStatement
// reads the current customer; a failed gotoKey records a failure but, QVERIFY being inside a
// helper, returns only from this function.
void TestStatement::goToCustomer(const QString &no)
{
    qvn::db::Table &t = *DataModule1->CustTbl;
    t.setIndexName(QStringLiteral("custno"));
    t.setKey();
    t.fieldByName(QStringLiteral("CustNo")).setAsString(no);
    QVERIFY(t.gotoKey());
}

void TestStatement::loading_data()
{
    QTest::addColumn<bool>("unpaidOnly");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("paidCells");
    QTest::addColumn<QStringList>("totals");
    // In the all row the totals add every listed row: 60+100+50+200+100+80 = 590 charged, paid
    // cells 10+50 = 60, balances 20+100+200+100+80 = 500; aging puts A30 and F1 in bucket 1
    // (100+80 = 180), A31 in bucket 2, and R1 with Z1 in bucket 4 (100+20 = 120).
    QTest::addColumn<QStringList>("aging");

    // Q1: a quote with a balance, never shown nor aged. A30 is exactly D1 days old (bucket 1), A31 one more
    // (bucket 2), F1 dated next week (bucket 1), R1 a repeat master with a balance, P1 paid, Z1 partly paid
    // with an IvPaid that disagrees with what the row shows.
    QTest::newRow("all") << false << QStringList{"Z1", "R1", "P1", "A31", "A30", "F1"} << QStringList{"10.00", "0.00", "50.00", "0.00", "0.00", "0.00"} << QStringList{"*** Account Totals:", "590.00", "60.00", "500.00"} << QStringList{"180.00", "200.00", "0.00", "120.00"};
    // R1 and P1 drop out, and Z1's paid cell becomes its total less its balance, 60-20 = 40,
    // rather than IvPaid's 10; totals become 440, 40 and 400, while the aging is unchanged, so
    // R1's balance still ages though it is not listed.
    QTest::newRow("unpaid only") << true << QStringList{"Z1", "A31", "A30", "F1"} << QStringList{"40.00", "0.00", "0.00", "0.00"} << QStringList{"*** Account Totals:", "440.00", "40.00", "400.00"} << QStringList{"180.00", "200.00", "0.00", "120.00"};
}

void TestStatement::loading()
{
    QFETCH(bool, unpaidOnly);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, paidCells);
    QFETCH(QStringList, totals);
    QFETCH(QStringList, aging);

    add("Q1", "Q", 5, "999.00", "0.00", "999.00");
    add("A30", "I", 30, "100.00", "0.00", "100.00");
    add("A31", "I", 31, "200.00", "0.00", "200.00");
    add("F1", "I", -7, "80.00", "0.00", "80.00");
    add("R1", "R", 100, "100.00", "0.00", "100.00");
    add("P1", "I", 40, "50.00", "50.00", "0.00");
    add("Z1", "Z", 120, "60.00", "10.00", "20.00");
    // O1 belongs to C2 and must appear in neither row, nor in the totals or aging.
    add("O1", "I", 5, "70.00", "0.00", "70.00", {{"IvCustNo", "C2"}});
    goToCustomer("C1");
    StmtUnpaidOnly = unpaidOnly;
    LoadStatement();

    // Column 1 holds the invoice numbers, oldest first; column 4 holds the paid cells.
    QCOMPARE(column(StmtSheet, 1), numbers);
    QCOMPARE(column(StmtSheet, 4), paidCells);
    const StatementRow &t = StmtSheet.totals();
    QCOMPARE((QStringList{t[2], t[3], t[4], t[5]}), totals);
    QCOMPARE((QStringList{StmtAging1, StmtAging2, StmtAging3, StmtAging4}), aging);
    QCOMPARE(StmtSheet.grid.first()[0], QStringLiteral("Year/Mo/Dy"));
    // The count in the status line is the number of listed documents, not counting the header and
    // totals rows.
    QCOMPARE(StmtSheet.status, QStringLiteral("There are %1 records selected.").arg(numbers.size()));
    QCOMPARE(StmtSheet.labels[0], QStringLiteral("Ann Able"));
    QCOMPARE(StmtSheet.custNo, QStringLiteral("C1"));
    // The notes and their flag come from C1's CNotes and CE2.
    QCOMPARE(StmtCustNotes, QStringLiteral("Pays late"));
    QCOMPARE(StmtNotesFlag, QStringLiteral("Y"));
}

void TestStatement::captionsForBlankNotes()
{
    const QStringList types = {"I", "X", "Z", "D", "T", "G", "R", "K"};
    for (int i = 0; i < types.size(); ++i)
        add(QStringLiteral("N%1").arg(i), types.at(i), 10 - i, "1.00", "0.00", "1.00");
    // S1 is the newest and so comes last; its own note replaces the caption and is shown with its
    // surrounding spaces trimmed.
    add("S1", "I", 1, "1.00", "0.00", "1.00", {{"IvStmtNote", "  Spring order  "}});
    goToCustomer("C1");
    LoadStatement();
    QCOMPARE(column(StmtSheet, 2),
             (QStringList{"Invoice", "Partial Payment Made", "Partial Payment Invoice", "Deposit on Account",
                          "Deposit Offset Applied", "Repeat Billing", "Repeat Master", "", "Spring order"}));
}

void TestStatement::dateOrderWhateverTheIndex()
{
    // Written newest first, so the index returns them against date order.
    add("B2", "I", 1, "1.00", "0.00", "1.00");
    add("B1", "I", 3, "1.00", "0.00", "1.00");
    add("A9", "I", 3, "1.00", "0.00", "1.00");
    add("C0", "I", 9, "1.00", "0.00", "1.00");
    goToCustomer("C1");
    LoadStatement();
    // B1 and A9 share a date, and the test expects A9 ahead of B1 on that day.
    QCOMPARE(column(StmtSheet, 1), (QStringList{"C0", "A9", "B1", "B2"}));
}

void TestStatement::labelQueueOnlyInBatch_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("queued");
    QTest::newRow("batch, flag Y") << true << "Y" << 1;
    QTest::newRow("batch, flag N") << true << "N" << 0;
    QTest::newRow("view, flag Y") << false << "Y" << 0;
}

void TestStatement::labelQueueOnlyInBatch()
{
    QFETCH(bool, batch);
    QFETCH(QString, flag);
    QFETCH(int, queued);
    // The queue lives on this stack frame, so LabelList and StmtBatchMode are reset before any
    // QCOMPARE can return early and leave the global pointing at a destroyed queue.
    TLabelQueue queue;
    LabelList = &queue;
    FormSettings.batchPrintToLabelQueue = flag;
    StmtBatchMode = batch;
    goToCustomer("C1");
    LoadStatement();
    // Loading twice checks that each load queues its own row, hence the expected 2 * queued.
    LoadStatement();
    StmtBatchMode = false;
    LabelList = nullptr;
    QCOMPARE(queue.rows().size(), qsizetype(2 * queued));
    if (queued)
        QCOMPARE(queue.rows().first(), (LabelRow{"C1", "Ann Able", "SORT", "Retail", "C"}));
}

void TestStatement::badAgingLimitStops()
{
    // AgingDays2 holds text that does not convert to a number, and LoadStatement is expected to
    // throw ConversionError.
    AgingDays2 = QStringLiteral("6O");
    goToCustomer("C1");
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, LoadStatement());
}

void TestStatement::scanOpenItems()
{
    add("A1", "I", 5, "10.00", "0.00", "10.00");
    add("A2", "I", 45, "10.00", "0.00", "10.00");
    add("Q1", "Q", 5, "10.00", "0.00", "10.00");
    add("R1", "R", 5, "10.00", "0.00", "10.00");
    add("P1", "I", 5, "10.00", "10.00", "0.00", {{"IvPdDate", "2024/01/01"}});
    // A deposit not yet used up is open whatever its paid date; one used up is not.
    add("D1", "D", 100, "-25.00", "0.00", "-25.00", {{"IvPdDate", "2024/01/01"}, {"IvCustNo", "C2"}});
    add("D2", "D", 100, "-25.00", "0.00", "0.00", {{"IvPdDate", "2024/01/01"}, {"IvPostFlg", "P"}});
    // Both walks meet a deposit without a paid date; it counts once.
    add("D3", "D", 70, "-5.00", "0.00", "-5.00", {{"IvCustNo", "C3"}});
    // With limits of 30, 60 and 90 days, an age of 5 is expected to give category 1, 45 category
    // 2, 70 category 3 and 100 category 4; the quote, the repeat master, the paid invoice and the
    // used-up deposit are expected to yield no item.
    const QList<OpenItem> items = ScanStatementOpenItems(db(), {30, 60, 90}, m_today);
    QStringList lines;
    for (const OpenItem &i : items)
        lines << i.custNo + QLatin1Char(' ') + i.category + QLatin1Char(' ') + i.balance;
    // Each item is expected once, grouped by customer in number order, with its balance string as
    // stored.
    QCOMPARE(lines, (QStringList{"C1 1 10.00", "C1 2 10.00", "C2 4 -25.00", "C3 3 -5.00"}));
}

void TestStatement::chooseCustomers_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("all") << 1 << QStringList{"A", "B", "C"};
    // B's oldest item is in category 2 though its first-sorted one is in category 1; C has only category 1.
    QTest::newRow("over 30") << 2 << QStringList{"A", "B"};
    QTest::newRow("over 90") << 4 << QStringList{"A"};
}

void TestStatement::chooseCustomers()
{
    QFETCH(int, minimum);
    QFETCH(QStringList, chosen);
    // A customer is expected to be chosen when any of its items reaches the minimum category, and
    // to be named once, in the order of first appearance.
    const QList<OpenItem> items = {{"A", "4", "1.00"}, {"B", "1", "1.00"}, {"B", "2", "1.00"}, {"C", "1", "1.00"}};
    QCOMPARE(ChooseStatementCustomers(items, minimum), chosen);
}

QTEST_MAIN(TestStatement)
#include "tst_statement.moc"

// The payment posting: each kind of open item paid whole or partly and what rows it leaves, deposits on account
// (two at once, a number already held drawn again), the note and the date orders, another customer's document of
// the same number left alone, an item gone or changed since it was listed, a failure in the middle, and an item
// paid meanwhile by a second workstation on a real qvnserver: every refusal leaves nothing written.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/ScriptedLogin.h"

#include "invoicing/PaymentPosting.h"
#include "invoicing/Payments.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"

#include <QtTest>

using namespace qvn::test;
using qvn::Decimal;
using qvn::db::DbError;

namespace {

const PostingContext kContext{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)};

// Dereferences the parse result unchecked, so only parseable amounts are passed in.
Decimal amount(const QString &text)
{
    return *Decimal::parse(text);
}

// An unposted Invs row for one document with the given total, paid amount and balance due. Only a
// deposit (kind D) gets a paid date.
void addDocument(qvn::db::Database &db, const QString &number, const QString &tran, const QString &total,
                 const QString &paid, const QString &balance, const QString &cust = QStringLiteral("C1"))
{
    addRecord(db, QStringLiteral("Invs"),
              FieldValues{{"IvNum", number},
                          {"IvTran", tran},
                          {"IvCustNo", cust},
                          {"IvSName", "SHORT"},
                          {"IvDate", "03/01/2024"},
                          {"IvMM", "03"},
                          {"IvDD", "01"},
                          {"IvYY", "2024"},
                          {"IvSortDt", "2024/03/01"},
                          {"IvTot", total},
                          {"IvPaid", paid},
                          {"IvBalDue", balance},
                          {"IvNotes", ""},
                          {"IvPostFlg", " "},
                          {"IvPdDate", tran == "D" ? "2024/02/01" : " "}});
}

// A payment line paying `paid` toward document `number`. `listed` is the balance the payment
// screen showed, which the posting compares with the file.
PaymentItem line(const QString &number, const QString &paid, bool partial, const QString &listed)
{
    PaymentItem item;
    item.number = number;
    item.date = QStringLiteral("03/01/24");
    item.amount = amount(paid);
    item.partial = partial;
    item.listedBalance = amount(listed);
    return item;
}

// The payment is dated 03/20/2024, for customer C1 with short name SHORT, with "Check 1001" as the
// default note.
PaymentPosting posting(const QList<PaymentItem> &lines, const QString &note = QStringLiteral("Check 1001"))
{
    return {lines, QStringLiteral("03/20/2024"), note, QStringLiteral("C1"), QStringLiteral("SHORT")};
}

// Each row of `Invs` as "number tran type compnum paid balance postflg pddate".
QStringList rows(qvn::db::Database &db)
{
    QStringList out;
    qvn::db::Table t(&db, QStringLiteral("Invs"));
    // Rows are read in the order of index 0, so the expected lists below follow that order.
    t.setIndexNumber(0);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        QStringList f;
        for (const char *name :
             {"IvNum", "IvTran", "IvType", "IvCompNum", "IvPaid", "IvBalDue", "IvPostFlg", "IvPdDate"})
            f << t.fieldByName(QString::fromLatin1(name)).asString().trimmed();
        // Trimmed fields joined by '|', so a blank field shows as nothing between two bars.
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestPaymentPosting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void effectByKind_data();
    void effectByKind();
    void rowFieldsOfAPartialPayment();
    void depositsOnAccount();
    void dayFirstDateAndBlankNote();
    void paymentDateAsShown_data();
    void paymentDateAsShown();
    void anotherCustomersDocumentIsLeftAlone();
    void itemsNoLongerAsListedAreRefused_data();
    void itemsNoLongerAsListedAreRefused();
    void linesOfOneDocumentInAnyOrder();
    void failureInTheMiddleLeavesNothing();
    void itemPaidMeanwhileOnAnotherWorkstation();

private:
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<FailingInsertEngine> m_engine;
    std::unique_ptr<qvn::db::Database> m_db;
};

void TestPaymentPosting::init()
{
    m_data = std::make_unique<DataFolder>();
    // The engine can be told to fail inserts into one named table; failureInTheMiddleLeavesNothing
    // relies on this.
    m_engine = std::make_unique<FailingInsertEngine>(m_data->path());
    m_db = std::make_unique<qvn::db::Database>(m_engine.get());
    m_db->open();
    // Month-first date order is the default each test starts from; some tests change it.
    DateOrder = QStringLiteral("M");
}

void TestPaymentPosting::cleanup()
{
    m_db.reset();
    m_engine.reset();
    m_data.reset();
    // Puts the short date format back to month first for the tests that follow.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TestPaymentPosting::effectByKind_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("pays");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QStringList>("after");
    // A whole payment of an unpaid invoice changes the row in place: paid equals the total, the
    // balance becomes 0.00, it is flagged P and dated 03/20/2024. No row is added.
    QTest::newRow("unpaid invoice, whole") << "I" << "A1" << "100.00" << "0.00" << "100.00" << "100.00" << false << QStringList{"A1|I||2|100.00|0.00|P|2024/03/20"};
    QTest::newRow("generated invoice, whole") << "G" << "A12G5" << "100.00" << "0.00" << "100.00" << "100.00" << false << QStringList{"A12G5|G||2|100.00|0.00|P|2024/03/20"};
    QTest::newRow("credit invoice, whole") << "I" << "A2" << "-50.00" << "0.00" << "-50.00" << "-50.00" << false << QStringList{"A2|I||2|-50.00|0.00|P|2024/03/20"};
    // With 30.00 already paid, paying the 70.00 left turns A3 into a Z row that keeps its 30.00
    // and 03/01 date. An X row carries the 70.00 at the payment date.
    QTest::newRow("invoice with a paid amount, whole") << "I" << "A3" << "100.00" << "30.00" << "70.00" << "70.00" << false << QStringList{"A3|Z||3|30.00|0.00|P|2024/03/01", "A3|X||4|70.00|0.00|P|2024/03/20"};
    QTest::newRow("partly paid invoice, flagged P, whole") << "Z" << "A4" << "100.00" << "0.00" << "60.00" << "60.00" << true << QStringList{"A4|Z|Z||0.00|0.00|P|2024/03/20", "A4|X|I|1|60.00|0.00|P|2024/03/20"};
    // Paying 40.00 of 100.00 turns A5 into an unflagged Z row with 60.00 still due. An X row
    // records the 40.00 as paid and posted.
    QTest::newRow("partial payment") << "I" << "A5" << "100.00" << "0.00" << "100.00" << "40.00" << true << QStringList{"A5|Z|Z||0.00|60.00||", "A5|X|I|1|40.00|0.00|P|2024/03/20"};
    // The same at a cent's scale: 0.05 − 0.01 leaves 0.04 due on the Z row.
    QTest::newRow("partial payment of a cent") << "I" << "A6" << "0.05" << "0.00" << "0.05" << "0.01" << true << QStringList{"A6|Z|Z||0.00|0.04||", "A6|X|I|1|0.01|0.00|P|2024/03/20"};
    // A whole open deposit keeps its D row with 100.00 paid, and a T row applies the −100.00.
    QTest::newRow("open deposit, whole") << "D" << "DP12" << "0.00" << "100.00" << "-100.00" << "-100.00" << false << QStringList{"DP12|D||3|100.00|0.00|P|2024/03/20", "DP12|T||4|-100.00|0.00|P|2024/03/20"};
}

void TestPaymentPosting::effectByKind()
{
    QFETCH(QString, tran);
    QFETCH(QString, number);
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, pays);
    QFETCH(bool, partial);
    addDocument(*m_db, number, tran, total, paid, balance);
    PostPayment(*m_db, posting({line(number, pays, partial, balance)}), kContext);
    QTEST(rows(*m_db), "after");
}

void TestPaymentPosting::rowFieldsOfAPartialPayment()
{
    addDocument(*m_db, "A5", "I", "100.00", "0.00", "100.00");
    // Paying 40.00 of 100.00 appends an X row; t.last() below reads that row.
    PostPayment(*m_db, posting({line("A5", "40.00", true, "100.00")}), kContext);
    const QStringList fields{"IvDate",  "IvSortDt",   "IvMM",   "IvDD",    "IvYY",     "IvCustNo", "IvSName",
                             "IvNotes", "IvStmtNote", "IvSKey", "iulogin", "iagedays", "IvNet",    "IvTot"};
    qvn::db::Table t(m_db.get(), QStringLiteral("Invs"));
    t.open();
    t.last();
    QStringList x;
    for (const QString &f : fields)
        x << t.fieldByName(f).asString();
    QCOMPARE(x, (QStringList{"03/20/2024", "2024/03/20", "03", "20", "2024", "C1", "SHORT", "Check 1001", "Check 1001",
                             "Partial", "ADMIN", "0", "0.00", "0.00"}));
    // The invoice's own blank notes say what happened to it.
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A5", {"IvNotes", "IvStmtNote"}),
             (QStringList{"Partial payment.", "Partial payment."}));
}

void TestPaymentPosting::depositsOnAccount()
{
    // Ninety rows hold the numbers DP911 to DP9190, so the next deposit's number begins DP91 and must be one of
    // the eight left free.
    for (int i = 1; i <= 90; ++i)
        addRecord(*m_db, QStringLiteral("Invs"),
                  FieldValues{{"IvNum", QStringLiteral("DP91%1").arg(i)}, {"IvTran", "T"}, {"IvCustNo", "C9"}});
    // Two deposits in one posting, each listed at 0. The first amount's thousands separator still
    // parses to 1250.00.
    PostPayment(*m_db, posting({line("DEPOSIT", "1,250.00", false, "0"), line("DEPOSIT", "5.00", false, "0")}),
                kContext);
    const QStringList all = rows(*m_db);
    QCOMPARE(all.size(), 92);
    const QStringList first = all.at(90).split(QLatin1Char('|'));
    const QStringList second = all.at(91).split(QLatin1Char('|'));
    QCOMPARE(first.mid(1), (QStringList{"D", "D", "1", "1250.00", "-1250.00", "", "2024/03/20"}));
    QCOMPARE(second.mid(1), (QStringList{"D", "D", "1", "5.00", "-5.00", "", "2024/03/20"}));
    // The first deposit's number begins DP91 with a suffix above 90, clear of the held DP911 to
    // DP9190. The second, posted after it, begins DP92, so the two do not clash.
    QVERIFY2(first.at(0).startsWith("DP91") && first.at(0).mid(4).toInt() > 90, qPrintable(first.at(0)));
    QVERIFY2(second.at(0).startsWith("DP92"), qPrintable(second.at(0)));
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", first.at(0), {"IvSKey", "IvCustNo", "IvTot", "iagedays"}),
             (QStringList{"Deposit", "C1", "0.00", "0"}));
}

void TestPaymentPosting::dayFirstDateAndBlankNote()
{
    // Day-first order: 15/01/2024 is read as 15 January, stored sorted as 2024/01/15. The blank
    // note becomes "Payment".
    DateOrder = QStringLiteral("D");
    addDocument(*m_db, "A1", "I", "100.00", "0.00", "100.00");
    PaymentPosting input = posting({line("A1", "100.00", false, "100.00")}, QStringLiteral("  "));
    input.paymentDate = QStringLiteral("15/01/2024");
    PostPayment(*m_db, input, {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("D"), QDate(2024, 3, 25)});
    QCOMPARE(recordFields(*m_db, "Invs", "ino", "IvNum", "A1", {"IvPdDate", "IvStmtNote"}),
             (QStringList{"2024/01/15", "Payment"}));
    addDocument(*m_db, "A2", "I", "100.00", "0.00", "100.00");
    input.lines = {line("A2", "40.00", true, "100.00")};
    PostPayment(*m_db, input, {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("D"), QDate(2024, 3, 25)});
    qvn::db::Table t(m_db.get(), QStringLiteral("Invs"));
    t.open();
    t.last();
    // The partial payment row stores its date month first, 01/15/2024, even under day-first order,
    // and the blank note again reads "Payment".
    QCOMPARE((QStringList{t.fieldByName("IvDate").asString(), t.fieldByName("IvSortDt").asString(),
                          t.fieldByName("IvNotes").asString()}),
             (QStringList{"01/15/2024", "2024/01/15", "Payment"}));
}

void TestPaymentPosting::paymentDateAsShown_data()
{
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("stored"); // IvDate, IvSortDt
    // The box is read in the chosen order, and IvDate is always stored padded and month first.
    // Under day-first order "1/5/2024" becomes 05/01/2024.
    QTest::newRow("month first") << "M" << "03/20/2024" << QStringList{"03/20/2024", "2024/03/20"};
    QTest::newRow("month first, a blank in the day") << "M" << "3/5/2024" << QStringList{"03/05/2024", "2024/03/05"};
    QTest::newRow("day first") << "D" << "20/03/2024" << QStringList{"03/20/2024", "2024/03/20"};
    QTest::newRow("day first, a blank in the month") << "D" << "1/5/2024" << QStringList{"05/01/2024", "2024/05/01"};
    QTest::newRow("day first, a blank after the month") << "D" << "15/1/2024" << QStringList{"01/15/2024", "2024/01/15"};
}

void TestPaymentPosting::paymentDateAsShown()
{
    QFETCH(QString, dateOrder);
    QFETCH(QString, box);
    DateOrder = dateOrder;
    PaymentPosting input = posting({line("DEPOSIT", "10.00", false, "0.00")});
    input.paymentDate = box;
    PostPayment(*m_db, input, {QStringLiteral("ADMIN"), QStringLiteral("A"), dateOrder, QDate(2024, 3, 25)});
    // The deposit is the only row in Invs, so row 0 holds its dates.
    QTEST((QStringList{columnOf(*m_db, "Invs", "IvDate").value(0), columnOf(*m_db, "Invs", "IvSortDt").value(0)}),
          "stored");
}

void TestPaymentPosting::anotherCustomersDocumentIsLeftAlone()
{
    // Both documents are numbered A1 and only C2's is added first. The payment for C1 must change
    // only C1's A1.
    addDocument(*m_db, "A1", "I", "80.00", "0.00", "80.00", QStringLiteral("C2"));
    addDocument(*m_db, "A1", "I", "100.00", "0.00", "100.00");
    PostPayment(*m_db, posting({line("A1", "30.00", true, "100.00")}), kContext);
    QCOMPARE(rows(*m_db),
             (QStringList{"A1|I|||0.00|80.00||", "A1|Z|Z||0.00|70.00||", "A1|X|I|1|30.00|0.00|P|2024/03/20"}));
}

void TestPaymentPosting::itemsNoLongerAsListedAreRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("text");
    QTest::newRow("not on file") << "A9" << "100.00" << "A9 is no longer on file for this customer. Nothing was posted.";
    QTest::newRow("paid on") << "A2" << "50.00" << "A2 was paid or changed on another workstation since it was listed. Nothing was posted. Pick the customer again to see the open items as they are now.";
    QTest::newRow("changed") << "A3" << "90.00" << "A3 was paid or changed on another workstation since it was listed. Nothing was posted. Pick the customer again to see the open items as they are now.";
}

void TestPaymentPosting::itemsNoLongerAsListedAreRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, listed);
    // Setup: A1 is open; A2 is paid whole, with an X row and the post flag set; A3 is open at
    // 100.00.
    addDocument(*m_db, "A1", "I", "100.00", "0.00", "100.00");
    addDocument(*m_db, "A2", "I", "50.00", "50.00", "0.00");
    // Listed amounts used by the data rows: A9 is not on file; A2 is listed at 50.00 but now owes
    // 0.00; A3 is listed at 90.00 but owes 100.00.
    addRecord(*m_db, "Invs", {{"IvNum", "A2"}, {"IvTran", "X"}, {"IvCustNo", "C1"}, {"IvPaid", "50.00"}});
    qvn::db::Table paid(m_db.get(), QStringLiteral("Invs"));
    paid.setIndexName(QStringLiteral("ino"));
    paid.open();
    paid.setKey();
    paid.fieldByName("IvNum").setAsString("A2");
    QVERIFY(paid.gotoKey());
    paid.edit();
    paid.fieldByName("IvPostFlg").setAsString("P");
    paid.post();
    addDocument(*m_db, "A3", "I", "100.00", "0.00", "100.00");
    const QStringList before = rows(*m_db);
    // The first line is good: it is rolled back with the posting.
    const PaymentPosting input = posting({line("A1", "100.00", false, "100.00"), line(number, listed, false, listed),
                                          line("DEPOSIT", "5.00", false, "0")});
    try {
        PostPayment(*m_db, input, kContext);
        QFAIL("the posting went through");
    } catch (const PaymentItemError &e) {
        QTEST(e.notice().text, "text");
        QCOMPARE(e.notice().caption, QStringLiteral("Payment Wizard"));
    }
    // Nothing written, and the database is not left inside a transaction.
    QCOMPARE(rows(*m_db), before);
    QVERIFY(!m_db->inTransaction());
}

void TestPaymentPosting::linesOfOneDocumentInAnyOrder()
{
    // The rest of an invoice moved right before its partial payment: the partial payment is still posted first,
    // so the invoice is not paid twice.
    addDocument(*m_db, "A1", "I", "100.00", "0.00", "100.00");
    // Trace: the partial 40.00 goes first, adding an X row and leaving A1 as Z owing 60.00. The
    // 60.00 then pays that rest, giving Z with 60.00 paid and 0.00 due.
    PostPayment(*m_db, posting({line("A1", "60.00", false, "100.00"), line("A1", "40.00", true, "100.00")}), kContext);
    QCOMPARE(rows(*m_db), (QStringList{"A1|Z|Z|2|60.00|0.00|P|2024/03/20", "A1|X|I|1|40.00|0.00|P|2024/03/20"}));
}

void TestPaymentPosting::failureInTheMiddleLeavesNothing()
{
    addDocument(*m_db, "A1", "I", "100.00", "0.00", "100.00");
    addDocument(*m_db, "A2", "I", "100.00", "0.00", "100.00");
    const QStringList before = rows(*m_db);
    // Paying A1 whole only changes its row, while the partial on A2 must insert an X row. The
    // failure therefore comes after A1 was already changed.
    m_engine->failInsertInto = QStringLiteral("Invs");
    QVERIFY_THROWS_EXCEPTION(
        DbError,
        PostPayment(*m_db, posting({line("A1", "100.00", false, "100.00"), line("A2", "40.00", true, "100.00")}),
                    kContext));
    m_engine->failInsertInto.clear();
    // The change to A1 was rolled back with the failed insert.
    QCOMPARE(rows(*m_db), before);
}

void TestPaymentPosting::itemPaidMeanwhileOnAnotherWorkstation()
{
    // The test's own database and engine are dropped before the two workstations open the same
    // folder.
    m_db.reset();
    m_engine.reset();
    TwoWorkstations workstations(m_data->path());
    QVERIFY2(workstations.start(), qPrintable(workstations.why()));
    std::unique_ptr<TDataModule1> &first = workstations.first;
    std::unique_ptr<TDataModule1> &second = workstations.second;
    addDocument(*first->ThisDB, "A1", "I", "100.00", "0.00", "100.00");
    addDocument(*first->ThisDB, "A2", "I", "40.00", "0.00", "40.00");

    // Both workstations list the customer's items; the first pays A1 whole.
    const CustomerOpenItems listed = ReadOpenItems(*second->ThisDB, QStringLiteral("C1"), QStringLiteral("M"));
    QCOMPARE(listed.items.size(), 2);
    PostPayment(*first->ThisDB, posting({listed.items.at(0)}), kContext);

    // The second, still showing A1 open, pays A2 and A1: refused, and nothing of it is written.
    const PaymentPosting stale = posting({listed.items.at(1), listed.items.at(0)});
    QVERIFY_THROWS_EXCEPTION(PaymentItemError, PostPayment(*second->ThisDB, stale, kContext));
    QCOMPARE(rows(*first->ThisDB), (QStringList{"A1|I||2|100.00|0.00|P|2024/03/20", "A2|I|||0.00|40.00||"}));
    QVERIFY(!second->ThisDB->inTransaction());
    // The workstations are closed here, before cleanup removes the folder.
    second.reset();
    first.reset();
}

QTEST_MAIN(TestPaymentPosting)
#include "tst_paymentposting.moc"

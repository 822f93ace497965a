// Invoice postings on a company database: a new invoice with its header, lines "01".."nn", stock movements and
// drawn number; a quote; paid in full; day-first dates; a failure inside the posting that leaves nothing behind;
// a typed number stored meanwhile by another session; edits with their stock differences; delete with and
// without returning stock, and payment rows given back to their document.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/GridLines.h"
#include "support/PostingStore.h"

#include "invoicing/InvoicePosting.h"
#include "invoicing/Numbering.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::Table;

namespace {

// Tests the invoice posting routines against a fresh PostingStore that init builds for each test
// (header, line and counter tables plus five products) and cleanup drops, also restoring
// month-first short dates. Each test builds an InvoiceDraft with draftOf and posts it through
// PostNewInvoice, PostEditedInvoice or DeleteInvoice with tables() and context(). It then reads
// back invsField, linesField, recordFields and onHand to check header fields, line numbers and
// stock. Edits need the header table positioned on the stored record and in edit state first,
// which postAndOpenForEdit arranges before reading the stored invoice back.
struct Line {
    // taxed defaults to "Y", so a line given with only four values is a taxed line.
    QString code, qty, description, price, taxed = QStringLiteral("Y");
};

// With total empty, net and total become the shown sum of the line extensions. In
// newInvoiceIsStoredWhole that is 3×1.00 + 5×2.00 + 10.00 + 2×1.00 + 1.00 = 26.00, which the
// header check expects. paid defaults to "0.00", so a draft is unpaid unless a test says
// otherwise.
InvoiceDraft draftOf(const QList<Line> &lines, const QString &total = {}, const QString &paid = QStringLiteral("0.00"))
{
    InvoiceDraft d;
    // "*AUTO*" asks for a number drawn from the counter; the tests expect the first draw to give
    // "1001".
    d.number = QStringLiteral("*AUTO*");
    d.date = QStringLiteral("03/15/2024");
    d.notes = QStringLiteral("Notes");
    d.terms = QStringLiteral("Net 30");
    d.statementNote = QStringLiteral("Stmt");
    d.custNo = QStringLiteral("C100A");
    d.shortName = QStringLiteral("ACME");
    d.keyCode = QStringLiteral("*none*");
    d.taxRate = QStringLiteral("0");
    d.paid = paid;
    d.ship = {QStringLiteral("Ship 1"), QStringLiteral("Ship 2"), QString(), QString()};
    int n = 0;
    qvn::Decimal sum;
    for (const Line &l : lines) {
        // Grid lines are keyed from 1 by the pre-increment, so the first line goes to key 1 and
        // line numbers follow the order of the list.
        InvoiceLine &line = d.lines[std::size_t(++n)];
        SetGridLine(line, n, l.code, l.qty, l.description, l.price, l.taxed);
        // Every line gets cost 0.50 rather than the product's PCost, and that is the DtlPCost
        // newInvoiceIsStoredWhole reads back.
        line.values.cost = QStringLiteral("0.50");
        // A text-only line has no amount in its extension cell, so value_or adds zero for it.
        sum += AmountOf(line.cell(kColExtension)).value_or(qvn::Decimal());
    }
    // Net and total are given the same figure because tax is fixed at 0.00.
    d.net = d.total = total.isEmpty() ? ShownAmount(sum) : total;
    d.tax = QStringLiteral("0.00");
    return d;
}

} // namespace

class TestInvoicePosting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newInvoiceIsStoredWhole();
    void quoteMovesNoStock();
    void paidInFullAndOpen_data();
    void paidInFullAndOpen();
    void dayFirstDateIsStoredMonthFirst();
    void failureInsideThePostingLeavesNothing();
    void typedNumberStoredMeanwhileIsRefused();
    void stockFigureTooLongStopsThePosting_data();
    void stockFigureTooLongStopsThePosting();
    void editMovesTheDifference_data();
    void editMovesTheDifference();
    void editKeepsAnEarlierPaidDate();
    void repeatMasterMovesNoStock();
    void deleteWithAndWithoutStock_data();
    void deleteWithAndWithoutStock();
    void deletedPaymentRowGoesBackToItsDocument_data();
    void deletedPaymentRowGoesBackToItsDocument();
    void stockReturnIsOffered_data();
    void stockReturnIsOffered();
    void creditNote_data();
    void creditNote();

private:
    // The four tables are handed over in the order header, lines, counter, products, all owned by
    // the store that init creates.
    InvoiceTables tables() { return {&m_store->header, &m_store->lines, &m_store->counter, &m_store->products}; }
    PostingContext context(const QString &order = QStringLiteral("M"))
    {
        // The login is what the header stores as iulogin, and "A" is the prefix the tests see on
        // each stored number. An unpaid invoice dated 03/15 is expected to show iagedays 10, the
        // days up to this 2024-03-25 date.
        return {QStringLiteral("ADMIN"), QStringLiteral("A"), order, QDate(2024, 3, 25)};
    }
    // Returns one field of every Invs record, which the tests compare as a list in table order.
    QStringList invsField(const char *field) { return columnOf(m_store->db, "Invs", QString::fromLatin1(field)); }
    QStringList linesField(const char *field) { return columnOf(m_store->db, "idetail", QString::fromLatin1(field)); }
    // Posts a new invoice and leaves the manager's table on it, in edit state, as Edit does.
    StoredInvoice postAndOpenForEdit(const InvoiceDraft &draft);

    // Rebuilt in init and dropped in cleanup, so no records or engine hooks carry over between
    // tests.
    std::unique_ptr<PostingStore> m_store;
};

void TestInvoicePosting::init()
{
    // Header, detail and counter table names; the tests query these same names directly.
    m_store = std::make_unique<PostingStore>("Invs", "idetail", "icounter");
    // The credit limit and tax flag are set here, while creditNote passes its limits directly.
    addCustomer(m_store->db, "C100A", "Acme Ltd", {{"CCreditL", "500.00"}, {"CTaxed", "N"}});
    // Starting stock the tests count from: A 10 and B 2, so postings can take B below zero.
    addProduct(m_store->db, "A", "Apple", {{"ProdOnHand", "10"}, {"PCost", "0.40"}});
    addProduct(m_store->db, "B", "Bolt", {{"ProdOnHand", "2"}});
    addProduct(m_store->db, "C", "Cable", {{"ProdOnHand", "8.5"}});
    // NS is flagged no-stock and ND no-deplete, and postings are expected to leave both at 0.
    addProduct(m_store->db, "NS", "Service", {{"ProdOnHand", "0"}, {"PNoStock", "y"}});
    addProduct(m_store->db, "ND", "Bulk", {{"ProdOnHand", "0"}, {"PNoDeplet", "T"}});
}

void TestInvoicePosting::cleanup()
{
    m_store.reset();
    // Restored in case a test changed the global short date pattern, so later tests read
    // month-first dates again.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TestInvoicePosting::newInvoiceIsStoredWhole()
{
    // Six lines: four stocked or flagged products, a text-only line and a code with no product
    // record.
    InvoiceDraft d = draftOf({{"A", "3", "Apple", "1.00"},
                              {"B", "5", "Bolt", "2.00"},
                              {"", "", "A note line", ""},
                              {"NS", "1", "Service", "10.00"},
                              {"ND", "2", "Bulk", "1.00"},
                              {"Q-NOT-ON-FILE", "1", "Unknown", "1.00"}});
    // A gap in the grid: the lines written are still numbered without one.
    d.lines[8] = d.lines[6];
    // The grid now holds keys 1–5 and 8, but the stored lines are still expected to be numbered 01
    // to 06.
    d.lines[6] = InvoiceLine{};
    const NewInvoiceResult r = PostNewInvoice(tables(), d, context());
    // The first number drawn from an empty counter is 1001, and the counter keeps 1001 as its last
    // value.
    QCOMPARE(r.number, QStringLiteral("1001"));
    QCOMPARE(r.ivNum, QStringLiteral("A1001"));
    QCOMPARE(r.lines, 6);
    QCOMPARE(columnOf(m_store->db, "icounter", "nxtnum").constLast(), QStringLiteral("1001"));
    const QStringList header = recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001",
                                            {"IvTran",   "IvDate",  "IvMM",    "IvDD",     "IvYY",       "IvSortDt",
                                             "IvCustNo", "IvSName", "IvNotes", "IvTerms",  "IvStmtNote", "IvSKey",
                                             "IvNet",    "IvTot",   "IvPaid",  "IvBalDue", "IvPostFlg",  "IvPdDate",
                                             "iagedays", "iulogin", "IvShip1", "IvShip2",  "IvTaxRt"});
    // With nothing paid, IvPostFlg and IvPdDate stay empty and IvBalDue equals the 26.00 total.
    QCOMPARE(header, (QStringList{"I",     "03/15/2024", "03",   "15",     "2024",   "2024/03/15", "C100A", "ACME",
                                  "Notes", "Net 30",     "Stmt", "*none*", "26.00",  "26.00",      "0.00",  "26.00",
                                  "",      "",           "10",   "ADMIN",  "Ship 1", "Ship 2",     "0"}));
    // Each line number is the stored invoice number followed by a two-digit sequence.
    QCOMPARE(linesField("Dtllineno"), (QStringList{"A100101", "A100102", "A100103", "A100104", "A100105", "A100106"}));
    QCOMPARE(linesField("DtlPCode"), (QStringList{"A", "B", "", "NS", "ND", "Q-NOT-ON-FILE"}));
    QCOMPARE(linesField("DtlType"), QStringList(6, "P"));
    // New lines carry a single space in DtlCoNum; edited lines carry "02E" or "01A" instead.
    QCOMPARE(linesField("DtlCoNum").first(), QStringLiteral(" "));
    QCOMPARE(linesField("DtlExtend").first(), QStringLiteral("3.00"));
    QCOMPARE(linesField("DtlPCost").first(), QStringLiteral("0.50"));
    // Stock: A 10-3, B 2-5 below zero, the non-stock and non-depleting products unchanged.
    QCOMPARE(m_store->onHand("A"), QStringLiteral("7"));
    // Stock is allowed to go negative: 2 − 5 leaves −3 and the posting still succeeds.
    QCOMPARE(m_store->onHand("B"), QStringLiteral("-3"));
    QCOMPARE(m_store->onHand("NS"), QStringLiteral("0"));
    QCOMPARE(m_store->onHand("ND"), QStringLiteral("0"));
    // The posting closes the products table it opened.
    QVERIFY(!m_store->products.isOpen());
}

void TestInvoicePosting::quoteMovesNoStock()
{
    InvoiceDraft d = draftOf({{"A", "3", "Apple", "1.00"}});
    d.quote = true;
    // A typed number is upper-cased and given the prefix, so "q77" is stored as "AQ77".
    d.number = QStringLiteral("q77");
    PostNewInvoice(tables(), d, context());
    QCOMPARE(invsField("IvNum"), QStringList{"AQ77"});
    QCOMPARE(invsField("IvTran"), QStringList{"Q"});
    QCOMPARE(linesField("DtlType"), QStringList{"Q"});
    QCOMPARE(linesField("Dtllineno"), QStringList{"AQ7701"});
    // The quote's header and line are typed Q, and product A keeps its 10 on hand.
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
}

void TestInvoicePosting::paidInFullAndOpen_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("expected"); // IvPostFlg, IvPdDate, iagedays, IvBalDue, IvPaid
    // Paid equal to total sets flag P and the paid date to the invoice date in sort form, with no
    // aged days.
    QTest::newRow("paid in full") << "12.50" << "12.50" << QStringList{"P", "2024/03/15", "0", "0.00", "12.50"};
    QTest::newRow("unpaid") << "12.50" << "0.00" << QStringList{"", "", "10", "12.50", "0.00"};
    // Thousands separators are read through: 1,250.00 − 1,000.00 leaves 250.00, and paid is stored
    // as 1000.00.
    QTest::newRow("partly paid, thousands") << "1,250.00" << "1,000.00" << QStringList{"", "", "10", "250.00", "1000.00"};
    // A zero total counts as paid in full even when the paid field is empty.
    QTest::newRow("no charge") << "0.00" << "" << QStringList{"P", "2024/03/15", "0", "0.00", "0.00"};
}

void TestInvoicePosting::paidInFullAndOpen()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    // A single text line sums to zero, so the given total is what each row posts.
    PostNewInvoice(tables(), draftOf({{"", "", "Text", ""}}, total, paid), context());
    QTEST(recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001",
                       {"IvPostFlg", "IvPdDate", "iagedays", "IvBalDue", "IvPaid"}),
          "expected");
}

void TestInvoicePosting::dayFirstDateIsStoredMonthFirst()
{
    InvoiceDraft d = draftOf({{"", "", "Text", ""}});
    d.date = QStringLiteral("25/12/2024");
    // The "D" order makes 25/12/2024 read as the 25th of December.
    PostNewInvoice(tables(), d, context(QStringLiteral("D")));
    QCOMPARE(recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001", {"IvDate", "IvSortDt", "IvMM", "IvDD"}),
             (QStringList{"12/25/2024", "2024/12/25", "12", "25"}));
    QCOMPARE(linesField("DtlDate"), QStringList{"2024/12/25"});
    // The posting changes no global date setting: the short date pattern is still month-first.
    QCOMPARE(qvn::shortDatePattern(), qvn::ShortDatePattern::MonthFirst);
}

void TestInvoicePosting::failureInsideThePostingLeavesNothing()
{
    // The engine hook makes any insert into idetail fail, so the posting breaks after the header
    // is written.
    m_store->engine.failInsertInto = QStringLiteral("idetail");
    const InvoiceDraft d = draftOf({{"A", "3", "Apple", "1.00"}, {"B", "1", "Bolt", "2.00"}});
    bool printed = false;
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError,
                             PostNewInvoice(tables(), d, context(), [&](const QString &) { printed = true; }));
    // The print callback is never reached when the line insert fails.
    QVERIFY(!printed);
    QVERIFY(invsField("IvNum").isEmpty());
    QVERIFY(linesField("Dtllineno").isEmpty());
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    // The drawn number stays used.
    QCOMPARE(columnOf(m_store->db, "icounter", "nxtnum").constLast(), QStringLiteral("1001"));
    QVERIFY(!m_store->db.inTransaction());
    // Nothing is left in a transaction, and the header table is back in browse state after the
    // failure.
    QCOMPARE(m_store->header.state(), Table::State::Browse);

    // A failure while printing, the last step inside the transaction, rolls back the stock as well; the print knew
    // the number it leaves unused.
    m_store->engine.failInsertInto.clear();
    QStringList given;
    // The callback receives the drawn number, then throws to fail the posting from its last step.
    const auto failingPrint = [&](const QString &drawn) {
        given << drawn;
        throw std::runtime_error("printer gone");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PostNewInvoice(tables(), d, context(), failingPrint));
    QVERIFY(invsField("IvNum").isEmpty());
    QVERIFY(linesField("Dtllineno").isEmpty());
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    // B is back at 2 as well, so the stock taken before the print was rolled back.
    QCOMPARE(m_store->onHand("B"), QStringLiteral("2"));
    // A typed number is no counter's: nothing is left unused.
    InvoiceDraft typed = d;
    typed.number = QStringLiteral("q77");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PostNewInvoice(tables(), typed, context(), failingPrint));
    // The first failing print got A1002 because the failed posting above had already used 1001; a
    // typed number reaches the print as an empty string.
    QCOMPARE(given, (QStringList{"A1002", ""}));
}

void TestInvoicePosting::typedNumberStoredMeanwhileIsRefused()
{
    InvoiceDraft d = draftOf({{"A", "1", "Apple", "1.00"}});
    d.number = QStringLiteral("500");
    // This first posting stores A500 with one line and takes one A from stock.
    PostNewInvoice(tables(), d, context());
    // On file before the posting: refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(NumberInUseError, PostNewInvoice(tables(), d, context()));
    // Stored by another workstation after the number was checked: refused inside the transaction.
    Database other(&m_store->engine);
    // The hook runs just before the transaction starts, after the number check, and stores A501
    // through a second Database on the same engine.
    m_store->engine.beforeTransaction = [&] { addRecord(other, "Invs", {{"IvNum", "A501"}, {"IvTran", "I"}}); };
    d.number = QStringLiteral("501");
    QVERIFY_THROWS_EXCEPTION(NumberInUseError, PostNewInvoice(tables(), d, context()));
    // Only the other session's A501 header exists besides A500; the refused posting added no lines
    // and moved no stock (A is 9 from the first posting).
    QCOMPARE(invsField("IvNum"), (QStringList{"A500", "A501"}));
    QCOMPARE(linesField("DtlInvNum"), QStringList{"A500"});
    QCOMPARE(m_store->onHand("A"), QStringLiteral("9"));
    QVERIFY(!m_store->db.inTransaction());
}

void TestInvoicePosting::stockFigureTooLongStopsThePosting_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // empty: refused
    // −999999999 less 5 is −1000000004, eleven characters, and the posting is refused.
    QTest::newRow("eleven characters") << "-999999999" << "";
    // −99999999 less 5 is −100000004, exactly ten characters, which still fits.
    QTest::newRow("exactly ten") << "-99999999" << "-100000004";
}

void TestInvoicePosting::stockFigureTooLongStopsThePosting()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    addProduct(m_store->db, "BIG", "Big", {{"ProdOnHand", before}});
    // The product manager has the table open, as it does while the invoice is typed.
    m_store->products.open();
    const InvoiceDraft d = draftOf({{"BIG", "5", "Big", "1.00"}});
    if (!after.isEmpty()) {
        PostNewInvoice(tables(), d, context());
        QCOMPARE(m_store->onHand("BIG"), after);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, PostNewInvoice(tables(), d, context()));
    QCOMPARE(m_store->onHand("BIG"), before);
    QVERIFY(invsField("IvNum").isEmpty());
    // The product the posting put in edit is free again: browsing here, and another workstation may edit it.
    QCOMPARE(m_store->products.state(), Table::State::Browse);
    // A second session finds BIG and puts it in edit; the test expects this edit to succeed after
    // the refused posting.
    Database other(&m_store->engine);
    Table products(&other, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("BIG"));
    QVERIFY(products.gotoKey());
    products.edit();
    products.cancel();
}

StoredInvoice TestInvoicePosting::postAndOpenForEdit(const InvoiceDraft &draft)
{
    // Posts the draft, positions the header on A1001 through the ino index and puts it in edit,
    // then reads the stored invoice back for editing.
    PostNewInvoice(tables(), draft, context());
    m_store->header.setIndexName(QStringLiteral("ino"));
    m_store->header.setKey();
    m_store->header.fieldByName(QStringLiteral("IvNum")).setAsString(QStringLiteral("A1001"));
    if (!m_store->header.gotoKey())
        qFatal("stored invoice not found");
    m_store->header.edit();
    // The result is dereferenced without a check, so the record must exist; the gotoKey check
    // above stops the run with qFatal first.
    return *ReadStoredInvoice(tables(), QStringLiteral("M"), QStringLiteral("6"));
}

void TestInvoicePosting::editMovesTheDifference_data()
{
    QTest::addColumn<QString>("storedTran");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("stock");     // A, B, C afterwards
    QTest::addColumn<QStringList>("lineCodes"); // DtlPCode of the stored lines afterwards
    QTest::addColumn<QStringList>("lineKinds"); // DtlCoNum
    QTest::addColumn<QString>("tranAfter");
    // Stored: A x 5 and B x 2 (stock afterwards A 5, B 0).
    QTest::newRow("A to 3, B deleted") << "I" << "A3 -B" << QStringList{"7", "2", "8.5"} << QStringList{"A"} << QStringList{"02E"} << "I";
    // A's 5 go back (10) and C gives 4 (8.5 − 4 = 4.5). The changed line keeps its place ahead of
    // B.
    QTest::newRow("A changed to C x 4") << "I" << "A>C4" << QStringList{"10", "0", "4.5"} << QStringList{"C", "B"} << QStringList{"02E", "02E"} << "I";
    // The added line takes 1 from C (7.5) and is marked "01A".
    QTest::newRow("a line added") << "I" << "+C1" << QStringList{"5", "0", "7.5"} << QStringList{"A", "B", "C"} << QStringList{"02E", "02E", "01A"} << "I";
    // Turning the invoice into a quote returns all its stock: A 10, B 2.
    QTest::newRow("invoice turned into a quote") << "I" << "quote" << QStringList{"10", "2", "8.5"} << QStringList{"A", "B"} << QStringList{"02E", "02E"} << "Q";
    // A quote moved no stock, so becoming an invoice takes the full 5 and 2.
    QTest::newRow("quote turned into an invoice") << "Q" << "invoice" << QStringList{"5", "0", "8.5"} << QStringList{"A", "B"} << QStringList{"02E", "02E"} << "I";
    // A generated invoice keeps tran G after the edit, and its lines stay type P.
    QTest::newRow("generated invoice stays G") << "G" << "A3" << QStringList{"7", "0", "8.5"} << QStringList{"A", "B"} << QStringList{"02E", "02E"} << "G";
}

void TestInvoicePosting::editMovesTheDifference()
{
    QFETCH(QString, storedTran);
    QFETCH(QString, change);
    InvoiceDraft d = draftOf({{"A", "5", "Apple", "1.00"}, {"B", "2", "Bolt", "1.00"}});
    d.quote = storedTran == QLatin1String("Q");
    StoredInvoice stored = postAndOpenForEdit(d);
    if (storedTran == QLatin1String("G")) {
        // The stored record is retyped G, posted and put back in edit, since post leaves the table
        // browsing.
        m_store->header.fieldByName(QStringLiteral("IvTran")).setAsString(QStringLiteral("G"));
        m_store->header.post();
        m_store->header.edit();
    }
    QCOMPARE(stored.storedLines, 2);
    QCOMPARE(stored.lines[1].values.origCode, QStringLiteral("A"));
    QCOMPARE(stored.lines[1].values.origQty, QStringLiteral("5"));
    // The read-back line keeps its original code and quantity, which the edit compares with the
    // new grid to move only the difference.
    QCOMPARE(stored.lines[1].values.stockFlag, QStringLiteral("S"));

    InvoiceDraft e = d;
    e.number = stored.ivNum;
    // The edit starts from the lines as read back, so their original values travel with them.
    e.lines = stored.lines;
    e.quote = storedTran == QLatin1String("Q");
    if (change == QLatin1String("A3 -B")) {
        e.lines[1].cell(kColQuantity) = QStringLiteral("3");
        std::vector<DeletedLine> deleted;
        DeleteLine(e.lines, 2, deleted, QStringLiteral("1"));
        e.deleted = deleted;
    } else if (change == QLatin1String("A>C4")) {
        e.lines[1].cell(kColCode) = QStringLiteral("C");
        e.lines[1].cell(kColQuantity) = QStringLiteral("4");
    } else if (change == QLatin1String("+C1")) {
        // Key 3 is the first free slot after the two stored lines.
        e.lines[3].cell(kColCode) = QStringLiteral("C");
        e.lines[3].cell(kColQuantity) = QStringLiteral("1");
        e.lines[3].cell(kColDescription) = QStringLiteral("Cable");
    } else if (change == QLatin1String("quote")) {
        e.quote = true;
    } else if (change == QLatin1String("invoice")) {
        e.quote = false;
    } else if (change == QLatin1String("A3")) {
        e.lines[1].cell(kColQuantity) = QStringLiteral("3");
    }
    // The stock as the quote or invoice left it before the edit.
    const QStringList before = {m_store->onHand("A"), m_store->onHand("B")};
    QCOMPARE(before, d.quote ? (QStringList{"10", "2"}) : (QStringList{"5", "0"}));
    PostEditedInvoice(tables(), e, storedTran, context());
    QFETCH(QStringList, stock);
    QCOMPARE((QStringList{m_store->onHand("A"), m_store->onHand("B"), m_store->onHand("C")}), stock);
    QTEST(linesField("DtlPCode"), "lineCodes");
    QTEST(linesField("DtlCoNum"), "lineKinds");
    QTEST(invsField("IvTran").value(0), "tranAfter");
    // G lines stay P even though the header keeps G; otherwise Q follows the edited quote flag.
    const QString lineType = storedTran == QLatin1String("G") ? QStringLiteral("P")
                             : e.quote                        ? QStringLiteral("Q")
                                                              : QStringLiteral("P");
    QCOMPARE(linesField("DtlType").value(0), lineType);
    // The first stored line is still A100101 after the edit.
    QCOMPARE(linesField("Dtllineno").value(0), QStringLiteral("A100101"));
    // Each edit leaves the header table browsing again.
    QCOMPARE(m_store->header.state(), Table::State::Browse);
}

void TestInvoicePosting::editKeepsAnEarlierPaidDate()
{
    // Total 10.00 fully paid, so the stored paid date is 2024/03/15.
    InvoiceDraft d = draftOf({{"A", "1", "Apple", "10.00"}}, QStringLiteral("10.00"), QStringLiteral("10.00"));
    StoredInvoice stored = postAndOpenForEdit(d);
    QCOMPARE(stored.pdDate, QStringLiteral("2024/03/15"));
    InvoiceDraft e = d;
    e.number = stored.ivNum;
    e.lines = stored.lines;
    e.date = QStringLiteral("03/20/2024");
    PostEditedInvoice(tables(), e, QStringLiteral("I"), context());
    // The new date moves IvSortDt, but the earlier paid date and flag are kept.
    QCOMPARE(recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001", {"IvPostFlg", "IvPdDate", "IvSortDt"}),
             (QStringList{"P", "2024/03/15", "2024/03/20"}));
    // An edit that leaves a balance opens it again.
    m_store->header.edit();
    // A total of 12.00 against 10.00 paid leaves 2.00, so flag and paid date are cleared to a
    // single space.
    e.total = e.net = QStringLiteral("12.00");
    PostEditedInvoice(tables(), e, QStringLiteral("I"), context());
    QCOMPARE(recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001", {"IvPostFlg", "IvPdDate", "IvBalDue"}),
             (QStringList{" ", " ", "2.00"}));
}

void TestInvoicePosting::repeatMasterMovesNoStock()
{
    InvoiceDraft d = draftOf({{"A", "5", "Apple", "1.00"}}, {}, QStringLiteral("2.00"));
    StoredInvoice stored = postAndOpenForEdit(d);
    InvoiceDraft e = d;
    e.number = stored.ivNum;
    e.lines = stored.lines;
    e.lines[1].cell(kColQuantity) = QStringLiteral("1");
    // Edited as a repeat master: the new quantity 1 moves no stock, and A stays at the 5 left by
    // the original posting.
    PostEditedInvoice(tables(), e, QStringLiteral("R"), context());
    QCOMPARE(m_store->onHand("A"), QStringLiteral("5"));
    QCOMPARE(recordFields(m_store->db, "Invs", "ino", "IvNum", "A1001", {"IvTran", "IvBalDue", "IvPaid", "IvPostFlg"}),
             (QStringList{"R", "0.00", "0.00", " "}));
    QCOMPARE(linesField("DtlType"), QStringList{"R"});
}

void TestInvoicePosting::deleteWithAndWithoutStock_data()
{
    QTest::addColumn<bool>("returnStock");
    QTest::addColumn<QStringList>("stock");
    // Returning stock brings A back to 10 and B to 2; keeping it leaves 7 and 1. NS stays 0 either
    // way.
    QTest::newRow("stock returned") << true << QStringList{"10", "2", "0"};
    QTest::newRow("stock kept") << false << QStringList{"7", "1", "0"};
}

void TestInvoicePosting::deleteWithAndWithoutStock()
{
    QFETCH(bool, returnStock);
    PostNewInvoice(tables(),
                   draftOf({{"A", "3", "Apple", "1.00"}, {"B", "1", "Bolt", "1.00"}, {"NS", "4", "Svc", "1"}}),
                   context());
    // Another document whose number begins with this one's keeps its lines.
    InvoiceDraft other = draftOf({{"", "", "Other", ""}});
    // Stored as A100101, whose number begins with A1001's, so the delete must match the exact
    // number.
    other.number = QStringLiteral("100101");
    PostNewInvoice(tables(), other, context());
    m_store->header.setIndexName(QStringLiteral("ino"));
    m_store->header.setKey();
    m_store->header.fieldByName(QStringLiteral("IvNum")).setAsString(QStringLiteral("A1001"));
    QVERIFY(m_store->header.gotoKey());
    DeleteInvoice(tables(), returnStock);
    QCOMPARE(invsField("IvNum"), QStringList{"A100101"});
    // Only the other document's header and its line are left.
    QCOMPARE(linesField("DtlInvNum"), QStringList{"A100101"});
    QFETCH(QStringList, stock);
    QCOMPARE((QStringList{m_store->onHand("A"), m_store->onHand("B"), m_store->onHand("NS")}), stock);
}

void TestInvoicePosting::deletedPaymentRowGoesBackToItsDocument_data()
{
    QTest::addColumn<QStringList>("document"); // IvTran, IvTot, IvPaid, IvBalDue, IvPostFlg
    QTest::addColumn<QString>("rowTran");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("after"); // IvPaid, IvBalDue, IvPostFlg, IvPdDate
    // In these rows the balance grows by the deleted row's amount: 60 + 40 = 100, with paid
    // unchanged for a Z document.
    QTest::newRow("partial payment of an open invoice") << QStringList{"Z", "100.00", "0.00", "60.00", " "} << "X" << "40.00" << QStringList{"0.00", "100.00", " ", " "};
    QTest::newRow("last payment of a paid invoice") << QStringList{"Z", "100.00", "20.00", "0.00", "P"} << "X" << "80.00" << QStringList{"20.00", "80.00", " ", " "};
    // The deposit row's −1250.00 takes the balance to −1250.00 while paid stays 1250.00.
    QTest::newRow("applied deposit") << QStringList{"D", "0.00", "1250.00", "0.00", "P"} << "T" << "-1250.00" << QStringList{"1250.00", "-1250.00", " ", " "};
    // The paid amount itself changes: a payment row that no longer gave it back would be seen.
    QTest::newRow("payment of a paid invoice") << QStringList{"I", "100.00", "100.00", "0.00", "P"} << "X" << "40.00" << QStringList{"60.00", "40.00", " ", " "};
}

void TestInvoicePosting::deletedPaymentRowGoesBackToItsDocument()
{
    QFETCH(QStringList, document);
    QFETCH(QString, rowTran);
    QFETCH(QString, amount);
    // The document that is paid, with its own paid date, which every row expects cleared to a
    // space.
    addRecord(m_store->db, "Invs",
              {{"IvNum", "A7"},
               {"IvTran", document[0]},
               {"IvTot", document[1]},
               {"IvPaid", document[2]},
               {"IvBalDue", document[3]},
               {"IvPostFlg", document[4]},
               {"IvPdDate", "2024/03/01"}});
    addRecord(m_store->db, "idetail",
              {{"DtlInvNum", "A7"}, {"Dtllineno", "A701"}, {"DtlPCode", "A"}, {"DtlQuan", "1"}});
    // The payment row shares IvNum A7 with its document but has no lines.
    addRecord(m_store->db, "Invs", {{"IvNum", "A7"}, {"IvTran", rowTran}, {"IvPaid", amount}, {"IvPostFlg", "P"}});
    m_store->header.setIndexNumber(0);
    // The last record under index 0 is taken to be this payment row, so it is the one deleted.
    m_store->header.last();
    DeleteInvoice(tables(), true);
    QCOMPARE(invsField("IvTran"), QStringList{document[0]});
    QTEST(recordFields(m_store->db, "Invs", "ino", "IvNum", "A7", {"IvPaid", "IvBalDue", "IvPostFlg", "IvPdDate"}),
          "after");
    // A payment row has no lines: the document keeps its own, and no stock moves.
    QCOMPARE(linesField("Dtllineno"), QStringList{"A701"});
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
}

void TestInvoicePosting::stockReturnIsOffered_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("offered");
    // Stock return is offered for invoices and generated invoices.
    QTest::newRow("invoice") << "I" << "A1001" << true;
    QTest::newRow("generated invoice") << "G" << "A12G5" << true;
    // Number A1002I ends in I, and stock return is not offered for it, unlike A1001.
    QTest::newRow("interest invoice") << "I" << "A1002I" << false;
    QTest::newRow("quote") << "Q" << "A1003" << false;
    // No stock return is offered for quotes or repeat masters.
    QTest::newRow("repeat master") << "R" << "A12" << false;
}

void TestInvoicePosting::stockReturnIsOffered()
{
    QFETCH(QString, tran);
    QFETCH(QString, number);
    QTEST(OffersStockReturn(tran, number), "offered");
}

void TestInvoicePosting::creditNote_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("text"); // empty: no note
    // The balance is shown rounded to two places: 612.345 becomes 612.35.
    QTest::newRow("over") << "500.00" << "612.345" << "Current Balance: 612.35 This customer is over their credit limit setting as defined in " "their customer setup.";
    // Being exactly at the limit gives no note; only a balance over it does.
    QTest::newRow("at the limit") << "500.00" << "500" << "";
    // A zero limit gives no note for any balance.
    QTest::newRow("no limit") << "0.00" << "9999" << "";
    // The limit's thousands separator is read through, so 1000.01 is over 1,000.00.
    QTest::newRow("thousands") << "1,000.00" << "1000.01" << "Current Balance: 1000.01 This customer is over their credit limit setting as " "defined in their customer setup.";
}

void TestInvoicePosting::creditNote()
{
    QFETCH(QString, limit);
    QFETCH(QString, balance);
    QFETCH(QString, text);
    // Every balance in the data rows must parse, since the parsed value is dereferenced without a
    // check.
    const std::optional<CreditNote> note = CreditLimitNote(limit, *qvn::Decimal::fromText(balance));
    QCOMPARE(note.has_value(), !text.isEmpty());
    if (note) {
        QCOMPARE(note->text, text);
        // The caption repeats the limit exactly as given, separators included.
        QCOMPARE(note->caption, QStringLiteral("Note: Credit Limit is ") + limit);
    }
}

// The tests create no widgets, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestInvoicePosting)
#include "tst_invoiceposting.moc"

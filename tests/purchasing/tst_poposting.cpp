// Purchase order postings on a company database: the number box, lines written without gaps, receiving when
// marked received, Delete taking received stock back out, Edit of a partly received order, a failure inside
// Edit's stock step that leaves nothing behind, and the rows of orders whose numbers begin alike kept apart.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/GridLines.h"
#include "support/PostingStore.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "purchasing/POPosting.h"

#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::Table;

namespace {

// One grid row as typed; taxed defaults to "N", so the four-string brace lists in the tests give
// untaxed rows.
struct Line {
    QString code, qty, description, price, taxed = QStringLiteral("N");
};

// Lines at the grid rows given (1 to 99).
PODraft draftOf(const QList<QPair<int, Line>> &rows, bool markReceived = false)
{
    // Every draft carries the same header fields, so tests differ only in their lines, the number
    // box and markReceived; "*AUTO*" is the box value that numberBox shows drawing A1001 from the
    // counter.
    PODraft d;
    d.number = QStringLiteral("*AUTO*");
    d.date = QStringLiteral("03/15/2024");
    d.dateRequired = QStringLiteral("03/20/2024");
    d.receivedDate = QStringLiteral("03/18/2024");
    d.markReceived = markReceived;
    d.notes = QStringLiteral("Notes");
    d.terms = QStringLiteral("Net 30");
    d.vendNo = QStringLiteral("V10A");
    d.shortName = QStringLiteral("SUPPLY");
    d.keyCode = QStringLiteral("*none*");
    d.taxRate = QStringLiteral("0");
    d.sig1 = QStringLiteral("Sig one");
    // The padded first ship line lets newOrderIsStoredWhole check that IvShip1 is stored trimmed
    // as "Dock 1".
    d.ship = {QStringLiteral(" Dock 1 "), QStringLiteral("Town"), QString(), QString()};
    qvn::Decimal sum;
    // Net and total are the sum of the rows' extension cells; a row whose extension gives no
    // amount adds zero, so 1,000 × 1.00, a text row and 4 × 3 give 1012.00.
    for (const auto &[n, l] : rows) {
        // d.lines is indexed by the grid row itself, so rows 2 and 5 leave rows 1, 3 and 4 empty.
        InvoiceLine &line = d.lines[std::size_t(n)];
        SetGridLine(line, n, l.code, l.qty, l.description, l.price, l.taxed);
        sum += AmountOf(line.cell(kColExtension)).value_or(qvn::Decimal());
    }
    d.net = d.total = ShownAmount(sum);
    // The tax rate is "0", so tax is fixed at zero and total equals net.
    d.tax = QStringLiteral("0.00");
    return d;
}

// Numbers the lines consecutively from grid row 1: rows.size() is read before each append, so
// three lines land in rows 1, 2 and 3.
PODraft draftOf(const QList<Line> &lines, bool markReceived = false)
{
    QList<QPair<int, Line>> rows;
    for (const Line &l : lines)
        rows.append({int(rows.size()) + 1, l});
    return draftOf(rows, markReceived);
}

} // namespace

class TestPOPosting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numberBox_data();
    void numberBox();
    void linesInRowsTwoAndFiveReceived();
    void newOrderIsStoredWhole();
    void typedNumberStoredMeanwhileIsRefused();
    void receivedThenDeletedGivesStockBack();
    void deleteKeepsTheOtherNineCharacterTwin();
    void editLoadsOnlyItsOwnLines();
    void editPartlyReceived_data();
    void editPartlyReceived();
    void editEmptiesAReceivedLine();
    void editEmptiesAMiddleRow();
    void failureInEditsStockStepLeavesNothing();

private:
    // The store's tables in the order POTables takes them; each call points at the same open
    // tables, so postings see what earlier ones wrote.
    POTables tables() { return {&m_store->header, &m_store->lines, &m_store->counter, &m_store->products}; }
    // The date is ten days after the draft's 03/15/2024, and newOrderIsStoredWhole expects
    // iagedays "10"; ADMIN comes back as iulogin.
    PostingContext context() { return {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)}; }
    // One column of PODetRec in table order, which is how the tests compare line numbers,
    // quantities and receipt fields.
    QStringList linesField(const char *field) { return columnOf(m_store->db, "PODetRec", QString::fromLatin1(field)); }
    // Leaves the orders' table on the order, in edit state, as Edit does.
    void goToOrder(const QString &ivNum, bool lock);
    // A receipt of the receiving wizard: the first into the line, later ones as receipt rows.
    void receive(const QString &ivNum, const QString &code, const QString &quantity);

    // Made fresh in init and reset in cleanup, so each test starts on empty order tables and the
    // seeded stock.
    std::unique_ptr<PostingStore> m_store;
};

void TestPOPosting::init()
{
    // Seeds vendor V10A and the products whose on-hand values every test starts from: A 10, B 2
    // and NS 0, which is flagged PNoStock.
    m_store = std::make_unique<PostingStore>("PORec", "PODetRec", "POCounter");
    addVendor(m_store->db, "V10A", "Supply Co");
    addProduct(m_store->db, "A", "Apple", {{"ProdOnHand", "10"}});
    addProduct(m_store->db, "B", "Bolt", {{"ProdOnHand", "2"}});
    addProduct(m_store->db, "NS", "Service", {{"ProdOnHand", "0"}, {"PNoStock", "t"}});
}

void TestPOPosting::cleanup()
{
    m_store.reset();
    // Restores the month-first short date format after each test.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

void TestPOPosting::goToOrder(const QString &ivNum, bool lock)
{
    // Finds the header by the ponum index on IvNum; the posting functions work on whatever row the
    // header table is left on.
    m_store->header.setIndexName(QStringLiteral("ponum"));
    m_store->header.setKey();
    m_store->header.fieldByName(QStringLiteral("IvNum")).setAsString(ivNum);
    QVERIFY(m_store->header.gotoKey());
    // Edit-state entry stands in for the lock that Edit holds; the Delete tests pass false.
    if (lock)
        m_store->header.edit();
}

void TestPOPosting::receive(const QString &ivNum, const QString &code, const QString &quantity)
{
    Table lines(&m_store->db, QStringLiteral("PODetRec"));
    lines.open();
    bool first = true;
    // Finds the first "P" line of the order for the code; first becomes false once that line
    // already holds a received quantity.
    for (lines.first(); !lines.eof(); lines.next())
        if (lines.fieldByName("DtlPONum").asString() == ivNum && lines.fieldByName("DtlPCode").asString() == code &&
            lines.fieldByName("DtlType").asString() == "P") {
            first = lines.fieldByName("DtlRecQuan").asString().trimmed() == "0";
            // A first receipt is written into the order line itself with number A1001; later ones
            // become "L" receipt rows numbered A1002 with a blank ordered quantity.
            if (first) {
                lines.edit();
                lines.fieldByName("DtlRecQuan").setAsString(quantity);
                lines.fieldByName("DtlRecd").setAsString("Y");
                lines.fieldByName("DtlRecNum").setAsString("A1001");
                lines.post();
            }
            break;
        }
    if (!first)
        addRecord(m_store->db, "PODetRec",
                  {{"DtlType", "L"},
                   {"DtlPONum", ivNum},
                   {"DtlPCode", code},
                   {"DtlQuan", " "},
                   {"DtlRecQuan", quantity},
                   {"DtlRecd", "Y"},
                   {"DtlRecNum", "A1002"}});
    Table products(&m_store->db, QStringLiteral("Products"));
    products.open();
    // Stock moves as the wizard's would, so receiving 3 then 2 of A takes it from 10 to 15.
    MoveStock(products, code, qvn::toAmount(quantity));
}

void TestPOPosting::numberBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("ivNum");
    // "*AUTO*" and a blank box both draw from the counter; lower-case "*auto*" is taken as typed,
    // prefixed and upper-cased to "A*AUTO*"; nine typed characters become a ten-character number.
    QTest::newRow("auto") << "*AUTO*" << "A1001";
    QTest::newRow("blank") << "  " << "A1001";
    QTest::newRow("lower case is typed") << "*auto*" << "A*AUTO*";
    QTest::newRow("nine typed characters") << "ab3456789" << "AAB3456789";
}

void TestPOPosting::numberBox()
{
    QFETCH(QString, box);
    PODraft d = draftOf({{"A", "2", "Apple", "1.00"}});
    d.number = box;
    const NewPOResult r = PostNewPO(tables(), d, context());
    QTEST(r.ivNum, "ivNum");
    QCOMPARE(columnOf(m_store->db, "PORec", "IvNum"), QStringList{r.ivNum});
    QCOMPARE(linesField("DtlPONum"), QStringList{r.ivNum});
    // A single line gets index line number plus "01".
    QCOMPARE(linesField("DtlIndexLine"), QStringList{r.ivNum + "01"});
}

void TestPOPosting::linesInRowsTwoAndFiveReceived()
{
    const NewPOResult r =
        PostNewPO(tables(), draftOf({{2, {"A", "3", "Apple", "1.00"}}, {5, {"B", "1.5", "Bolt", "2.00"}}}, true),
                  context());
    QCOMPARE(r.lines, 2);
    QCOMPARE(linesField("DtlIndexLine"), (QStringList{"A100101", "A100102"}));
    QCOMPARE(linesField("DtlRecd"), (QStringList{"Y", "Y"}));
    QCOMPARE(linesField("DtlRecQuan"), (QStringList{"3", "1.5"}));
    QCOMPARE(linesField("DtlRecNum"), (QStringList{"Auto-Rec", "Auto-Rec"}));
    QCOMPARE(linesField("DtlRecDate"), (QStringList{"2024/03/18", "2024/03/18"}));
    QCOMPARE(m_store->onHand("A"), QStringLiteral("13"));
    QCOMPARE(m_store->onHand("B"), QStringLiteral("3.5"));
    QCOMPARE(columnOf(m_store->db, "PORec", "PORecDt"), QStringList{"2024/03/18"});
    QCOMPARE(columnOf(m_store->db, "PORec", "POAutoRec"), QStringList{"Y"});
}

void TestPOPosting::newOrderIsStoredWhole()
{
    const NewPOResult r = PostNewPO(
        tables(), draftOf({{"A", "1,000", "Apple", "1.00"}, {"", "1", "Text only", ""}, {"NS", "4", "Service", "3"}}),
        context());
    // r.number is the counter's plain value; the stored IvNum is "A1001".
    QCOMPARE(r.number, QStringLiteral("1001"));
    QCOMPARE(r.lines, 3);
    const QStringList header = recordFields(m_store->db, "PORec", "ponum", "IvNum", "A1001",
                                            {"IvTran", "IvDate",   "IvSortDt",  "IvMM",    "IvDD",
                                             "IvYY",   "IvCustNo", "IvSName",   "IvNotes", "IvTerms",
                                             "IvSKey", "IvTot",    "PODateReq", "PORecDt", "POAutoRec",
                                             "POSig1", "iagedays", "iulogin",   "IvShip1", "IvPrinted"});
    QCOMPARE(header, (QStringList{"O", "03/15/2024", "2024/03/15", "03", "15", "2024", "V10A", "SUPPLY", "Notes",
                                  "Net 30", "*none*", "1012.00", "2024/03/20", " ", "N", "Sig one", "10", "ADMIN",
                                  "Dock 1", ""}));
    QCOMPARE(linesField("DtlPCode"), (QStringList{"A", "", "NS"}));
    // "1,000" is stored without the group separator; the text row keeps its empty code but is
    // still a "P" line.
    QCOMPARE(linesField("DtlQuan"), (QStringList{"1000", "1", "4"}));
    QCOMPARE(linesField("DtlType"), QStringList(3, "P"));
    QCOMPARE(linesField("DtlRecd"), QStringList(3, "N"));
    QCOMPARE(linesField("DtlRecQuan"), QStringList(3, "0"));
    QCOMPARE(linesField("DtlRecNum"), QStringList(3, " "));
    // Not marked received: no stock moves.
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    // The counter's last value is the number just used.
    QCOMPARE(columnOf(m_store->db, "POCounter", "pnumber").constLast(), QStringLiteral("1001"));
}

void TestPOPosting::typedNumberStoredMeanwhileIsRefused()
{
    PODraft d = draftOf({{"A", "1", "Apple", "1.00"}});
    d.number = QStringLiteral("x5");
    // The hook stores AX5 after PostNewPO's own check of the typed number and before its
    // transaction, so the refusal comes from inside the posting. The checks that follow show that
    // only the hook's header exists and no lines were written.
    m_store->engine.beforeTransaction = [this] {
        addRecord(m_store->db, "PORec", {{"IvNum", "AX5"}, {"IvTran", "O"}});
    };
    try {
        PostNewPO(tables(), d, context());
        QFAIL("the number was stored twice");
    } catch (const NumberInUseError &e) {
        QCOMPARE(e.caption(), QStringLiteral("Duplicate PO Number"));
    }
    QCOMPARE(columnOf(m_store->db, "PORec", "IvNum"), QStringList{"AX5"});
    QVERIFY(linesField("DtlPONum").isEmpty());
    // Typed again, refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(NumberInUseError, PostNewPO(tables(), d, context()));
}

void TestPOPosting::receivedThenDeletedGivesStockBack()
{
    // Marked received, so A goes from 10 to 13; NS is flagged PNoStock and the code-less text row
    // moves nothing.
    PostNewPO(tables(), draftOf({{"A", "3", "Apple", "1.00"}, {"NS", "2", "Service", "1"}, {"", "1", "Text", ""}}, true),
              context());
    QCOMPARE(m_store->onHand("A"), QStringLiteral("13"));
    goToOrder("A1001", false);
    QVERIFY(DeletePO(tables()));
    // Delete takes the received 3 back out of A and removes the header and every line.
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    QCOMPARE(m_store->onHand("NS"), QStringLiteral("0"));
    QVERIFY(columnOf(m_store->db, "PORec", "IvNum").isEmpty());
    QVERIFY(linesField("DtlPONum").isEmpty());

    // An order never received has no receivers.
    PostNewPO(tables(), draftOf({{"A", "3", "Apple", "1.00"}}), context());
    goToOrder("A1002", false);
    // DeletePO returns false for the order that was never received, and stock is untouched.
    QVERIFY(!DeletePO(tables()));
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
}

void TestPOPosting::deleteKeepsTheOtherNineCharacterTwin()
{
    // Two typed numbers share their first eight characters; deleting A12345678X must leave both
    // lines of A123456789.
    for (const char *typed : {"123456789", "12345678X"}) {
        PODraft d = draftOf({{"A", "1", "Apple", "1.00"}, {"B", "2", "Bolt", "1.00"}});
        d.number = QString::fromLatin1(typed);
        PostNewPO(tables(), d, context());
    }
    goToOrder("A12345678X", false);
    DeletePO(tables());
    QCOMPARE(linesField("DtlPONum"), (QStringList{"A123456789", "A123456789"}));
    QCOMPARE(linesField("DtlIndexLine"), (QStringList{"A12345678901", "A12345678902"}));
}

void TestPOPosting::editLoadsOnlyItsOwnLines()
{
    // AU1, AU10 and AU101 begin alike; reading AU1 must not pick up the lines of the longer
    // numbers.
    for (const auto &[typed, code] : QList<QPair<QString, QString>>{{"U101", "B"}, {"U1", "A"}, {"u10", "NS"}}) {
        PODraft d = draftOf({{code, "1", "Item " + code, "1.00"}});
        d.number = typed;
        PostNewPO(tables(), d, context());
    }
    goToOrder("AU1", false);
    const StoredPO s = ReadStoredPO(tables(), QStringLiteral("M"), QStringLiteral("7"));
    QCOMPARE(s.storedLines, 1);
    QCOMPARE(s.lines[1].cell(kColCode), QStringLiteral("A"));
    QCOMPARE(s.date, QStringLiteral("03/15/2024"));
    QCOMPARE(s.dateRequired, QStringLiteral("03/20/2024"));
    // The order was never received, so the received date reads back empty.
    QCOMPARE(s.receivedDate, QString());
    QCOMPARE(s.taxRate, QStringLiteral("0"));
    QVERIFY(!s.closed);
}

void TestPOPosting::editPartlyReceived_data()
{
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("stockA");
    QTest::addColumn<QStringList>("received"); // DtlRecQuan of every row of the order, in table order
    // A ordered 10, received 3 then 2 (5 booked, stock 15); B ordered 4, nothing received.
    QTest::newRow("not marked") << false << "15" << QStringList{"3", "0", "2"};
    QTest::newRow("marked received") << true << "20" << QStringList{"3", "4", "2", "5"};
}

void TestPOPosting::editPartlyReceived()
{
    QFETCH(bool, mark);
    PostNewPO(tables(), draftOf({{"A", "10", "Apple", "1.00"}, {"B", "4", "Bolt", "1.00"}}), context());
    receive("A1001", "A", "3");
    receive("A1001", "A", "2");
    QCOMPARE(m_store->onHand("A"), QStringLiteral("15"));
    goToOrder("A1001", true);
    PostEditedPO(tables(), draftOf({{"A", "10", "Apple", "1.00"}, {"B", "4", "Bolt", "1.00"}}, mark), context());
    QTEST(m_store->onHand("A"), "stockA");
    QCOMPARE(m_store->onHand("B"), mark ? QStringLiteral("6") : QStringLiteral("2"));
    QTEST(linesField("DtlRecQuan"), "received");
    // The first receipt keeps the A1001 number that receive wrote, so Edit leaves existing
    // receipts as they were.
    QCOMPARE(linesField("DtlRecNum").first(), QStringLiteral("A1001"));
}

void TestPOPosting::editEmptiesAReceivedLine()
{
    PostNewPO(tables(), draftOf({{"A", "10", "Apple", "1.00"}, {"B", "4", "Bolt", "1.00"}}), context());
    receive("A1001", "A", "3");
    receive("A1001", "A", "2");
    goToOrder("A1001", true);
    PostEditedPO(tables(), draftOf({{2, {"B", "4", "Bolt", "1.00"}}}), context());
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    QCOMPARE(linesField("DtlPCode"), QStringList{"B"});
    QCOMPARE(linesField("DtlIndexLine"), QStringList{"A100102"});
}

void TestPOPosting::editEmptiesAMiddleRow()
{
    PostNewPO(tables(),
              draftOf({{"A", "1", "Apple", "1.00"}, {"B", "2", "Bolt", "1.00"}, {"", "", "Note", ""}}), context());
    goToOrder("A1001", true);
    PostEditedPO(tables(), draftOf({{1, {"A", "1", "Apple", "1.00"}}, {3, {"", "", "Note", ""}}, {4, {"NS", "1", "S", "1"}}}),
                 context());
    // Unlike a new posting, which numbers lines without gaps, Edit keeps each line's grid row:
    // rows 1, 3 and 4 give 01, 03 and 04.
    QCOMPARE(linesField("DtlIndexLine"), (QStringList{"A100101", "A100103", "A100104"}));
    QCOMPARE(linesField("DtlCoNum"), (QStringList{"02E", "02E", "01A"}));
    QCOMPARE(linesField("DtlDesc2"), (QStringList{"Apple", "Note", "S"}));
    // The header is back in browse state after Edit posts, so the lock taken by goToOrder is gone.
    QVERIFY(m_store->header.state() == Table::State::Browse);
}

void TestPOPosting::failureInEditsStockStepLeavesNothing()
{
    PostNewPO(tables(), draftOf({{"A", "1", "Apple", "1.00"}}), context());
    goToOrder("A1001", true);
    PODraft d = draftOf({{"A", "5", "Apple changed", "1.00"}}, true);
    // Makes the engine fail the Products update inside Edit's stock step; every check after the
    // throw compares with the order as first posted.
    m_store->engine.failUpdateOf = QStringLiteral("Products");
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, PostEditedPO(tables(), d, context()));
    m_store->engine.failUpdateOf.clear();
    QCOMPARE(m_store->onHand("A"), QStringLiteral("10"));
    QCOMPARE(linesField("DtlDesc2"), QStringList{"Apple"});
    QCOMPARE(linesField("DtlRecd"), QStringList{"N"});
    QCOMPARE(columnOf(m_store->db, "PORec", "PORecDt"), QStringList{" "});
    // The lock went with the failed posting.
    QVERIFY(m_store->header.state() == Table::State::Browse);
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestPOPosting)
#include "tst_poposting.moc"

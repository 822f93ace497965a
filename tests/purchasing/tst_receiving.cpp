// Receiving against purchase orders stored by the purchase order postings: loads, the checks of a receipt, and
// postings (first and later receipts, closing, exact decimals, stock flags, missing products), a failure in the
// middle of a posting, the header lock and receiver numbers drawn by two workstations, a refused receipt that draws
// no receiver number or names the one it skipped, and one whose header's lock went with a broken link.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/PostingStore.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "purchasing/POPosting.h"
#include "purchasing/Receiving.h"
#include "shell/common/CompanyGlobals.h"

#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::Table;

namespace {

// "code=quantity" pairs, comma-separated.
QMap<QString, QString> quantities(const QString &pairs)
{
    // Pieces without text are skipped; the key is what precedes the first '=' and the value all
    // that follows. QMap keeps the codes sorted, so "NS=2,ND=1" iterates ND before NS.
    QMap<QString, QString> q;
    for (const QString &pair : pairs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        q.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return q;
}

// Another workstation's database and receiving tables on the same engine, its lines open.
struct OtherWorkstation {
    // A second Database on the same engine, so its locks, transactions and counter draws are
    // separate from the store's. Only the lines are opened here; tests open orders themselves when
    // they need it.
    explicit OtherWorkstation(qvn::db::Engine &engine)
        : db(&engine), orders(&db, QStringLiteral("PORec")), lines(&db, QStringLiteral("PODetRec")),
          products(&db, QStringLiteral("Products")), counter(&db, QStringLiteral("RecvTbl"))
    {
        db.open();
        lines.open();
    }
    ReceiptTables tables() { return {&orders, &lines, &products, &counter}; }

    Database db;
    Table orders, lines, products, counter;
};

} // namespace

class TestReceiving : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void receipts_data();
    void receipts();
    void loadTakesOnlyItsOwnRows();
    void openItemsOnly();
    void checks_data();
    void checks();
    void duplicateReceiverNumber();
    void futureDate();
    void failureInTheMiddleLeavesEverything();
    void lockedHeaderIsRefused();
    void twoWorkstationsDrawDistinctNumbers();
    void receiptLoadedTwiceIsBookedOnce();
    void receiptOfWhatIsStillOutstanding();
    void refusedReceiptSkipsNoNumberSilently_data();
    void refusedReceiptSkipsNoNumberSilently();
    void receiptCutAfterItsHeaderLockNamesTheNumber();

private:
    // Stores an order of "code=quantity" lines (the code is the description too) under the typed number.
    void addOrder(const QString &number, const QString &lines);
    // Loads the order, enters In Today per code, checks and posts as the wizard does.
    ReceiptResult receive(const QString &poBox, const QString &inToday, const QString &receiver = "*AUTO*");
    // PORecDt stays " " until a receipt closes the order, then holds the receiver date year-first.
    QString receivedDate(const QString &ivNum)
    {
        return recordFields(m_store->db, "PORec", "ponum", "IvNum", ivNum, {"PORecDt"}).value(0);
    }
    // The counter is left out: receive draws its number itself, and tests posting with "*AUTO*"
    // set the counter on the tables they pass.
    ReceiptTables tables() { return {&m_store->header, &m_store->lines, &m_store->products}; }

    std::unique_ptr<PostingStore> m_store;
};

void TestReceiving::init()
{
    DateOrder = QStringLiteral("M");
    // DateOrder "M" makes the receipts' month-first dates valid. ND is flagged PNoDeplet and NS
    // PNoStock, and receipts of either leave stock at 0.
    m_store = std::make_unique<PostingStore>("PORec", "PODetRec", "RecvTbl", false);
    addVendor(m_store->db, "V10A", "Supply Co");
    addProduct(m_store->db, "A", "Apple", {{"ProdOnHand", "10"}});
    addProduct(m_store->db, "B", "Bolt", {{"ProdOnHand", "2"}});
    addProduct(m_store->db, "NS", "Service", {{"ProdOnHand", "0"}, {"PNoStock", "y"}});
    addProduct(m_store->db, "ND", "Design", {{"ProdOnHand", "0"}, {"PNoDeplet", "T"}});
}

void TestReceiving::cleanup()
{
    m_store.reset();
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
}

// The order goes in through PostNewPO on tables of its own; lines follow the map's code order,
// numbered from 1, and "-" stores a line with no code. Price 1.00 makes each extension equal its
// quantity.
void TestReceiving::addOrder(const QString &number, const QString &lines)
{
    Table orders(&m_store->db, QStringLiteral("PORec"));
    Table details(&m_store->db, QStringLiteral("PODetRec"));
    Table counter(&m_store->db, QStringLiteral("POCounter"));
    Table products(&m_store->db, QStringLiteral("Products"));
    orders.open();
    details.open();
    counter.open();
    PODraft d;
    d.number = number;
    d.date = QStringLiteral("03/15/2024");
    d.dateRequired = QStringLiteral("03/20/2024");
    d.vendNo = QStringLiteral("V10A");
    d.shortName = QStringLiteral("SUPPLY");
    d.taxRate = QStringLiteral("0");
    int n = 0;
    for (const auto &[code, quantity] : quantities(lines).asKeyValueRange()) {
        InvoiceLine &line = d.lines[std::size_t(++n)];
        line.cell(kColLine) = QString::number(n);
        line.cell(kColCode) = code == QLatin1String("-") ? QString() : code;
        line.cell(kColQuantity) = quantity;
        line.cell(kColDescription) = code + QStringLiteral(" item");
        line.cell(kColPrice) = QStringLiteral("1.00");
        line.cell(kColTaxed) = QStringLiteral("N");
        line.cell(kColExtension) = quantity;
    }
    PostNewPO({&orders, &details, &counter, &products}, d,
              {QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)});
}

ReceiptResult TestReceiving::receive(const QString &poBox, const QString &inToday, const QString &receiver)
{
    m_store->lines.open();
    // Loads every row, not just open ones; the open amount of the load travels with the entry.
    const ReceivingList list = LoadReceiving(m_store->lines, poBox, false);
    ReceiptEntry entry{poBox, receiver, QStringLiteral("03/25/2024"), list.rows, list.open().toShortest()};
    const QMap<QString, QString> q = quantities(inToday);
    // Only codes named in inToday are changed, and their balance is worked out again from ordered,
    // to date and In Today.
    for (ReceivingRow &row : entry.rows)
        if (q.contains(row.code)) {
            row.inToday = q.value(row.code);
            row.balance = ReceivingBalance(row.ordered, row.toDate, row.inToday);
        }
    // Refusals from the checks surface as runtime_error, so tests can expect a throw without
    // knowing which check refused.
    if (const std::optional<ReceiptRefusal> r = CheckReceiptEntry(entry, QStringLiteral("A")))
        throw std::runtime_error(r->notice.text.toStdString());
    if (DuplicateReceiverRefusal(m_store->lines, entry, QStringLiteral("A")))
        throw std::runtime_error("duplicate");
    // "*AUTO*" draws from RecvTbl before posting; a typed receiver number is passed on as typed.
    const QString number = receiver == QLatin1String("*AUTO*") ? DrawReceiverNumber(m_store->counter) : receiver;
    return PostReceipt(tables(), {list.poKey, number, QStringLiteral("A"), entry.receiverDate, QStringLiteral("M"),
                                  entry.rows, entry.openAmt});
}

void TestReceiving::receipts_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("receipts"); // In Today of each post, in turn
    QTest::addColumn<QString>("toDate");       // per code after the last, as the next load shows it
    QTest::addColumn<QString>("stock");
    QTest::addColumn<int>("receiptRows");
    QTest::addColumn<bool>("closed");
    QTest::newRow("first receipt into the line") << "A=3,B=2" << QStringList{"A=1"} << "A=1,B=0" << "A=11,B=2" << 0 << false;
    // Two posts of A=1 give 2 to date and stock 12: the first goes into the line, the second into
    // one receipt row.
    QTest::newRow("second receipt as a receipt row") << "A=3,B=2" << QStringList{"A=1", "A=1"} << "A=2,B=0" << "A=12,B=2" << 1 << false;
    QTest::newRow("all then post closes") << "A=3,B=2" << QStringList{"A=3,B=2"} << "A=3,B=2" << "A=13,B=4" << 0 << true;
    // B ordered 0.3 and received 0.1 then 0.2 closes exactly, and B's stock reads 2.3.
    QTest::newRow("0.1 and 0.2 against 0.3 close") << "A=3,B=0.3" << QStringList{"A=3,B=0.1", "B=0.2"} << "A=3,B=0.3" << "A=13,B=2.3" << 1 << true;
    // A negative In Today is booked: A shows -1 to date and stock falls from 10 to 9.
    QTest::newRow("negative In Today lowers stock") << "A=3" << QStringList{"A=-1"} << "A=-1" << "A=9" << 0 << false;
    QTest::newRow("no stock and no deplete move nothing") << "NS=2,ND=1" << QStringList{"NS=2,ND=1"} << "ND=1,NS=2" << "NS=0,ND=0" << 0 << true;
    // ZZ is no product: the order still closes, ZZ shows 0 to date, and result.missingProduct is
    // set.
    QTest::newRow("a missing product still closes") << "A=1,ZZ=5" << QStringList{"A=1,ZZ=5"} << "A=1,ZZ=0" << "A=11" << 0 << true;
    QTest::newRow("a line without code is not listed") << "A=1,-=4" << QStringList{"A=1"} << "A=1" << "A=11" << 0 << true;
}

void TestReceiving::receipts()
{
    QFETCH(QString, order);
    QFETCH(QStringList, receipts);
    QFETCH(QString, toDate);
    QFETCH(QString, stock);
    addOrder(QStringLiteral("101"), order);
    ReceiptResult result;
    for (const QString &r : receipts)
        result = receive(QStringLiteral(" a101 "), r);
    QCOMPARE(result.missingProduct, order.contains(QLatin1String("ZZ")));
    m_store->lines.open();
    const ReceivingList list = LoadReceiving(m_store->lines, QStringLiteral("A101"), false);
    QStringList shown;
    for (const ReceivingRow &row : list.rows)
        shown << row.code + QLatin1Char('=') + row.toDate;
    QCOMPARE(shown.join(QLatin1Char(',')), toDate);
    for (const auto &[code, onHandNow] : quantities(stock).asKeyValueRange())
        QCOMPARE(m_store->onHand(code), onHandNow);
    QTEST(int(columnOf(m_store->db, "PODetRec", "DtlType").count(QStringLiteral("L"))), "receiptRows");
    QFETCH(bool, closed);
    QCOMPARE(receivedDate(QStringLiteral("A101")), closed ? QStringLiteral("2024/03/25") : QStringLiteral(" "));
    const QStringList numbers = columnOf(m_store->db, "PODetRec", "DtlRecNum");
    // Each row's first post draws A1001 from the fresh counter.
    QVERIFY2(numbers.contains(QStringLiteral("A1001")), qPrintable(numbers.join(',')));
}

void TestReceiving::loadTakesOnlyItsOwnRows()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=1"));
    addOrder(QStringLiteral("101"), QStringLiteral("A=5,B=2"));
    addOrder(QStringLiteral("123456789"), QStringLiteral("B=7"));
    receive(QStringLiteral("A101"), QStringLiteral("A=5"));
    m_store->lines.open();
    // "a1" takes only A1's rows: its A shows 0 to date although A101's A was received.
    const ReceivingList one = LoadReceiving(m_store->lines, QStringLiteral("a1"), false);
    QCOMPARE(one.rows.size(), std::size_t(1));
    QCOMPARE(one.rows[0].toDate, QStringLiteral("0"));
    QCOMPARE(one.ordered.toShortest(), QStringLiteral("1"));
    // A nine-character typed number gives a ten-character key.
    const ReceivingList ten = LoadReceiving(m_store->lines, QStringLiteral("A123456789"), false);
    QCOMPARE(ten.poKey, QStringLiteral("A123456789"));
    QCOMPARE(ten.rows.size(), std::size_t(1));
    QCOMPARE(ten.rows[0].ordered, QStringLiteral("7"));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("15"));
}

void TestReceiving::openItemsOnly()
{
    addOrder(QStringLiteral("7"), QStringLiteral("A=2,B=1"));
    receive(QStringLiteral("A7"), QStringLiteral("A=2"));
    m_store->lines.open();
    // With open items only, the fully received A drops out and only B is listed.
    ReceivingList list = LoadReceiving(m_store->lines, QStringLiteral("A7"), true);
    QCOMPARE(list.rows.size(), std::size_t(1));
    QCOMPARE(list.rows[0].code, QStringLiteral("B"));
    QCOMPARE(ReceivingStateOf(list, true), ReceivingLoadState::Open);
    receive(QStringLiteral("A7"), QStringLiteral("B=1"));
    list = LoadReceiving(m_store->lines, QStringLiteral("A7"), true);
    // With B received too, an open-only load reports no open items, a full load reports closed
    // with open amount 0, and an unknown number reports not found.
    QCOMPARE(ReceivingStateOf(list, true), ReceivingLoadState::NoOpenItems);
    list = LoadReceiving(m_store->lines, QStringLiteral("A7"), false);
    QCOMPARE(ReceivingStateOf(list, false), ReceivingLoadState::Closed);
    QCOMPARE(list.open().toShortest(), QStringLiteral("0"));
    QCOMPARE(ReceivingStateOf(LoadReceiving(m_store->lines, QStringLiteral("A8"), false), false),
             ReceivingLoadState::NotFound);
}

void TestReceiving::checks_data()
{
    QTest::addColumn<QString>("poBox");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("inToday");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("caption"); // empty: accepted
    QTest::newRow("nothing listed") << "A1" << "*AUTO*" << "03/25/2024" << "1" << false << "Receiving Wizard";
    QTest::newRow("no PO number") << " " << "*AUTO*" << "03/25/2024" << "1" << true << "PO Number";
    QTest::newRow("no receiver number") << "A1" << " " << "03/25/2024" << "1" << true << "Receiver Number";
    // Ten characters are refused, nine fit.
    QTest::newRow("receiver number too long") << "A1" << "1234567890" << "03/25/2024" << "1" << true << "Receiver Number";
    QTest::newRow("nine characters fit") << "A1" << "123456789" << "03/25/2024" << "1" << true << "";
    QTest::newRow("no date") << "A1" << "*AUTO*" << "13/45/2024" << "1" << true << "Invoice Date";
    // The date needs its two-digit month; 13/45 is no date at all.
    QTest::newRow("short date") << "A1" << "*AUTO*" << "3/25/2024" << "1" << true << "Invoice Date";
    QTest::newRow("not a number") << "A1" << "*AUTO*" << "03/25/2024" << "1x" << true << "Received Amount Error";
    // In Today 4 against 3 ordered and 0 to date is refused, with a caption naming the product.
    QTest::newRow("more than ordered") << "A1" << "*AUTO*" << "03/25/2024" << "4" << true << "Product: Apple";
    QTest::newRow("nothing to receive") << "A1" << "*AUTO*" << "03/25/2024" << "0" << true << "Received Items";
    // An empty In Today is set to "0" in the entry, then refused as nothing received.
    QTest::newRow("empty counts as zero") << "A1" << "*AUTO*" << "03/25/2024" << "" << true << "Received Items";
    QTest::newRow("negative accepted") << "A1" << "*AUTO*" << "03/25/2024" << "-1" << true << "";
}

void TestReceiving::checks()
{
    QFETCH(QString, poBox);
    QFETCH(QString, receiver);
    QFETCH(QString, date);
    QFETCH(QString, inToday);
    QFETCH(bool, listed);
    QFETCH(QString, caption);
    // The open amount is "3", matching the one listed row ordered at 3 with nothing received.
    ReceiptEntry entry{poBox, receiver, date, {}, QStringLiteral("3")};
    if (listed)
        entry.rows.push_back({"Apple", "A", "1.00", "3", "P", "0", inToday, ReceivingBalance("3", "0", inToday)});
    const std::optional<ReceiptRefusal> r = CheckReceiptEntry(entry, QStringLiteral("A"));
    QCOMPARE(r ? r->notice.caption : QString(), caption);
    // CheckReceiptEntry writes the zero back into the entry it was given.
    if (listed && inToday.isEmpty())
        QCOMPARE(entry.rows[0].inToday, QStringLiteral("0"));
}

void TestReceiving::duplicateReceiverNumber()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=5"));
    // The typed "r55" is stored prefixed and upper-cased as "AR55".
    receive(QStringLiteral("A1"), QStringLiteral("A=1"), QStringLiteral("r55"));
    QCOMPARE(columnOf(m_store->db, "PODetRec", "DtlRecNum"), QStringList{"AR55"});
    // "R55" again is refused as a duplicate before posting, so A stays at 11.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, receive(QStringLiteral("A1"), QStringLiteral("A=1"), "R55"));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("11"));
    // "R5" is a different number from "R55" and is booked, taking A to 12.
    receive(QStringLiteral("A1"), QStringLiteral("A=1"), QStringLiteral("R5"));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("12"));
}

void TestReceiving::futureDate()
{
    const QDate today(2024, 3, 25);
    QVERIFY(ReceiverDateAfterToday(QStringLiteral("03/26/2024"), QStringLiteral("M"), today));
    QVERIFY(!ReceiverDateAfterToday(QStringLiteral("03/25/2024"), QStringLiteral("M"), today));
    // With day-first order "26/03/2024" is after today, and "04/03/2024" is 4 March and is not.
    QVERIFY(ReceiverDateAfterToday(QStringLiteral("26/03/2024"), QStringLiteral("D"), today));
    QVERIFY(!ReceiverDateAfterToday(QStringLiteral("04/03/2024"), QStringLiteral("D"), today));
}

void TestReceiving::failureInTheMiddleLeavesEverything()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=2,B=3"));
    const QStringList linesBefore = columnOf(m_store->db, "PODetRec", "DtlRecQuan");
    // The header update fails, after the receiver number was drawn.
    m_store->engine.failUpdateOf = QStringLiteral("PORec");
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, receive(QStringLiteral("A1"), QStringLiteral("A=2,B=3")));
    m_store->engine.failUpdateOf.clear();
    // Stock, the lines' received quantities and the received date are all as before the failed
    // posting.
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("10"));
    QCOMPARE(m_store->onHand(QStringLiteral("B")), QStringLiteral("2"));
    QCOMPARE(columnOf(m_store->db, "PODetRec", "DtlRecQuan"), linesBefore);
    QCOMPARE(receivedDate(QStringLiteral("A1")), QStringLiteral(" "));
    // The drawn number stays used; the header is free again.
    QCOMPARE(columnOf(m_store->db, "RecvTbl", "NRecNo").last(), QStringLiteral("1001"));
    receive(QStringLiteral("A1"), QStringLiteral("A=2,B=3"));
    QCOMPARE(receivedDate(QStringLiteral("A1")), QStringLiteral("2024/03/25"));
    QCOMPARE(columnOf(m_store->db, "PODetRec", "DtlRecNum"), (QStringList{"A1002", "A1002"}));
}

void TestReceiving::lockedHeaderIsRefused()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=2"));
    Database other(&m_store->engine);
    other.open();
    Table orders(&other, QStringLiteral("PORec"));
    orders.open();
    orders.first();
    // The other workstation holds the order's header in edit state.
    orders.edit();
    try {
        receive(QStringLiteral("A1"), QStringLiteral("A=2"));
        QFAIL("a locked order was received");
    } catch (const qvn::db::DbError &e) {
        // The receipt is refused with a lock error and no stock moves; once the lock is cancelled
        // the same receipt books.
        QCOMPARE(e.kind(), qvn::db::DbError::Kind::Locked);
    }
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("10"));
    orders.cancel();
    receive(QStringLiteral("A1"), QStringLiteral("A=2"));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("12"));
}

void TestReceiving::twoWorkstationsDrawDistinctNumbers()
{
    Database other(&m_store->engine);
    other.open();
    Table theirs(&other, QStringLiteral("RecvTbl"));
    QStringList drawn;
    // Draws alternate between the two connections, and the numbers run on without repeats from
    // 1001.
    for (int i = 0; i < 3; ++i) {
        drawn << DrawReceiverNumber(m_store->counter);
        drawn << DrawReceiverNumber(theirs);
    }
    QCOMPARE(drawn, (QStringList{"1001", "1002", "1003", "1004", "1005", "1006"}));
}

void TestReceiving::receiptLoadedTwiceIsBookedOnce()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=5,B=3"));
    // Two workstations load the order as the wizard does, each with In Today as typed.
    OtherWorkstation other(m_store->engine);
    // Each workstation loads the order before either posts; rows not named get In Today "0".
    const auto loaded = [](Table &lines, const QString &inToday) {
        ReceivingList list = LoadReceiving(lines, QStringLiteral("A1"), false);
        const QMap<QString, QString> q = quantities(inToday);
        for (ReceivingRow &row : list.rows)
            row.inToday = q.value(row.code, QStringLiteral("0"));
        return list;
    };
    m_store->lines.open();
    const ReceivingList mine = loaded(m_store->lines, QStringLiteral("A=5,B=3"));
    const ReceivingList theirs = loaded(other.lines, QStringLiteral("A=5"));
    const auto post = [](const ReceiptTables &tables, const ReceivingList &list) {
        return PostReceipt(tables, {list.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"),
                                    QStringLiteral("03/25/2024"), QStringLiteral("M"), list.rows,
                                    list.open().toShortest()});
    };
    ReceiptTables myTables = tables();
    myTables.counter = &m_store->counter;
    // Posting A 5 and B 3 closes the order.
    QVERIFY(post(myTables, mine).closed);
    try {
        // Their load still shows nothing received, so their A=5 is refused with
        // ReceiptChangedError rather than booked twice.
        post(other.tables(), theirs);
        QFAIL("a receipt loaded before another was booked");
    } catch (const ReceiptChangedError &e) {
        QCOMPARE(QString::fromStdString(e.what()), ReceiptChangedText(QStringLiteral("A1")));
        QVERIFY(ReceiptChangedText(QStringLiteral("A1")).contains(QLatin1String("PO A1 ")));
    }
    // The stock moved once.
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("15"));
    QCOMPARE(m_store->onHand(QStringLiteral("B")), QStringLiteral("5"));
    // Received stays 5 + 3 = 8, and the refused connection is left with no open transaction.
    QCOMPARE(LoadReceiving(m_store->lines, QStringLiteral("A1"), false).received, qvn::Decimal(8));
    QVERIFY(!other.db.inTransaction());
}

void TestReceiving::receiptOfWhatIsStillOutstanding()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=5,B=3"));
    OtherWorkstation other(m_store->engine);
    // Loaded here, then part of it received on the other workstation: refused, loaded again, and the rest goes
    // through.
    m_store->lines.open();
    // Loaded before receive books A=2 on this workstation, so its rows still show 0 to date.
    ReceivingList stale = LoadReceiving(m_store->lines, QStringLiteral("A1"), false);
    receive(QStringLiteral("A1"), QStringLiteral("A=2"));
    for (ReceivingRow &row : stale.rows)
        row.inToday = row.code == QLatin1String("A") ? QStringLiteral("5") : QStringLiteral("0");
    const ReceiptPosting posting{stale.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"),
                                 QStringLiteral("03/25/2024"), QStringLiteral("M"), stale.rows,
                                 stale.open().toShortest()};
    // The stale A=5 with 2 already received is refused, and A stays at 12.
    QVERIFY_THROWS_EXCEPTION(ReceiptChangedError,
                             PostReceipt(other.tables(), posting));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("12"));
    ReceivingList again = LoadReceiving(other.lines, QStringLiteral("A1"), false);
    // After a fresh load In Today is each row's outstanding (A 3, B 3), which closes the order and
    // takes A to 15 and B to 2 + 3 = 5.
    for (ReceivingRow &row : again.rows)
        row.inToday = ReceivingOutstanding(row.ordered, row.toDate);
    const ReceiptResult r = PostReceipt(other.tables(),
                                        {again.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"),
                                         QStringLiteral("03/25/2024"), QStringLiteral("M"), again.rows,
                                         again.open().toShortest()});
    QVERIFY(r.closed);
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("15"));
    QCOMPARE(m_store->onHand(QStringLiteral("B")), QStringLiteral("5"));
}

// How another workstation gets in the way of a receipt.
enum class Other {
    HoldsTheHeader,   // edits the order's header
    ReceivedFirst,    // booked a receipt of the order after this one was loaded
    ReceivesMeanwhile // books it after this receipt's checks, while its receiver number is drawn
};
Q_DECLARE_METATYPE(Other)

void TestReceiving::refusedReceiptSkipsNoNumberSilently_data()
{
    QTest::addColumn<Other>("other");
    QTest::addColumn<QString>("lastNumber"); // of RecvTbl afterwards
    QTest::addColumn<QString>("text");       // of the refusal
    // A held header refuses with a lock error before any number is drawn, so the text stays empty
    // and the counter stays at 1000.
    QTest::newRow("header held: no number drawn") << Other::HoldsTheHeader << "1000" << "";
    // A receipt booked before this one's posting refuses it without drawing, and the text names no
    // receiver number.
    QTest::newRow("received first: no number drawn") << Other::ReceivedFirst << "1000" << ReceiptChangedText("A1");
    // A receipt booked during the posting refuses it after 1001 was drawn, and the text names
    // A1001.
    QTest::newRow("received meanwhile: the number named") << Other::ReceivesMeanwhile << "1001" << ReceiptChangedText("A1", "A1001");
}

void TestReceiving::refusedReceiptSkipsNoNumberSilently()
{
    QFETCH(Other, other);
    QFETCH(QString, lastNumber);
    addOrder(QStringLiteral("1"), QStringLiteral("A=5"));
    m_store->lines.open();
    ReceivingList list = LoadReceiving(m_store->lines, QStringLiteral("A1"), false);
    list.rows[0].inToday = QStringLiteral("5");
    OtherWorkstation theirs(m_store->engine);
    theirs.orders.open();
    // Their receipt of two, written as the wizard's posting writes a first receipt into the line.
    const auto receiveTwo = [&theirs] {
        for (theirs.lines.first(); !theirs.lines.eof(); theirs.lines.next())
            if (theirs.lines.fieldByName(QStringLiteral("DtlPCode")).asString().trimmed() == QLatin1String("A")) {
                theirs.lines.edit();
                theirs.lines.fieldByName(QStringLiteral("DtlRecQuan")).setAsString(QStringLiteral("2"));
                theirs.lines.post();
                return;
            }
        QFAIL("no line A");
    };
    switch (other) {
    case Other::HoldsTheHeader:
        theirs.orders.first();
        theirs.orders.edit();
        break;
    case Other::ReceivedFirst: receiveTwo(); break;
    // beforeTransaction runs the other receipt when this posting is about to open its transaction,
    // which is after its number was drawn.
    case Other::ReceivesMeanwhile: m_store->engine.beforeTransaction = receiveTwo; break;
    }
    ReceiptTables mine = tables();
    mine.counter = &m_store->counter;
    QString text;
    try {
        PostReceipt(mine, {list.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"), QStringLiteral("03/25/2024"),
                           QStringLiteral("M"), list.rows, list.open().toShortest()});
        QFAIL("the receipt was booked");
    } catch (const ReceiptChangedError &e) {
        text = QString::fromStdString(e.what());
    } catch (const qvn::db::DbError &e) {
        QCOMPARE(e.kind(), qvn::db::DbError::Kind::Locked);
    }
    QTEST(text, "text");
    QCOMPARE(columnOf(m_store->db, "RecvTbl", "NRecNo").last(), lastNumber);
    // No drawn number reaches a line, and stock stays at 10.
    QCOMPARE(columnOf(m_store->db, "PODetRec", "DtlRecNum").filter(QStringLiteral("A10")), QStringList());
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("10"));
    // The header is free again, and the next receipt takes the next number.
    if (other == Other::HoldsTheHeader)
        theirs.orders.cancel();
    list = LoadReceiving(m_store->lines, QStringLiteral("A1"), false);
    list.rows[0].inToday = ReceivingOutstanding(list.rows[0].ordered, list.rows[0].toDate);
    const ReceiptResult r = PostReceipt(mine, {list.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"),
                                               QStringLiteral("03/25/2024"), QStringLiteral("M"), list.rows,
                                               list.open().toShortest()});
    // After the refusal a fresh receipt takes the counter's next value, 1001 or 1002.
    QCOMPARE(r.receiverNumber, QString::number(lastNumber.toInt() + 1));
}

void TestReceiving::receiptCutAfterItsHeaderLockNamesTheNumber()
{
    addOrder(QStringLiteral("1"), QStringLiteral("A=5"));
    m_store->lines.open();
    ReceivingList list = LoadReceiving(m_store->lines, QStringLiteral("A1"), false);
    list.rows[0].inToday = QStringLiteral("5");
    ReceiptTables mine = tables();
    mine.counter = &m_store->counter;
    const auto post = [&] {
        return PostReceipt(mine,
                           {list.poKey, QStringLiteral("*AUTO*"), QStringLiteral("A"), QStringLiteral("03/25/2024"),
                            QStringLiteral("M"), list.rows, list.open().toShortest()});
    };
    // The link breaks once the receiver number is drawn, under the header's lock, and the workstation hears of it
    // before the receipt's transaction: the lock went with the link, and the transaction would start on a new one.
    m_store->engine.breakAfterDraw = true;
    try {
        post();
        QFAIL("the receipt was booked without its header's lock");
    } catch (const qvn::db::DbError &e) {
        // Nothing was stored, and the message adds the lost-link text to the skipped-number text
        // naming A1001.
        QCOMPARE(e.outcome(), qvn::db::DbError::Outcome::NotStored);
        QCOMPARE(e.message(), Database::lostBeforeCommitText() + QLatin1Char(' ') +
                                  qvn::db::Posting::skippedNumberText(QStringLiteral("A1001")));
    }
    // 1001 stays drawn but unused, and the header gets no received date.
    QCOMPARE(columnOf(m_store->db, "RecvTbl", "NRecNo").last(), QStringLiteral("1001"));
    QCOMPARE(columnOf(m_store->db, "PODetRec", "DtlRecNum").filter(QStringLiteral("A10")), QStringList());
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("10"));
    QCOMPARE(receivedDate(QStringLiteral("A1")), QStringLiteral(" "));
    // The header is free again: posted once more, the receipt goes through with the next number.
    QCOMPARE(post().receiverNumber, QStringLiteral("1002"));
    QCOMPARE(receivedDate(QStringLiteral("A1")), QStringLiteral("2024/03/25"));
    QCOMPARE(m_store->onHand(QStringLiteral("A")), QStringLiteral("15"));
}

QTEST_MAIN(TestReceiving)
#include "tst_receiving.moc"

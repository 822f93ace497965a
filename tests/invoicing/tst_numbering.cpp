// Document numbers: the counter draw, the invoice number from the editor's number box with its user id letter,
// drawn numbers that skip numbers documents already hold, typed numbers on file refused, concurrent draws from
// two sessions, and the line keys of `idetail`.

#include "support/DataFolder.h"

#include "invoicing/Numbering.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"

#include <QSet>
#include <QtTest>

#include <thread>

using qvn::db::Database;
using qvn::db::Table;

namespace {

// Opens a fresh Table and walks it from first to eof, collecting the field as text in the table's
// own order.
QStringList column(Database &db, const QString &table, const QString &field)
{
    Table t(&db, table);
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(field).asString();
    return values;
}

// Appends an Invs row carrying only a number and a transaction kind, enough to hold the number.
void addDocument(Database &db, const QString &number, const QString &tran)
{
    Table t(&db, QStringLiteral("Invs"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("IvNum")).setAsString(number);
    t.fieldByName(QStringLiteral("IvTran")).setAsString(tran);
    t.post();
}

// Appends a row to icounter, so the value becomes the last one the next draw reads.
void setLastCounter(Database &db, const QString &value)
{
    Table t(&db, QStringLiteral("icounter"));
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("nxtnum")).setAsString(value);
    t.post();
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawAppendsTheNextNumber();
    void drawOpensAClosedCounter();
    void drawFromAnEmptyOrBadCounterFails_data();
    void drawFromAnEmptyOrBadCounterFails();
    void numberFromBox_data();
    void numberFromBox();
    void drawnNumbersSkipNumbersOnFile_data();
    void drawnNumbersSkipNumbersOnFile();
    void typedNumberOnFileIsRefused();
    void concurrentDrawsFromTwoSessions();
    void lineKeys_data();
    void lineKeys();

private:
    // A new folder is made for each test function in init; the counter table is created there but
    // left closed.
    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Table> m_counter;
};

void TestNumbering::init()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_db = std::make_unique<Database>(m_data->engine());
    m_db->open();
    m_counter = std::make_unique<Table>(m_db.get(), QStringLiteral("icounter"));
}

void TestNumbering::cleanup()
{
    // The counter is dropped before its database, and the database before the folder it uses.
    m_counter.reset();
    m_db.reset();
    m_data.reset();
}

// The counter holds one row, 1000. Each draw appends last + 1, so the rows become 1000, 1001 and
// then 1002.
void TestNumbering::drawAppendsTheNextNumber()
{
    m_counter->open();
    QCOMPARE(DrawCounterNumber(*m_counter), QStringLiteral("1001"));
    QCOMPARE(DrawCounterNumber(*m_counter), QStringLiteral("1002"));
    QCOMPARE(column(*m_db, "icounter", "nxtnum"), (QStringList{"1000", "1001", "1002"}));
    // The draw commits on its own: another session sees it at once.
    Database other(m_data->engine());
    QCOMPARE(column(other, "icounter", "nxtnum").constLast(), QStringLiteral("1002"));
}

void TestNumbering::drawOpensAClosedCounter()
{
    // A counter table that was never opened; the draw must open it itself.
    Table customers(m_db.get(), QStringLiteral("ccounter"));
    QVERIFY(!customers.isOpen());
    QCOMPARE(DrawCounterNumber(customers), QStringLiteral("1001"));
    QVERIFY(customers.isOpen());
}

void TestNumbering::drawFromAnEmptyOrBadCounterFails_data()
{
    // "-" is a marker for emptying the counter, not a value to store.
    QTest::addColumn<QString>("last"); // "-": the counter emptied
    QTest::newRow("empty counter") << "-";
    QTest::newRow("not a number") << "12A";
    QTest::newRow("blank") << "";
}

void TestNumbering::drawFromAnEmptyOrBadCounterFails()
{
    QFETCH(QString, last);
    m_counter->open();
    if (last == QLatin1String("-"))
        m_counter->emptyTable();
    else
        setLastCounter(*m_db, last);
    // Snapshot before the draw, so the check below proves a failed draw appends nothing.
    const QStringList before = column(*m_db, "icounter", "nxtnum");
    // "*AUTO*" makes InvoiceNumberFromBox draw, and a draw from an empty, non-numeric or blank
    // last value throws DbError.
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, InvoiceNumberFromBox(QStringLiteral("*AUTO*"), "A", *m_counter));
    QCOMPARE(column(*m_db, "icounter", "nxtnum"), before);
}

void TestNumbering::numberFromBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("shown"); // the box afterwards
    QTest::addColumn<QString>("ivNum");
    QTest::addColumn<bool>("drawn");
    // A box that is blank or holds "UTO" in capitals draws a number and then shows it, as with
    // "xxUTOyy". Lower-case "auto" is typed text. The user letter is upper-cased and put in front.
    QTest::newRow("*AUTO*") << "*AUTO*" << "A" << "1001" << "A1001" << true;
    QTest::newRow("empty") << "" << "A" << "1001" << "A1001" << true;
    QTest::newRow("blanks") << "   " << "A" << "1001" << "A1001" << true;
    QTest::newRow("any text holding UTO") << "xxUTOyy" << "B" << "1001" << "B1001" << true;
    QTest::newRow("auto in lower case is typed") << "auto" << "A" << "auto" << "AAUTO" << false;
    QTest::newRow("lower-case user id letter") << "*AUTO*" << "a" << "1001" << "A1001" << true;
    QTest::newRow("typed") << "  77 " << "A" << "  77 " << "A77" << false;
    QTest::newRow("typed lower-case letters") << "ab12" << "c" << "ab12" << "CAB12" << false;
    // A typed box is upper-cased and the full number is cut to ten characters: "A" plus
    // "123456789".
    QTest::newRow("typed, cut to ten") << "1234567890123" << "A" << "1234567890123" << "A123456789" << false;
}

void TestNumbering::numberFromBox()
{
    QFETCH(QString, box);
    QFETCH(QString, userId);
    QFETCH(QString, shown);
    QFETCH(QString, ivNum);
    QFETCH(bool, drawn);
    const InvoiceNumber n = InvoiceNumberFromBox(box, userId, *m_counter);
    QCOMPARE(n.box, shown);
    QCOMPARE(n.ivNum, ivNum);
    // Two rows means the seed plus one drawn; one row means the typed number drew nothing.
    QCOMPARE(column(*m_db, "icounter", "nxtnum").size(), drawn ? 2 : 1);
}

void TestNumbering::drawnNumbersSkipNumbersOnFile_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("ivNum"); // what the draw gives
    // Kinds I, Q, R, G and Z hold a number of their own. a1001 then counts as taken, whatever its
    // letter case, and the draw moves on to 1002.
    QTest::newRow("invoice") << "I" << "A1002";
    QTest::newRow("quote") << "Q" << "A1002";
    QTest::newRow("repeat master") << "R" << "A1002";
    QTest::newRow("generated invoice") << "G" << "A1002";
    QTest::newRow("invoice with partial payments") << "Z" << "A1002";
    // Payment rows repeat their invoice's number by design; they hold no number of their own.
    QTest::newRow("partial payment") << "X" << "A1001";
    QTest::newRow("deposit applied") << "T" << "A1001";
}

void TestNumbering::drawnNumbersSkipNumbersOnFile()
{
    QFETCH(QString, tran);
    QFETCH(QString, ivNum);
    // Typed on another workstation, the number overtook the counter; also found in another letter case.
    addDocument(*m_db, "a1001", tran);
    QStringList told;
    // The callback is told each drawn number, and an empty string says the previous one was taken
    // back.
    const InvoiceNumber n = InvoiceNumberFromBox("*AUTO*", "A", *m_counter,
                                                 [&](const QString &drawn) { told << drawn; });
    QCOMPARE(n.ivNum, ivNum);
    QCOMPARE(n.box, ivNum.mid(1));
    // Each number is told as drawn before it is checked; one a document holds is taken back, as no number skipped.
    QCOMPARE(told, ivNum == QLatin1String("A1001") ? QStringList{"A1001"} : QStringList({"A1001", "", "A1002"}));
    // Each number drawn stays used.
    QCOMPARE(column(*m_db, "icounter", "nxtnum").constLast(), ivNum.mid(1));
}

void TestNumbering::typedNumberOnFileIsRefused()
{
    // A77 is held by a quote, which is enough to refuse the typed "77".
    addDocument(*m_db, "A77", "Q");
    try {
        InvoiceNumberFromBox("77", "A", *m_counter);
        QFAIL("a number on file was handed out");
    } catch (const NumberInUseError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString::fromLatin1(kDuplicateInvoiceNumberText));
        QCOMPARE(e.caption(), QStringLiteral("Duplicate Invoice Number"));
    }
    // The next number is not held and goes through, so the refusal applies to the held number
    // alone.
    QCOMPARE(InvoiceNumberFromBox("78", "A", *m_counter).ivNum, QStringLiteral("A78"));
}

// Two threads, each with its own Database and counter table on the shared engine, draw 25 numbers
// apiece.
void TestNumbering::concurrentDrawsFromTwoSessions()
{
    constexpr int perSession = 25;
    QStringList drawn[2];
    std::string failure[2];
    // Exceptions are caught inside the thread, since one leaving a std::thread ends the process.
    // Each is kept as text and reported after the join.
    auto draw = [&](int s) {
        try {
            Database db(m_data->engine());
            db.open();
            Table counter(&db, QStringLiteral("icounter"));
            for (int i = 0; i < perSession; ++i)
                drawn[s] << DrawCounterNumber(counter);
        } catch (const std::exception &e) {
            failure[s] = e.what();
        }
    };
    std::thread first(draw, 0);
    std::thread second(draw, 1);
    first.join();
    second.join();
    QVERIFY2(failure[0].empty() && failure[1].empty(), (failure[0] + failure[1]).c_str());
    QSet<QString> all;
    for (const QStringList &numbers : drawn)
        for (const QString &n : numbers)
            all.insert(n);
    // Fifty distinct values mean no number was handed out twice. The loop below shows they are
    // exactly 1001 to 1050, with no gap.
    QCOMPARE(all.size(), 2 * perSession);
    for (int n = 1001; n <= 1000 + 2 * perSession; ++n)
        QVERIFY2(all.contains(QString::number(n)), qPrintable(QString::number(n)));
}

void TestNumbering::lineKeys_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("key");
    QTest::newRow("first") << 1 << "A104101";
    QTest::newRow("3") << 3 << "A104103";
    QTest::newRow("7") << 7 << "A104107";
    QTest::newRow("10") << 10 << "A104110";
    QTest::newRow("last") << 99 << "A104199";
}

void TestNumbering::lineKeys()
{
    QFETCH(int, line);
    QFETCH(QString, key);
    QCOMPARE(DetailLineKey("A1041", line), key);
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"

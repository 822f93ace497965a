// Every kind of posting of the program over a real qvnserver, with the link cut after each of its requests in turn
// (every request, not a sample): cut at once before the request leaves, cut once the server has answered it (the
// answer lost), and cut once the answer has come, the workstation hearing of it before its next request (as it does
// when it handles its events after a number draw). Whatever step the cut meets (a number draw, the check of a drawn
// number, the opening of a table, a header search or lock, the commit, the e-mail mark), the posting answers "stored"
// or "not stored", never a bare lost connection, the answer is what the tables hold, and a posting not stored names
// the number drawn for it once the workstation had it.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"
#include "support/Relay.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

#include "documents/DocumentEmail.h"
#include "invoicing/InvoicePosting.h"
#include "invoicing/Numbering.h"
#include "invoicing/PaymentPosting.h"
#include "invoicing/Payments.h"
#include "masterdata/Party.h"
#include "masterdata/PartyPostings.h"
#include "masterdata/Product.h"
#include "masterdata/ProductPostings.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/POPosting.h"
#include "purchasing/Receiving.h"

#include <QtTest>

#include <functional>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::DbError;
using qvn::db::Table;

namespace {

enum class Cut { AtOnce, AnswerLost, Heard };

// The remote engine, counting the requests of its sessions; the request numbered cutAt is cut as the test says.
class CuttingEngine : public WrappingEngine {
public:
    CuttingEngine(qvn::db::Engine *inner, Relay &relay) : WrappingEngine(inner), m_relay(relay) {}
    int requests = 0;
    int cutAt = 0; // 0: none
    Cut cut = Cut::AtOnce;
    QString drawn; // the counter's value the last number draw answered with

protected:
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> session) override
    {
        return std::make_unique<Session>(std::move(session), this);
    }

private:
    void request()
    {
        if (++requests != cutAt)
            return;
        if (cut == Cut::AtOnce)
            m_relay.cutNow();
        else if (cut == Cut::AnswerLost)
            m_relay.cutWhenAnswered();
    }
    void answered(qvn::db::SessionBackend &session)
    {
        if (requests != cutAt || cut != Cut::Heard)
            return;
        m_relay.cutNow();
        if (!waitFor([&] { return !session.isConnected(); }, 30000))
            qWarning("the workstation did not hear of the cut");
    }
    class Session : public ForwardingSession {
    public:
        Session(std::unique_ptr<qvn::db::SessionBackend> inner, CuttingEngine *engine)
            : ForwardingSession(std::move(inner)), m_engine(engine)
        {
        }
        qvn::db::Row drawCounter(const QString &table, int timeoutMs) override
        {
            qvn::db::Row row = ForwardingSession::drawCounter(table, timeoutMs);
            m_engine->drawn = row.value(0).trimmed();
            return row;
        }

    protected:
        void beforeRequest() override { m_engine->request(); }
        void afterRequest() override { m_engine->answered(inner()); }

    private:
        CuttingEngine *m_engine;
    };
    Relay &m_relay;
};

const PostingContext kContext{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), QDate(2024, 3, 25)};

void setLine(InvoiceLine &line, const QString &code, const QString &quantity)
{
    line.cell(kColLine) = QStringLiteral("1");
    line.cell(kColCode) = code;
    line.cell(kColQuantity) = quantity;
    line.cell(kColDescription) = QStringLiteral("Apple");
    line.cell(kColPrice) = QStringLiteral("5.00");
    line.cell(kColTaxed) = QStringLiteral("N");
    line.cell(kColExtension) = QStringLiteral("10.00");
}

InvoiceDraft invoiceDraft()
{
    InvoiceDraft d;
    d.number = QStringLiteral("*AUTO*");
    d.date = QStringLiteral("03/15/2024");
    d.custNo = QStringLiteral("C1");
    d.shortName = QStringLiteral("ACME");
    d.taxRate = QStringLiteral("0");
    d.paid = QStringLiteral("0.00");
    setLine(d.lines[1], QStringLiteral("A"), QStringLiteral("2"));
    d.net = d.total = QStringLiteral("10.00");
    d.tax = QStringLiteral("0.00");
    return d;
}

PODraft poDraft()
{
    PODraft d;
    d.number = QStringLiteral("*AUTO*");
    d.date = d.dateRequired = d.receivedDate = QStringLiteral("03/15/2024");
    d.vendNo = QStringLiteral("V1");
    d.shortName = QStringLiteral("SUPPLY");
    d.taxRate = QStringLiteral("0");
    setLine(d.lines[1], QStringLiteral("A"), QStringLiteral("2"));
    d.net = d.total = QStringLiteral("10.00");
    d.tax = QStringLiteral("0.00");
    return d;
}

// One kind of posting: set up before each trial (on the checker's database, with what the window would have read
// before the posting), the posting itself on the workstation's (with the tables its window holds open), and what of the
// trial's posting the tables hold (read before and after: stored when it changed; a posting found half stored says
// "half").
struct Kind {
    std::function<void(Database &checker, int trial)> prepare;
    // begin is called once the tables the window holds open are open, just before the posting.
    std::function<void(Database &workstation, int trial, const std::function<void()> &begin)> post;
    std::function<QString(Database &checker, int trial)> state;
    // The number a counter value drawn for the posting gives (the user letter "A" joined to it); empty for a posting
    // that draws none.
    std::function<QString(const QString &drawn)> numberOf;
};

QString userLetterFirst(const QString &drawn)
{
    return QLatin1Char('A') + drawn;
}

// What prepare read for the posting.
PaymentItem g_paid;
ReceivingList g_receiving;
qvn::db::Bookmark g_invoiceRow;

QString stockOfA(Database &db)
{
    return productFields(db, QStringLiteral("A"), {QStringLiteral("ProdOnHand")}).value(0).trimmed();
}

QString numbered(const char *prefix, int trial)
{
    return QString::fromLatin1(prefix) + QString::number(trial);
}

QStringList rowsWhere(Database &db, const QString &table, const QString &field, const QString &value)
{
    QStringList found;
    for (const QString &v : columnOf(db, table, field))
        if (v.trimmed().compare(value, Qt::CaseInsensitive) == 0)
            found << v;
    return found;
}

Kind kindNamed(const QString &name)
{
    if (name == QLatin1String("invoice"))
        return {[](Database &, int) {},
                [](Database &db, int, const std::function<void()> &begin) {
                    Table invs(&db, QStringLiteral("Invs")), lines(&db, QStringLiteral("idetail")),
                        counter(&db, QStringLiteral("icounter")), products(&db, QStringLiteral("Products"));
                    invs.open();
                    lines.open();
                    begin();
                    PostNewInvoice({&invs, &lines, &counter, &products}, invoiceDraft(), kContext);
                },
                [](Database &db, int) {
                    const qsizetype rows = columnOf(db, QStringLiteral("Invs"), QStringLiteral("IvNum")).size();
                    const bool whole = stockOfA(db) == QString::number(1000 - 2 * rows);
                    return QString::number(rows) + (whole ? QString() : QStringLiteral(" half"));
                },
                userLetterFirst};
    if (name == QLatin1String("payment"))
        return {[](Database &db, int trial) {
                    addRecord(db, QStringLiteral("Invs"),
                              {{"IvNum", numbered("P", trial)},
                               {"IvTran", "I"},
                               {"IvCustNo", numbered("PC", trial)},
                               {"IvDate", "03/01/2024"},
                               {"IvSortDt", "2024/03/01"},
                               {"IvTot", "100.00"},
                               {"IvBalDue", "100.00"}});
                    g_paid = ReadOpenItems(db, numbered("PC", trial), QStringLiteral("M")).items.value(0);
                    g_paid.amount = g_paid.listedBalance;
                },
                [](Database &db, int trial, const std::function<void()> &begin) {
                    begin();
                    PostPayment(db,
                                {{g_paid},
                                 QStringLiteral("03/20/2024"),
                                 QStringLiteral("Check"),
                                 numbered("PC", trial),
                                 QStringLiteral("ACME")},
                                kContext);
                },
                [](Database &db, int trial) {
                    return recordFields(db, QStringLiteral("Invs"), QStringLiteral("ino"), QStringLiteral("IvNum"),
                                        numbered("P", trial), {QStringLiteral("IvPaid"), QStringLiteral("IvBalDue")})
                        .join(QLatin1Char('|'));
                },
                {}};
    if (name == QLatin1String("purchase order"))
        return {[](Database &, int) {},
                [](Database &db, int, const std::function<void()> &begin) {
                    Table orders(&db, QStringLiteral("PORec")), lines(&db, QStringLiteral("PODetRec")),
                        counter(&db, QStringLiteral("POCounter")), products(&db, QStringLiteral("Products"));
                    orders.open();
                    lines.open();
                    begin();
                    PostNewPO({&orders, &lines, &counter, &products}, poDraft(), kContext);
                },
                [](Database &db, int) {
                    return QString::number(columnOf(db, QStringLiteral("PORec"), QStringLiteral("IvNum")).size()) +
                           QLatin1Char('|') +
                           QString::number(columnOf(db, QStringLiteral("PODetRec"), QStringLiteral("DtlPONum")).size());
                },
                userLetterFirst};
    if (name == QLatin1String("receipt"))
        return {[](Database &db, int trial) {
                    addRecord(db, QStringLiteral("PORec"), {{"IvNum", numbered("R", trial)}, {"IvCustNo", "V1"}});
                    addRecord(db, QStringLiteral("PODetRec"),
                              {{"DtlPONum", numbered("R", trial)},
                               {"DtlPCode", "A"},
                               {"DtlQuan", "5"},
                               {"DtlType", "P"},
                               {"DtlUnitPr", "1.00"},
                               {"DtlVendNo", "V1"}});
                    Table lines(&db, QStringLiteral("PODetRec"));
                    lines.open();
                    g_receiving = LoadReceiving(lines, numbered("R", trial), false);
                    for (ReceivingRow &row : g_receiving.rows)
                        row.inToday = QStringLiteral("5");
                },
                [](Database &db, int, const std::function<void()> &begin) {
                    Table orders(&db, QStringLiteral("PORec")), lines(&db, QStringLiteral("PODetRec")),
                        counter(&db, QStringLiteral("RecvTbl")), products(&db, QStringLiteral("Products"));
                    begin();
                    PostReceipt({&orders, &lines, &products, &counter},
                                {g_receiving.poKey, QString::fromLatin1(kAutoReceiver), QStringLiteral("A"),
                                 QStringLiteral("03/25/2024"), QStringLiteral("M"), g_receiving.rows,
                                 g_receiving.open().toShortest()});
                },
                [](Database &db, int trial) {
                    Table lines(&db, QStringLiteral("PODetRec"));
                    lines.open();
                    const qvn::Decimal received = LoadReceiving(lines, numbered("R", trial), false).received;
                    const QString closed = recordFields(db, QStringLiteral("PORec"), QStringLiteral("ponum"),
                                                        QStringLiteral("IvNum"), numbered("R", trial),
                                                        {QStringLiteral("PORecDt")})
                                               .value(0)
                                               .trimmed();
                    const bool whole = received.isZero() == closed.isEmpty();
                    return received.toShortest() + (whole ? QString() : QStringLiteral(" half"));
                },
                userLetterFirst};
    if (name == QLatin1String("customer"))
        return {[](Database &, int) {},
                [](Database &db, int trial, const std::function<void()> &begin) {
                    Table parties(&db, QStringLiteral("Customer")), counter(&db, QStringLiteral("ccounter"));
                    parties.open();
                    PartyFields f = NewPartyFields(QStringLiteral("Net 30"));
                    f.name = numbered("Cut ", trial);
                    begin();
                    AddParty(parties, counter, f, QStringLiteral("A"), CustomerParty());
                },
                [](Database &db, int trial) {
                    return QString::number(
                        rowsWhere(db, QStringLiteral("Customer"), QStringLiteral("CustName"), numbered("Cut ", trial))
                            .size());
                },
                [](const QString &drawn) { return drawn + QLatin1Char('A'); }};
    if (name == QLatin1String("product"))
        return {
            [](Database &, int) {},
            [](Database &db, int trial, const std::function<void()> &begin) {
                Table products(&db, QStringLiteral("Products"));
                products.open();
                ProductFields f = NewProductFields();
                f.code = numbered("N", trial);
                f.description = QStringLiteral("Nut");
                begin();
                AddProduct(products, f, QStringLiteral("03/07/2024"), false);
            },
            [](Database &db, int trial) {
                return QString::number(
                    rowsWhere(db, QStringLiteral("Products"), QStringLiteral("ProdCode"), numbered("N", trial)).size());
            },
            {}};
    // The e-mailed mark of an invoice.
    return {[](Database &db, int trial) {
                addRecord(db, QStringLiteral("Invs"),
                          {{"IvNum", numbered("E", trial)}, {"IvTran", "I"}, {"IvCustNo", "C1"}, {"IvPrinted", "N"}});
                Table invs(&db, QStringLiteral("Invs"));
                invs.setIndexName(QStringLiteral("ino"));
                invs.open();
                invs.setKey();
                invs.fieldByName(QStringLiteral("IvNum")).setAsString(numbered("E", trial));
                invs.gotoKey();
                g_invoiceRow = invs.bookmark();
            },
            [](Database &db, int, const std::function<void()> &begin) {
                // The mark shows its own error; it goes on here as the error it showed, for the test to read.
                qvn::ui::DialogScript script;
                script.autoOk();
                begin();
                if (MarkEmailed(db, QStringLiteral("Invs"), g_invoiceRow, QDate(2024, 3, 25)))
                    return;
                const QString told = script.messageTexts().value(0);
                const bool notStored = told == Database::lostBeforeCommitText() ||
                                       told == Database::lostCommitText(DbError::Outcome::NotStored);
                throw DbError(DbError::Kind::Connection, told,
                              notStored ? DbError::Outcome::NotStored : DbError::Outcome::None);
            },
            [](Database &db, int trial) {
                return recordFields(db, QStringLiteral("Invs"), QStringLiteral("ino"), QStringLiteral("IvNum"),
                                    numbered("E", trial), {QStringLiteral("IvPrinted"), QStringLiteral("IvEMDate")})
                    .join(QLatin1Char('|'));
            },
            {}};
}

} // namespace

class TestEveryCut : public QObject {
    Q_OBJECT

private slots:
    void everyRequestOfAPosting_data();
    void everyRequestOfAPosting();
};

void TestEveryCut::everyRequestOfAPosting_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"invoice", "payment", "purchase order", "receipt", "customer", "product", "e-mail mark"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestEveryCut::everyRequestOfAPosting()
{
    QFETCH(QString, kind);
    DataFolder data;
    ServerProcess server(data.path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    Relay relay(server.port());
    std::unique_ptr<qvn::remote::RemoteEngine> remote = loggedInEngine(relay.address());
    std::unique_ptr<qvn::remote::RemoteEngine> checking = loggedInEngine(server.address());
    CuttingEngine engine(remote.get(), relay);
    Database checker(checking.get());
    addCustomer(checker, QStringLiteral("C1"), QStringLiteral("Acme"), {{"CShortName", "ACME"}});
    addVendor(checker, QStringLiteral("V1"), QStringLiteral("Supply"), {{"CShortName", "SUPPLY"}});
    addProduct(checker, QStringLiteral("A"), QStringLiteral("Apple"), {{"ProdOnHand", "1000"}});
    const Kind k = kindNamed(kind);

    // The posting once without a cut: how many requests it makes.
    int trial = 0;
    int requests = 0;
    {
        Database db(&engine);
        k.prepare(checker, trial);
        const QString before = k.state(checker, trial);
        k.post(db, trial, [&] { engine.requests = 0; });
        requests = engine.requests;
        QVERIFY(k.state(checker, trial) != before);
    }
    QVERIFY(requests > 3);
    const int clients = checking->clientCount();

    int storedCount = 1, notStoredCount = 0;
    for (int at = 1; at <= requests; ++at) {
        for (const Cut cut : {Cut::AtOnce, Cut::AnswerLost, Cut::Heard}) {
            ++trial;
            k.prepare(checker, trial);
            const QString before = k.state(checker, trial);
            Database db(&engine);
            QString lostAnswer;
            db.setLostCommitNotice([&](const QString &text) { lostAnswer = text; });
            engine.cut = cut;
            engine.drawn.clear();
            DbError::Outcome outcome = DbError::Outcome::None;
            QString told;
            bool failed = false;
            try {
                k.post(db, trial, [&] {
                    engine.requests = 0;
                    engine.cutAt = at;
                });
            } catch (const DbError &e) {
                failed = true;
                outcome = e.outcome();
                told = e.message();
            } catch (const std::exception &e) {
                failed = true;
                told = QString::fromUtf8(e.what());
            }
            engine.cutAt = 0;
            const QString where = QStringLiteral("%1, request %2 of %3, %4: %5")
                                      .arg(kind)
                                      .arg(at)
                                      .arg(requests)
                                      .arg(cut == Cut::AtOnce       ? QStringLiteral("cut at once")
                                           : cut == Cut::AnswerLost ? QStringLiteral("answer lost")
                                                                    : QStringLiteral("cut heard once answered"),
                                           told);
            // "Stored" or "not stored", and true.
            QVERIFY2(!failed || outcome == DbError::Outcome::NotStored, qPrintable(where));
            // A number the workstation had drawn for it is named as skipped.
            if (failed && k.numberOf && !engine.drawn.isEmpty())
                QVERIFY2(told.contains(qvn::db::Posting::skippedNumberText(k.numberOf(engine.drawn))),
                         qPrintable(where));
            const QString after = k.state(checker, trial);
            QVERIFY2(!after.contains(QLatin1String("half")), qPrintable(where));
            QVERIFY2((after != before) == !failed,
                     qPrintable(where + QStringLiteral(" (%1 -> %2)").arg(before, after)));
            failed ? ++notStoredCount : ++storedCount;
            db.close();
            // The engine's idle connection may have been cut with the others: a request finds that out (as the
            // program's next one would), so that the next trial's window opens its tables on a live one.
            try {
                remote->clientCount();
            } catch (const DbError &) {
            }
            // The cut session's locks end with it on the server before the next trial.
            QVERIFY2(waitFor([&] { return checking->clientCount() <= clients; }, 10000), qPrintable(where));
        }
    }
    QVERIFY(notStoredCount > 0);
}

QTEST_MAIN(TestEveryCut)
#include "tst_everycut.moc"

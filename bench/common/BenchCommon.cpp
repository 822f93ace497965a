/*
 * Shared machinery of the benches. It holds deterministic field values for customers, products and
 * invoice documents, company folders built from them, timing and median helpers, a qvnserver child
 * process on loopback, quick mode and error reporting. The value builders are pure functions of
 * their indexes, and headerFields and lineFields tie each line to its header through the same
 * document number. The timed helpers return milliseconds through msSince and add what they read
 * into g_sink. measurePairs interleaves two measured sides after one warm-up call of each.
 */
#include "common/BenchCommon.h"

#include "platform/db/Backend.h"
#include "platform/db/CompanyDatabase.h"
#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace qvn::db;

namespace qvn::bench {

// Every read in these helpers adds into it; the sum itself means nothing and only keeps each
// read's result in use.
quint64 g_sink = 0;

namespace {

// kWords1 holds 24 words and kWords2 holds 14, the moduli that customerName and seekKeys use.
const char *const kWords1[] = {"Acme",    "baker", "Central", "delta", "Eastern", "fair",   "Global", "harbor",
                               "Island",  "jade",  "Kent",    "lake",  "Metro",   "north",  "Oak",    "pine",
                               "Quality", "river", "Summit",  "tri",   "Union",   "valley", "West",   "york"};
const char *const kWords2[] = {"Supply",   "services", "Trading", "farms",    "Motors",   "foods", "Electric",
                               "builders", "Paper",    "systems", "Hardware", "partners", "Tools", "books"};

QString customerName(int i)
{
    // The product is taken in 64 bits so that i * 7919 cannot overflow an int. p, in
    // 0..kCustomers-1, picks both words and is printed as five digits, so p = 30 gives "Global
    // services 00030".
    const int p = int(qint64(i) * 7919 % kCustomers);
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kWords1[p % 24]), QLatin1String(kWords2[(p / 24) % 14]))
        .arg(p, 5, 10, QLatin1Char('0'));
}

void setFields(Table &table, const QHash<QString, QString> &values)
{
    // QHash order is unspecified, so the fields are set in no fixed order.
    for (auto it = values.begin(); it != values.end(); ++it)
        table.fieldByName(it.key()).setAsString(it.value());
}

} // namespace

QString productCode(int i)
{
    // For example, 42 gives "P00042".
    return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString lineProductCode(int doc, int line)
{
    // Line `line` of document `doc` takes product (doc * kLines + line) % kProducts, so
    // consecutive lines and documents walk through the products and wrap at the end.
    return productCode((doc * kLines + line) % kProducts);
}

QString lessOne(const QString &onHand)
{
    // Text that is no number reads as 0, giving "-1".
    return QString::number(onHand.toLongLong() - 1);
}

QHash<QString, QString> customerFields(int i)
{
    // Customer i gets the number 1000 + i followed by A, so customer 42 is "1042A", the customer
    // named in every header from headerFields.
    const QString no = QStringLiteral("%1A").arg(1000 + i);
    return {{QStringLiteral("CustNo"), no},
            {QStringLiteral("CustName"), customerName(i)},
            {QStringLiteral("CShortName"), customerName(i).left(10)},
            {QStringLiteral("CType"), QStringLiteral("Retail")},
            {QStringLiteral("CPayTerms"), QStringLiteral("Net 30 Days")},
            {QStringLiteral("CustAdd1"), customerName(i)},
            {QStringLiteral("CustAdd2"), QStringLiteral("%1 Main Street").arg(i % 997)},
            {QStringLiteral("CustAdd3"), QStringLiteral("Springfield, IL 62701")},
            {QStringLiteral("CustShp1"), customerName(i)},
            {QStringLiteral("CustShp2"), QStringLiteral("%1 Dock Road").arg(i % 883)},
            {QStringLiteral("CustShp3"), QStringLiteral("Springfield, IL 62702")},
            {QStringLiteral("CustPh1"), QStringLiteral("(217) 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("CEMailAdd"), QStringLiteral("orders%1@example.com").arg(i)},
            {QStringLiteral("CNotes"), QStringLiteral("Deliveries before noon; call ahead.")},
            {QStringLiteral("CTaxed"), QStringLiteral("N")},
            {QStringLiteral("CCreditL"), QStringLiteral("5000.00")},
            {QStringLiteral("CCredHold"), QStringLiteral("N")},
            {QStringLiteral("CE1"), QStringLiteral("N")},
            {QStringLiteral("CE2"), QStringLiteral("N")},
            {QStringLiteral("CustBal"), QStringLiteral("0.00")},
            {QStringLiteral("CAgeCur"), QStringLiteral("0.00")},
            {QStringLiteral("CAge3060"), QStringLiteral("0.00")},
            {QStringLiteral("CAge6090"), QStringLiteral("0.00")},
            {QStringLiteral("CAgeOver90"), QStringLiteral("0.00")}};
}

QHash<QString, QString> productFields(int i)
{
    return {{QStringLiteral("ProdCode"), productCode(i)},
            {QStringLiteral("ProdDesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("PPODesc"), QStringLiteral("Product number %1, standard pack").arg(i)},
            {QStringLiteral("ProdTaxed"), QStringLiteral("Y")},
            {QStringLiteral("PPOTaxed"), QStringLiteral("Y")},
            {QStringLiteral("PNoStock"), QStringLiteral("N")},
            {QStringLiteral("PNoDeplet"), QStringLiteral("N")},
            {QStringLiteral("ProdSell"), QStringLiteral("12.50")},
            {QStringLiteral("PCost"), QStringLiteral("7.25")},
            {QStringLiteral("ProdOnHand"), QStringLiteral("1000000")},
            {QStringLiteral("PLoc"), QStringLiteral("*none*")}};
}

QHash<QString, QString> headerFields(int doc)
{
    // Document doc is numbered A followed by 10000 + doc, so doc 5 is "A10005". Every header
    // shares the same date, customer and totals, with a blank paid date and a blank posting flag.
    const QString num = QStringLiteral("A%1").arg(10000 + doc);
    return {{QStringLiteral("IvNum"), num},
            {QStringLiteral("IvTran"), QStringLiteral("I")},
            {QStringLiteral("IvDate"), QStringLiteral("03/14/2024")},
            {QStringLiteral("IvMM"), QStringLiteral("03")},
            {QStringLiteral("IvDD"), QStringLiteral("14")},
            {QStringLiteral("IvYY"), QStringLiteral("2024")},
            {QStringLiteral("IvSortDt"), QStringLiteral("2024/03/14")},
            {QStringLiteral("IvCustNo"), QStringLiteral("1042A")},
            {QStringLiteral("IvSName"), QStringLiteral("Acme")},
            {QStringLiteral("iulogin"), QStringLiteral("ADMIN")},
            {QStringLiteral("IvTerms"), QStringLiteral("Net 30 Days")},
            {QStringLiteral("IvSKey"), QStringLiteral("*none*")},
            {QStringLiteral("IvNet"), QStringLiteral("1237.50")},
            {QStringLiteral("IvTax"), QStringLiteral("99.00")},
            {QStringLiteral("IvTot"), QStringLiteral("1336.50")},
            {QStringLiteral("IvPaid"), QStringLiteral("0.00")},
            {QStringLiteral("IvBalDue"), QStringLiteral("1336.50")},
            {QStringLiteral("IvTaxRt"), QStringLiteral("8.00")},
            {QStringLiteral("IvPdDate"), QStringLiteral(" ")},
            {QStringLiteral("IvPostFlg"), QStringLiteral(" ")},
            {QStringLiteral("iagedays"), QStringLiteral("0")},
            {QStringLiteral("IvShip1"), QStringLiteral("Acme Supply")},
            {QStringLiteral("IvShip2"), QStringLiteral("12 Main Street")},
            {QStringLiteral("IvPrinted"), QStringLiteral("N")}};
}

QHash<QString, QString> lineFields(int doc, int line)
{
    const QString num = QStringLiteral("A%1").arg(10000 + doc);
    return {{QStringLiteral("DtlInvNum"), num},
            {QStringLiteral("Dtllineno"), num + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("DtlDate"), QStringLiteral("2024/03/14")},
            {QStringLiteral("DtlCustNo"), QStringLiteral("1042A")},
            {QStringLiteral("DtlSName"), QStringLiteral("Acme")},
            {QStringLiteral("DtlType"), QStringLiteral("P")},
            {QStringLiteral("DtlPCode"), lineProductCode(doc, line)},
            {QStringLiteral("DtlQuan"), QStringLiteral("1")},
            {QStringLiteral("DtlDesc"), QStringLiteral("Product, standard pack")},
            {QStringLiteral("DtlUnitPr"), QStringLiteral("12.50")},
            {QStringLiteral("DtlTaxed"), QStringLiteral("Y")},
            {QStringLiteral("DtlExtend"), QStringLiteral("12.50")},
            {QStringLiteral("DtlPCost"), QStringLiteral("7.25")},
            {QStringLiteral("DtlPLoc"), QStringLiteral(" ")},
            {QStringLiteral("DtlCoNum"), QStringLiteral(" ")}};
}

QStringList seekKeys()
{
    QStringList keys;
    // A fixed seed, so every run seeks the same kSeeks keys.
    quint64 s = 12345;
    for (int i = 0; i < kSeeks; ++i) {
        // A 64-bit linear congruential step; r keeps the top 31 bits of the state.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const quint32 r = quint32(s >> 33);
        // r % 24 picks the first word. If bit 8 is set, a space and the first 1 to 5 letters of a
        // second word follow, with (r >> 9) % 14 picking the word and (r >> 13) % 5 + 1 its
        // length. If bit 16 is set, the whole key is upper-cased, so the seeks mix case and
        // partial names.
        QString k = QLatin1String(kWords1[r % 24]);
        if (r & 0x100)
            k += QLatin1Char(' ') + QString::fromLatin1(kWords2[(r >> 9) % 14]).left(int((r >> 13) % 5) + 1);
        keys.append((r & 0x10000) ? k.toUpper() : k);
    }
    return keys;
}

NewRecord record(const QString &table, const QHash<QString, QString> &fields)
{
    // The fields follow the hash's iteration order.
    NewRecord r{table, {}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        r.fields.append({it.key(), it.value()});
    return r;
}

QList<TableDef> userTables()
{
    return {*companyTable(QStringLiteral("Global")), *companyTable(QStringLiteral("pwords"))};
}

QList<NewRecord> userRecords()
{
    // The Global row sets dcprininv to N, and the single pwords row holds the bench's login with
    // its password stored as a hash.
    return {
        record(QStringLiteral("Global"), {{QStringLiteral("dcprininv"), QStringLiteral("N")}}),
        record(QStringLiteral("pwords"), {{QStringLiteral("plogin"), QString::fromLatin1(kBenchLogin)},
                                          {QStringLiteral("plword"), hashPassword(QString::fromLatin1(kBenchPassword))},
                                          {QStringLiteral("plevel"), QStringLiteral("123456789")},
                                          {QStringLiteral("plogged"), QStringLiteral("N")},
                                          {QStringLiteral("sid"), QStringLiteral("0")}})};
}

void logInForBench(Engine &engine)
{
    const LoginRefusal refusal =
        engine.logIn({QString::fromLatin1(kBenchLogin), QString::fromLatin1(kBenchPassword), QStringLiteral("0"), {}});
    // The refusal's numeric value goes into the message.
    if (refusal != LoginRefusal::None)
        throw std::runtime_error("the bench's login was refused (" + std::to_string(int(refusal)) + ")");
}

void makeCompanyToLogInTo(const QString &folder)
{
    db::CompanyInitOptions company;
    company.companyName = QStringLiteral("Bench");
    company.adminPassword = QString::fromLatin1(kBenchPassword);
    db::createCompanyDatabase(folder, company);
}

void makeCompany(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    // All records are gathered first and written in one createDatabase call with the full company
    // schema.
    records.reserve(records.size() + kCustomers + kProducts);
    for (int i = 0; i < kCustomers; ++i)
        records.append(record(QStringLiteral("Customer"), customerFields(i)));
    for (int i = 0; i < kProducts; ++i)
        records.append(record(QStringLiteral("Products"), productFields(i)));
    createDatabase(folder, companySchema(), records);
}

void makeTwoCopies(const QString &base, const QString &first, const QString &second)
{
    // The copies are skipped only when both folders already hold a Customer table; otherwise both
    // are made again.
    if (QFile::exists(first + QStringLiteral("/Customer.FF2")) &&
        QFile::exists(second + QStringLiteral("/Customer.FF2")))
        return;
    std::printf("Making two copies of the company tables (%d customers, %d products) in %s ...\n", kCustomers,
                kProducts, qPrintable(base));
    std::fflush(stdout);
    makeCompany(first);
    makeCompany(second);
}

DocumentTables::DocumentTables(Engine *engine)
    : m_db(engine), m_inv(&m_db, QStringLiteral("Invs")), m_lines(&m_db, QStringLiteral("idetail")),
      m_prod(&m_db, QStringLiteral("Products"))
{
    // The Products index is set before opening, so addToField in post finds each product by its
    // code.
    m_prod.setIndexName(QStringLiteral("PCode"));
    m_inv.open();
    m_lines.open();
    m_prod.open();
}

double DocumentTables::post(int doc, int lines)
{
    QElapsedTimer t;
    t.start();
    // The timer starts before the transaction, so both of post's times include starting it.
    m_db.startTransaction();
    m_inv.append();
    setFields(m_inv, headerFields(doc));
    m_inv.post();
    for (int line = 1; line <= lines; ++line) {
        m_lines.append();
        setFields(m_lines, lineFields(doc, line));
        m_lines.post();
    }
    // As the program's posting does (MoveStock): the server adds to each product's stock while it holds the table.
    for (int line = 1; line <= lines; ++line)
        m_prod.addToField({lineProductCode(doc, line)}, QStringLiteral("ProdOnHand"), qvn::Decimal(-1),
                          {QStringLiteral("PNoStock"), QStringLiteral("PNoDeplet")});
    // m_msToCommit is the time up to the commit and the return value the time including it, so
    // their difference is the commit alone.
    m_msToCommit = msSince(t);
    m_db.commit();
    return msSince(t);
}

namespace {

double readFirstRows(Database &database, const QElapsedTimer &t)
{
    // The caller's timer is already running, so the opening of this table is counted too, and in
    // the Engine overload so is making the Database.
    auto table = std::make_unique<Table>(&database, QStringLiteral("Customer"));
    table->setIndexName(QStringLiteral("cname"));
    table->open();
    // Stops after kFirstRows rows or at the end of the table, whichever comes first.
    for (int i = 0; i < kFirstRows && !table->eof(); ++i) {
        g_sink += table->fieldByName(QStringLiteral("CustName")).asString().size();
        table->next();
    }
    return msSince(t);
}

} // namespace

double openAndReadFirstRows(Engine &engine)
{
    QElapsedTimer t;
    t.start();
    Database database(&engine);
    return readFirstRows(database, t);
}

double openAndReadFirstRows(Database &database)
{
    QElapsedTimer t;
    // This overload times only the table's opening and its reads, not the Database.
    t.start();
    return readFirstRows(database, t);
}

OpenCustomers::OpenCustomers(Engine *engine) : db(engine), table(&db, QStringLiteral("Customer"))
{
    // Opened on the cname index, so the keys nearestSeeks sets are CustName values.
    table.setIndexName(QStringLiteral("cname"));
    table.open();
}

double nearestSeeks(Table &table, const QStringList &keys)
{
    QElapsedTimer t;
    t.start();
    for (const QString &k : keys) {
        table.setKey();
        table.fieldByName(QStringLiteral("CustName")).setAsString(k);
        table.gotoNearest();
        // The CustNo of the row the seek lands on is read, so every seek is followed by a read.
        g_sink += table.fieldByName(QStringLiteral("CustNo")).asString().size();
    }
    return msSince(t);
}

double scanInOrder(Table &table, qint64 &rows)
{
    QElapsedTimer t;
    t.start();
    // rows is reset to 0, then counts every row from first to eof in the table's current index
    // order.
    rows = 0;
    table.first();
    while (!table.eof()) {
        g_sink += table.fieldByName(QStringLiteral("CustNo")).asString().size();
        ++rows;
        table.next();
    }
    return msSince(t);
}

double median(std::vector<double> v)
{
    // v is a sorted copy. v[size / 2] is the middle for odd counts and the upper middle for even
    // ones, so {1, 2, 3, 4} gives 3; v must not be empty.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printRatio(double ratio, double target)
{
    std::printf("  ratio %.2f (target at most %g): %s\n", ratio, target, ratio <= target ? "met" : "NOT MET");
}

void makeTablesOnce(const QStringList &folders, const QString &marker, const QString &what,
                    const std::function<void(const QString &)> &make)
{
    for (const QString &folder : folders) {
        // A folder that already holds the marker file is taken as made and left as it is.
        if (QFile::exists(folder + QLatin1Char('/') + marker))
            continue;
        std::printf("Making the tables (%s) in %s ...\n", qPrintable(what), qPrintable(folder));
        std::fflush(stdout);
        make(folder);
    }
}

double msSince(const QElapsedTimer &t)
{
    // Nanoseconds are turned into fractional milliseconds.
    return double(t.nsecsElapsed()) / 1e6;
}

PairedFigures measurePairs(int pairs, const std::function<double(int)> &first,
                           const std::function<double(int)> &second)
{
    // One warm-up call of each side, with index 0, whose times are not kept.
    first(0);
    second(0);
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    for (int i = 1; i <= pairs; ++i) {
        double x = 0;
        double y = 0;
        // Odd pairs run first and then second, and even pairs the reverse, so neither side always
        // goes first. With pairs = 3 the order is first-second, second-first, first-second.
        if (i % 2) {
            x = first(i);
            y = second(i);
        } else {
            y = second(i);
            x = first(i);
        }
        a.push_back(x);
        b.push_back(y);
        // The ratio is taken within each pair and its median reported, which need not equal the
        // ratio of the two medians.
        ratios.push_back(x / y);
    }
    return {median(a), median(b), median(ratios)};
}

std::pair<double, double> measure(int runs, const std::function<double(int)> &first,
                                  const std::function<double(int)> &second)
{
    const PairedFigures f = measurePairs(runs, first, second);
    // The same measurement with the ratio dropped.
    return {f.first, f.second};
}

ServerProcess::ServerProcess(const QString &program, const QString &folder) : m_process(std::make_unique<QProcess>())
{
    m_process->setStandardErrorFile(QProcess::nullDevice()); // its log: a line per connection
    // Port 0 lets the server pick a free port on loopback, with discovery and single-user mode
    // turned off; the port it picked is then read from its first line of standard output.
    m_process->start(program, {folder, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                               QStringLiteral("off"), QStringLiteral("--single-user"), QStringLiteral("off")});
    QElapsedTimer t;
    t.start();
    // Waits up to 30 seconds, 100 ms at a time, for a whole line, and fails at once if the process
    // ends first.
    while (!m_process->canReadLine()) {
        if (t.elapsed() > 30000 || m_process->state() == QProcess::NotRunning)
            throw std::runtime_error("qvnserver did not start");
        m_process->waitForReadyRead(100);
    }
    const QString line = QString::fromLocal8Bit(m_process->readLine());
    // The first line must contain "TCP port" followed by digits, and those digits are kept as the
    // port text.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("TCP port (\\d+)")).match(line);
    if (!m.hasMatch())
        throw std::runtime_error("qvnserver named no port");
    m_port = m.captured(1);
}

ServerProcess::~ServerProcess()
{
    // A polite stop first, a kill only if the server has not exited within 15 seconds, then up to
    // 5 more seconds for it to end.
    m_process->terminate();
    if (!m_process->waitForFinished(15000))
        m_process->kill();
    m_process->waitForFinished(5000);
}

qint64 ServerProcess::pid() const
{
    return m_process->processId();
}

bool quickMode()
{
    // Read once per process; any value, 0 included, turns quick mode on.
    static const bool quick = qEnvironmentVariableIsSet("QVN_BENCH_QUICK");
    return quick;
}

int sized(int full, int quick)
{
    return quickMode() ? quick : full;
}

int runReportingErrors(const std::function<void()> &body)
{
    try {
        body();
    } catch (const DbError &e) {
        std::fprintf(stderr, "engine error: %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    // 0 only when body returns normally.
    return 0;
}

} // namespace qvn::bench

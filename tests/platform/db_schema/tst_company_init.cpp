/*
 * Checks the records that companyInitialContent builds for a new company, where each record names
 * a schema table and lists field name and value pairs. The tests find records through the two
 * helpers below, by table name and field name rather than by position. They cover that every
 * record fits its table definition, that exactly one record is seeded per listed table in a fixed
 * order, the Global defaults, the counters starting at 1000, and the ADMIN user whose plword holds
 * a hash of the given or generated password. initTestCase switches hashing to minimum cost before
 * any test runs, so the many hashes made here stay cheap.
 */
#include "platform/db/CompanyInit.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Schema.h"

#include <QtTest>

#include <stdexcept>

using namespace qvn::db;

namespace {

// Keeps the order of c.records, so tests that compare against a list also check ordering. Returns
// an empty list when the table has no record; callers that take first() assume a match is there.
QList<InitialRecord> recordsOf(const CompanyInitContent &c, const QString &table)
{
    QList<InitialRecord> out;
    for (const InitialRecord &r : c.records)
        if (r.table == table)
            out << r;
    return out;
}

// Returns the value of the first pair whose name matches exactly, case included. A repeated name
// would hide its later values, which recordsFitTheSchema rules out.
QString value(const InitialRecord &r, const QString &field)
{
    for (const auto &f : r.fields)
        if (f.first == field)
            return f.second;
    return QString(); // not listed: the record starts with empty text there
}

} // namespace

class TstCompanyInit : public QObject {
    Q_OBJECT

private slots:
    // Applies to the whole run, since no cleanupTestCase resets it. Every companyInitialContent
    // call hashes a password, so the cheap setting keeps this binary fast.
    void initTestCase() { setPasswordHashMinimumCost(true); }

    // Every record must be something the engine can store as given: known table and fields,
    // values within the widths (nothing silently cut), no field listed twice.
    void recordsFitTheSchema()
    {
        // A non-empty name makes DCName appear, so the Global record is checked with its widest
        // set of fields.
        const CompanyInitContent c = companyInitialContent({"Acme Supply", "secret"});
        for (const InitialRecord &r : c.records) {
            // companyTable ignores case, so the QCOMPARE below also requires the record to use the
            // table's canonical spelling.
            const TableDef *t = companyTable(r.table);
            QVERIFY2(t, qPrintable(r.table));
            QCOMPARE(r.table, t->name);
            QStringList seen;
            for (const auto &[name, val] : r.fields) {
                const FieldDef *f = t->field(name);
                QVERIFY2(f, qPrintable(r.table + "." + name));
                // The same holds for field names: field() would accept another case, but the
                // record must use the canonical one.
                QCOMPARE(name, f->name);
                // Width is compared with the QString size in characters, so a value exactly as
                // wide as the field passes and one character more fails.
                QVERIFY2(val.size() <= f->width, qPrintable(r.table + "." + name + " = " + val));
                // seen is reset for each record, so the same field name in two different tables is
                // allowed.
                QVERIFY2(!seen.contains(name), qPrintable(r.table + "." + name));
                seen << name;
            }
        }
    }

    void oneRecordPerSeededTableAndNothingElse()
    {
        // An empty company name still yields a Global record, only without DCName.
        const CompanyInitContent c = companyInitialContent({"", "secret"});
        QStringList tables;
        for (const InitialRecord &r : c.records)
            tables << r.table;
        // QStringList equality is element by element, so the records must come in exactly this
        // sequence, Global first and the pwords user last. Tables such as Products or Invs get no
        // record at all.
        QCOMPARE(tables, (QStringList{"Global", "icounter", "ccounter", "POCounter", "RecvTbl", "VenCount", "pwords"}));
    }

    // Most tags are the field name; two tags describe the behaviour instead. An expected empty
    // string also covers a field that is not listed, because value() returns empty text then.
    void globalValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DCName") << "DCName" << "Acme Supply";
        QTest::newRow("CAG1") << "CAG1" << "30";
        QTest::newRow("CAG2") << "CAG2" << "60";
        QTest::newRow("CAG3") << "CAG3" << "90";
        QTest::newRow("CAGT1") << "CAGT1" << "0-30 Days";
        QTest::newRow("CAGT2") << "CAGT2" << "31-60 Days";
        QTest::newRow("CAGT3") << "CAGT3" << "61-90 Days";
        QTest::newRow("DCDispDate") << "DCDispDate" << "M";
        QTest::newRow("DCNum") << "DCNum" << "N";
        QTest::newRow("DCTaxRate") << "DCTaxRate" << "0.00";
        QTest::newRow("DCCalcTax") << "DCCalcTax" << "Y";
        QTest::newRow("TCBCType") << "TCBCType" << "C";
        QTest::newRow("TcCopyCustAdd") << "TcCopyCustAdd" << "N";
        QTest::newRow("TcCopyVendAdd") << "TcCopyVendAdd" << "N";
        QTest::newRow("TcBConInv") << "TcBConInv" << "N";
        QTest::newRow("TcBConPO") << "TcBConPO" << "N";
        QTest::newRow("TcBCInvNos") << "TcBCInvNos" << "N";
        QTest::newRow("TcBCPONos") << "TcBCPONos" << "N";
        QTest::newRow("TcBConLbls") << "TcBConLbls" << "N";
        QTest::newRow("TCMrkIvPrn") << "TCMrkIvPrn" << "N";
        QTest::newRow("passwords asked") << "dcprininv" << "N";
        QTest::newRow("aging runs at first login") << "lastaging" << "";
        QTest::newRow("CurrSymbol") << "CurrSymbol" << "";
        QTest::newRow("dcdefterms") << "dcdefterms" << "";
        QTest::newRow("DCPhone") << "DCPhone" << "";
        QTest::newRow("DcLReoccrD") << "DcLReoccrD" << "";
    }

    void globalValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Each row builds the content anew, and the name given here is what the DCName row
        // expects.
        const QList<InitialRecord> g = recordsOf(companyInitialContent({"Acme Supply", "secret"}), "Global");
        QCOMPARE(g.size(), 1);
        QCOMPARE(value(g.first(), field), expected);
    }

    void globalListsOnlyTheDecidedFields()
    {
        // With no name given, every listed field must carry text. Empty defaults such as
        // CurrSymbol or lastaging are therefore left out of the record, not stored as empty
        // strings.
        const InitialRecord g = recordsOf(companyInitialContent({"", "secret"}), "Global").first();
        QCOMPARE(g.fields.size(), 20); // 20 decided values; DCName left out when no name is given
        for (const auto &f : g.fields)
            QVERIFY2(!f.second.isEmpty(), qPrintable(f.first));
        QVERIFY(value(g, "DCName").isEmpty());
    }

    // The row tags name what each counter counts; the columns give its table and its only field.
    void countersSeeded_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("invoice") << "icounter" << "nxtnum";
        QTest::newRow("customer") << "ccounter" << "Ncnum";
        QTest::newRow("purchase order") << "POCounter" << "pnumber";
        QTest::newRow("receiver") << "RecvTbl" << "NRecNo";
        QTest::newRow("vendor") << "VenCount" << "nvnum";
    }

    void countersSeeded()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        const QList<InitialRecord> r = recordsOf(companyInitialContent({"", "secret"}), table);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().fields.size(), 1);
        // All five counters start at the same text value 1000.
        QCOMPARE(value(r.first(), field), QString("1000"));
    }

    void adminRowWithGivenPassword()
    {
        // With a password given, generatedPassword stays empty.
        const CompanyInitContent c = companyInitialContent({"Acme", "Open Sesame"});
        QVERIFY(c.generatedPassword.isEmpty());
        const QList<InitialRecord> users = recordsOf(c, "pwords");
        QCOMPARE(users.size(), 1);
        const InitialRecord &u = users.first();
        QCOMPARE(value(u, "plogin"), QString("ADMIN"));
        QCOMPARE(value(u, "pname"), QString("System Administrator"));
        QCOMPARE(value(u, "UID"), QString("A"));
        QCOMPARE(value(u, "plevel"), QString("123456789"));
        QCOMPARE(value(u, "plogged"), QString("N"));
        QCOMPARE(value(u, "sid"), QString("0"));
        // compname must be empty. QCOMPARE treats a null and an empty QString as equal, so the
        // field may be absent or listed with no text.
        QCOMPARE(value(u, "compname"), QString());

        // plword must be recognised as a hash and must not contain the clear text. Verification is
        // case sensitive, so the lowercase attempt fails.
        const QString stored = value(u, "plword");
        QVERIFY(isPasswordHash(stored));
        QVERIFY(!stored.contains("Open Sesame"));
        QVERIFY(verifyPassword("Open Sesame", stored));
        QVERIFY(!verifyPassword("open sesame", stored));
    }

    // The login compares trimmed text, so blanks around the given password cannot be part of it.
    void givenPasswordIsTrimmed()
    {
        // Spaces and a tab are stripped from both ends while the inner blank stays, so "pass word"
        // verifies.
        const CompanyInitContent c = companyInitialContent({"", "  pass word \t"});
        QVERIFY(c.generatedPassword.isEmpty());
        QVERIFY(verifyPassword("pass word", value(recordsOf(c, "pwords").first(), "plword")));
    }

    // After trimming, all three count as no password, including a null QString.
    void randomPasswordWhenNoneGiven_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        QTest::newRow("blanks only") << "   ";
    }

    void randomPasswordWhenNoneGiven()
    {
        QFETCH(QString, given);
        const CompanyInitContent c = companyInitialContent({"Acme", given});
        // A generated password has 12 characters and no surrounding blanks, so the login's
        // trimming leaves it unchanged.
        QCOMPARE(c.generatedPassword.size(), 12);
        QCOMPARE(c.generatedPassword.trimmed(), c.generatedPassword);
        const QString stored = value(recordsOf(c, "pwords").first(), "plword");
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(c.generatedPassword, stored));

        // A second call with the same input must give a different password.
        const CompanyInitContent again = companyInitialContent({"Acme", given});
        QVERIFY(again.generatedPassword != c.generatedPassword);
    }

    // A password longer than the login box could never be typed: refuse it rather than lock
    // the administrator out.
    void passwordTooLongForTheLogin()
    {
        // A password of exactly kMaxLoginPasswordLength characters is accepted and verifies. One
        // character more makes companyInitialContent throw std::invalid_argument instead of
        // returning content.
        const QString twenty(kMaxLoginPasswordLength, QChar('x'));
        QVERIFY(
            verifyPassword(twenty, value(recordsOf(companyInitialContent({"", twenty}), "pwords").first(), "plword")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, companyInitialContent({"", twenty + "y"}));
    }
};

// Runs on a QCoreApplication; nothing here needs widgets.
QTEST_GUILESS_MAIN(TstCompanyInit)
#include "tst_company_init.moc"

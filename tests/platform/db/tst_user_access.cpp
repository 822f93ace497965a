// Who a session acts for: the login rules against pwords and the no-password switch, and what a
// user's session lets its user change, read and search in pwords and Global.

#include "TestDefs.h"

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/DbErrors.h"

#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/UserAccess.h"

#include <QTest>

using namespace qvn;
using namespace qvn::test;
using db::DbError;
using db::LoginRefusal;

// Registers LoginRefusal with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it as a data column in loginRules.
Q_DECLARE_METATYPE(db::LoginRefusal)

namespace {

// Passed as the last argument to every engine call in this file, including the ones made inside
// Company.
constexpr int T = 10000;
// Serves both as the workstation in every checkLogin call and as the sid that a matching "logged
// in before" row and the "stamp own row" write store, so those rows count as this workstation.
const QString kWorkstation = QStringLiteral("12345");
// A marker for the flag column. loginRules compares against it and deletes the Global record
// instead of writing it into dcprininv.
const QString kNoRecord = QStringLiteral("(no record)");

// A company with ADMIN and a second user, BOB (password "bobs-pw").
struct Company {
    // Owns the data folder whose engine both raw and user sessions are made from.
    DataFolder folder;
    qint64 admin = 0;
    qint64 bob = 0;
    qint64 global = 0;

    // The data folder must already hold at least one pwords row and one Global row, because
    // first() is taken on each. BOB is then inserted as an eight-field record built by position,
    // with his hashed password at index 2 and the given level at index 4. The default level is the
    // one writes_data calls a plain user.
    explicit Company(const QString &bobsLevel = QStringLiteral("12345"))
    {
        auto s = raw();
        admin = rowsOf(*s, "pwords").first().id;
        global = rowsOf(*s, "Global").first().id;
        QStringList v(8);
        v[0] = QStringLiteral("BOB");
        v[2] = db::hashPassword(QStringLiteral("bobs-pw"));
        v[3] = QStringLiteral("B");
        v[4] = bobsLevel;
        v[5] = QStringLiteral("N");
        v[6] = QStringLiteral("0");
        bob = s->insertRecord(QStringLiteral("pwords"), v, T).id;
    }
    // A session of the engine itself, outside the rules.
    std::unique_ptr<db::SessionBackend> raw() { return folder.engine()->createSession(); }
    // Wraps a raw session in userSession for the given login and row, so every call made through
    // the result is checked against that user's rights.
    std::unique_ptr<db::SessionBackend> sessionOf(const QString &login, qint64 row)
    {
        return db::userSession(raw(), {login, row});
    }
    // Reads through a fresh raw session, so it shows what is really stored, such as the password
    // hash a user session hides. It dereferences the result, so the record must exist.
    db::Row row(const QString &table, qint64 id) { return *raw()->readRecord(table, id, T); }
};

// Copies the row's values and replaces the one field found by table and field name, leaving the
// row itself untouched.
QStringList with(const db::Row &row, const char *table, const char *field, const QString &value)
{
    return withField(row.values(), table, field, value);
}

} // namespace

class TestUserAccess : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, so the hashing done by Company and by password checks uses the
    // minimum-cost setting.
    void initTestCase() { db::setPasswordHashMinimumCost(true); }

    void loginRules_data();
    void loginRules();
    void clearTextPasswordIsAcceptedOnceAndStoredHashed();
    void writes_data();
    void writes();
    void passwordsNeverLeaveTheEngine();
    void newPasswordIsStoredAsItsHash();
    void rightTakenAwayCountsAtOnce();
};

void TestUserAccess::loginRules_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("plogged");
    QTest::addColumn<QString>("sid");
    // Per the existing note, kNoRecord makes the test delete the Global record rather than write
    // this value.
    QTest::addColumn<QString>("flag");   // dcprininv of the Global record, or kNoRecord
    QTest::addColumn<QString>("stored"); // plword; empty: the hash made with the company
    QTest::addColumn<LoginRefusal>("refusal");

    const QString pw = QString::fromLatin1(kAdminPassword);
    // Each row sets ADMIN's plogged and sid, then logs in from kWorkstation. Only rows that expect
    // LoginRefusal::None also check which user the login resolved to.
    QTest::newRow("granted") << "ADMIN" << pw << "N" << "0" << "N" << "" << LoginRefusal::None;
    QTest::newRow("login id in lower case") << "admin" << pw << "N" << "0" << "N" << "" << LoginRefusal::None;
    // Blanks around the typed password are trimmed before the hash is checked, so " pw  " is
    // accepted.
    QTest::newRow("blanks around the password") << "ADMIN" << " " + pw + "  " << "N" << "0" << "N" << ""
                                                << LoginRefusal::None;
    QTest::newRow("unknown login id") << "NOONE" << pw << "N" << "0" << "N" << "" << LoginRefusal::LoginNotFound;
    QTest::newRow("logged in at another workstation") << "ADMIN" << pw << "Y" << "999" << "N" << ""
                                                      << LoginRefusal::LoggedInElsewhere;
    QTest::newRow("logged in at this workstation before") << "ADMIN" << pw << "Y" << kWorkstation << "N" << ""
                                                          << LoginRefusal::None;
    // With a wrong password and a login already open at workstation 999, the refusal is
    // LoggedInElsewhere, not PasswordNotValid. So the workstation check comes first.
    QTest::newRow("elsewhere is told before the password") << "ADMIN" << "wrong" << "Y" << "999" << "N" << ""
                                                           << LoginRefusal::LoggedInElsewhere;
    QTest::newRow("wrong password") << "ADMIN" << "sesame-42" << "N" << "0" << "N" << ""
                                    << LoginRefusal::PasswordNotValid;
    QTest::newRow("no password typed") << "ADMIN" << "" << "N" << "0" << "N" << "" << LoginRefusal::PasswordNotValid;
    // When dcprininv is "Y" or empty, any typed password is accepted. Both rows use "wrong" to
    // show this.
    QTest::newRow("no password asked") << "ADMIN" << "wrong" << "N" << "0" << "Y" << "" << LoginRefusal::None;
    QTest::newRow("an empty switch asks none") << "ADMIN" << "wrong" << "N" << "0" << "" << "" << LoginRefusal::None;
    // With no Global record, the password is still required. A wrong one is refused and the right
    // one accepted.
    QTest::newRow("no company record asks a password") << "ADMIN" << "wrong" << "N" << "0" << kNoRecord << ""
                                                       << LoginRefusal::PasswordNotValid;
    QTest::newRow("no company record, right password") << "ADMIN" << pw << "N" << "0" << kNoRecord << ""
                                                       << LoginRefusal::None;
    // A stored clear-text password is compared with case, so "openup" does not match "OpenUp".
    QTest::newRow("clear text compares with case") << "ADMIN" << "openup" << "N" << "0" << "N" << "OpenUp"
                                                   << LoginRefusal::PasswordNotValid;
    // A stored password of a single blank refuses even an empty typed password.
    QTest::newRow("no stored password lets nobody in") << "ADMIN" << "" << "N" << "0" << "N" << " "
                                                       << LoginRefusal::PasswordNotValid;
}

void TestUserAccess::loginRules()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, plogged);
    QFETCH(QString, sid);
    QFETCH(QString, flag);
    QFETCH(QString, stored);
    QFETCH(LoginRefusal, refusal);

    Company c;
    QList<QPair<QString, QString>> fields{{"plogged", plogged}, {"sid", sid}};
    // An empty stored column leaves the hash that Company's data folder was made with.
    if (!stored.isEmpty())
        fields.append({"plword", stored});
    setFields(c.folder.path(), "pwords", fields);
    if (flag == kNoRecord)
        editTable(c.folder.path(), "Global", [](db::Table &t) { t.deleteRecord(); });
    else
        setFields(c.folder.path(), "Global", {{"dcprininv", flag}});

    auto s = c.raw();
    // Runs the check on a raw session. A user session is not needed to log in.
    const db::LoginCheck check = db::checkLogin(*s, {login, password, kWorkstation, {}}, T);
    QCOMPARE(check.refusal, refusal);
    if (refusal == LoginRefusal::None) {
        // The lower-case "admin" row must still resolve to the stored login "ADMIN" and to ADMIN's
        // row.
        QCOMPARE(check.user.login, QStringLiteral("ADMIN"));
        QCOMPARE(check.user.row, c.admin);
    }
}

void TestUserAccess::clearTextPasswordIsAcceptedOnceAndStoredHashed()
{
    Company c;
    // Puts a clear-text password in place of the hash to test the upgrade path.
    setFields(c.folder.path(), "pwords", {{"plword", "OpenUp"}});
    auto s = c.raw();
    QCOMPARE(db::checkLogin(*s, {"ADMIN", "OpenUp", kWorkstation, {}}, T).refusal, LoginRefusal::None);
    // After the first successful login, plword no longer holds "OpenUp". It holds a hash that
    // verifies "OpenUp", so the login rewrote the stored value.
    const QString stored = c.row("pwords", c.admin).value(companyField("pwords", "plword"));
    QVERIFY(db::isPasswordHash(stored));
    QVERIFY(db::verifyPassword("OpenUp", stored));
    // The second login runs against the new hash, with surrounding blanks trimmed as before.
    QCOMPARE(db::checkLogin(*s, {"ADMIN", " OpenUp ", kWorkstation, {}}, T).refusal, LoginRefusal::None);
}

void TestUserAccess::writes_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("level"); // BOB's rights
    QTest::addColumn<bool>("allowed");

    // The three level strings given to BOB, named by what the rows below expect of each.
    const QString user = QStringLiteral("12345");
    const QString settings = QStringLiteral("18");
    const QString admin = QStringLiteral("123456789");

    QTest::newRow("user stamps their own login") << "stamp own row" << user << true;
    QTest::newRow("user raises their own level") << "own level" << user << false;
    QTest::newRow("user stamps another user") << "stamp ADMIN" << user << false;
    QTest::newRow("user adds a user") << "add user" << user << false;
    QTest::newRow("user removes a user") << "remove ADMIN" << user << false;
    QTest::newRow("user empties the users") << "empty pwords" << user << false;
    QTest::newRow("user draws a user row") << "draw pwords" << user << false;
    QTest::newRow("user sets a password") << "set password" << user << false;
    QTest::newRow("user turns the password switch off") << "switch off" << user << false;
    QTest::newRow("user adds a company record") << "add Global" << user << false;
    QTest::newRow("user removes the company record") << "remove Global" << user << false;
    QTest::newRow("user empties the company table") << "empty Global" << user << false;
    QTest::newRow("user changes the company name") << "company name" << user << false;
    QTest::newRow("user changes the tax rate") << "tax rate" << user << false;
    // Some Global fields can be written even at the plain user level: the last aging day and the
    // interest defaults. Others, such as the company name and tax rate, need at least the settings
    // level.
    QTest::newRow("user stamps the last aging day") << "last aging" << user << true;
    QTest::newRow("user keeps the interest defaults") << "interest defaults" << user << true;
    QTest::newRow("settings user changes the company name") << "company name" << settings << true;
    QTest::newRow("settings user changes the tax rate") << "tax rate" << settings << true;
    QTest::newRow("settings user turns the password switch off") << "switch off" << settings << false;
    // A clear-text plword is refused at every level, even for an administrator. Passwords change
    // only through setPassword.
    QTest::newRow("user writes a password in clear") << "clear password" << user << false;
    QTest::newRow("administrator stamps another user") << "stamp ADMIN" << admin << true;
    QTest::newRow("administrator adds a user") << "add user" << admin << true;
    QTest::newRow("administrator removes a user") << "remove ADMIN" << admin << true;
    QTest::newRow("administrator sets a password") << "set password" << admin << true;
    QTest::newRow("administrator turns the password switch off") << "switch off" << admin << true;
    QTest::newRow("administrator adds a company record") << "add Global" << admin << true;
    QTest::newRow("administrator writes a password in clear") << "clear password" << admin << false;
    QTest::newRow("administrator adds a user with a password") << "add user with password" << admin << false;
}

void TestUserAccess::writes()
{
    QFETCH(QString, write);
    QFETCH(QString, level);
    QFETCH(bool, allowed);

    // BOB gets the level from the data row. ADMIN keeps its own row unchanged.
    Company c(level);
    auto raw = c.raw();
    // These snapshots are taken through the raw session. Refused writes are later compared against
    // them to prove nothing changed.
    const QList<db::Row> usersBefore = rowsOf(*raw, "pwords");
    const QList<db::Row> companyBefore = rowsOf(*raw, "Global");
    auto s = c.sessionOf("BOB", c.bob);
    // These rows are read through BOB's session, so their plword values come back blank. Writes
    // built from them carry a blank plword.
    const db::Row bob = *s->readRecord("pwords", c.bob, T);
    const db::Row admin = *s->readRecord("pwords", c.admin, T);
    const db::Row global = *s->readRecord("Global", c.global, T);
    // A new user with only a login and a level, and no password.
    QStringList newUser(8);
    newUser[0] = QStringLiteral("EVE");
    newUser[4] = QStringLiteral("123456789");

    // Marks BOB's own row as logged in at kWorkstation, which is the only pwords change a plain
    // user may make.
    const QStringList stamped = withField(with(bob, "pwords", "plogged", "Y"), "pwords", "sid", kWorkstation);
    const QHash<QString, std::function<void()>> writes{
        {"stamp own row", [&] { s->updateRecord("pwords", c.bob, stamped, T); }},
        {"own level", [&] { s->updateRecord("pwords", c.bob, with(bob, "pwords", "plevel", "123456789"), T); }},
        {"stamp ADMIN", [&] { s->updateRecord("pwords", c.admin, with(admin, "pwords", "plogged", "Y"), T); }},
        {"add user", [&] { s->insertRecord("pwords", newUser, T); }},
        {"add user with password", [&] { s->insertRecord("pwords", withField(newUser, "pwords", "plword", "x"), T); }},
        {"remove ADMIN", [&] { s->deleteRecord("pwords", c.admin, T); }},
        {"empty pwords", [&] { s->emptyTable("pwords", T); }},
        {"draw pwords", [&] { s->drawCounter("pwords", T); }},
        {"set password", [&] { s->setPassword("ADMIN", "new-one", T); }},
        {"switch off", [&] { s->updateRecord("Global", c.global, with(global, "Global", "dcprininv", "Y"), T); }},
        {"add Global", [&] { s->insertRecord("Global", with(global, "Global", "dcprininv", "Y"), T); }},
        {"remove Global", [&] { s->deleteRecord("Global", c.global, T); }},
        {"empty Global", [&] { s->emptyTable("Global", T); }},
        {"company name",
         [&] { s->updateRecord("Global", c.global, with(global, "Global", "DCName", "Renamed Ltd"), T); }},
        {"tax rate", [&] { s->updateRecord("Global", c.global, with(global, "Global", "DCTaxRate", "9.99"), T); }},
        {"last aging",
         [&] { s->updateRecord("Global", c.global, with(global, "Global", "lastaging", "2026/12/13"), T); }},
        {"interest defaults",
         [&] {
             const QStringList v = withField(with(global, "Global", "TCIntMRate", "1.5"), "Global", "TCDfIntTrm",
                                             "Net 10");
             s->updateRecord("Global", c.global, v, T);
         }},
        {"clear password", [&] { s->updateRecord("pwords", c.admin, with(admin, "pwords", "plword", "letmein"), T); }},
    };
    // Fails loudly if a data row names a write missing from the table above, rather than passing
    // silently.
    QVERIFY2(writes.contains(write), qPrintable(write));
    // kindOf runs the write and reports the kind of DbError it threw. The allowed branch expects
    // Kind(-1), the value for no error.
    const DbError::Kind kind = kindOf(writes.value(write));
    if (allowed) {
        QCOMPARE(kind, DbError::Kind(-1));
        return;
    }
    // A refused write must throw Denied and leave both tables exactly as they were, with no
    // partial change.
    QCOMPARE(kind, DbError::Kind::Denied);
    QCOMPARE(rowsOf(*raw, "pwords"), usersBefore);
    QCOMPARE(rowsOf(*raw, "Global"), companyBefore);
}

void TestUserAccess::passwordsNeverLeaveTheEngine()
{
    // BOB is given the administrator level, so the blank passwords below are not caused by missing
    // rights.
    Company c(QStringLiteral("123456789"));
    const QString hash = c.row("pwords", c.admin).value(companyField("pwords", "plword"));
    auto s = c.sessionOf("BOB", c.bob);

    // Every path that hands out pwords rows through a user session blanks plword: whole fetches,
    // rowsHandedOn with all fields or with named fields, and a single readRecord.
    for (const db::Row &r : rowsOf(*s, "pwords"))
        QCOMPARE(r.value(companyField("pwords", "plword")), QString());
    // Nor do rows handed on one by one, whole or by name.
    db::FetchRequest all;
    all.table = QStringLiteral("pwords");
    all.limit = 100;
    // A limit of 100 covers both rows, ADMIN and BOB.
    QCOMPARE(db::test::rowsHandedOn(*s, all).size(), 2);
    for (const auto &[id, values] : db::test::rowsHandedOn(*s, all))
        QCOMPARE(values.value(companyField("pwords", "plword")), QString());
    // Asks only for plword and field 0. values.first() is then the plword value, and it must be
    // empty.
    all.fields = {companyField("pwords", "plword"), 0};
    for (const auto &[id, values] : db::test::rowsHandedOn(*s, all))
        QCOMPARE(values.first(), QString());
    const db::Row admin = *s->readRecord("pwords", c.admin, T);
    QCOMPARE(admin.value(companyField("pwords", "plword")), QString());
    // A row written back as it was read keeps its hash.
    const db::Row renamed = s->updateRecord("pwords", c.admin, with(admin, "pwords", "pname", "The Boss"), T);
    QCOMPARE(renamed.value(companyField("pwords", "plword")), QString());
    QCOMPARE(c.row("pwords", c.admin).value(companyField("pwords", "plword")), hash);
    QCOMPARE(c.row("pwords", c.admin).value(companyField("pwords", "pname")), QStringLiteral("The Boss"));

    // The hashes cannot be searched for, neither by a fetch nor by a count.
    db::FetchRequest q;
    // The table is named in upper case. The later fetch with an Eq filter still finds one row, so
    // the request is not refused because of the name.
    q.table = QStringLiteral("PWORDS");
    // Any filter on plword is Denied, whether used for fetch, rowsHandedOn or count. Otherwise a
    // range filter could reveal the hidden hashes one comparison at a time.
    q.filter = {{db::FilterTerm::Op::Gt, companyField("pwords", "plword"), QStringLiteral("$argon2id$v=19$m=")}};
    QCOMPARE(kindOf([&] { s->fetch(q); }), DbError::Kind::Denied);
    QCOMPARE(kindOf([&] { db::test::rowsHandedOn(*s, q); }), DbError::Kind::Denied);
    QCOMPARE(kindOf([&] { s->count("pwords", q.filter, 0, T); }), DbError::Kind::Denied);
    // A filter on field 0, the login, is allowed and matches ADMIN's row alone.
    q.filter = {{db::FilterTerm::Op::Eq, 0, QStringLiteral("ADMIN")}};
    QCOMPARE(s->fetch(q).size(), 1);
}

void TestUserAccess::newPasswordIsStoredAsItsHash()
{
    Company c(QStringLiteral("123456789"));
    auto s = c.sessionOf("BOB", c.bob);
    // The login is matched without regard to case, and the new password is trimmed before hashing.
    // So "Fresh-1" logs in afterwards, and the old admin password is refused.
    s->setPassword("admin", " Fresh-1 ", T);
    const QString stored = c.row("pwords", c.admin).value(companyField("pwords", "plword"));
    QVERIFY(db::isPasswordHash(stored));
    auto raw = c.raw();
    QCOMPARE(db::checkLogin(*raw, {"ADMIN", "Fresh-1", kWorkstation, {}}, T).refusal, LoginRefusal::None);
    QCOMPARE(db::checkLogin(*raw, {"ADMIN", kAdminPassword, kWorkstation, {}}, T).refusal,
             LoginRefusal::PasswordNotValid);
    // An unknown login throws NotFound. A password made only of blanks throws BadValue, because it
    // trims to nothing.
    QCOMPARE(kindOf([&] { s->setPassword("NOONE", "x", T); }), DbError::Kind::NotFound);
    QCOMPARE(kindOf([&] { s->setPassword("ADMIN", "  ", T); }), DbError::Kind::BadValue);
}

void TestUserAccess::rightTakenAwayCountsAtOnce()
{
    Company c(QStringLiteral("123456789"));
    auto s = c.sessionOf("BOB", c.bob);
    const db::Row global = *s->readRecord("Global", c.global, T);
    // The first switch-off succeeds while BOB holds the administrator level.
    s->updateRecord("Global", c.global, with(global, "Global", "dcprininv", "Y"), T);
    // Resets the switch to "N" so the second write below would change something again.
    setFields(c.folder.path(), "Global", {{"dcprininv", "N"}});
    auto raw = c.raw();
    // Lowers BOB's level to the plain user level through a raw session, while his own session
    // stays open.
    raw->updateRecord("pwords", c.bob, with(c.row("pwords", c.bob), "pwords", "plevel", "12345"), T);
    // The same session is now refused, so rights are checked against BOB's current pwords row on
    // each write, not fixed when the session was made.
    QCOMPARE(kindOf([&] { s->updateRecord("Global", c.global, with(global, "Global", "dcprininv", "Y"), T); }),
             DbError::Kind::Denied);
}

QTEST_GUILESS_MAIN(TestUserAccess)
#include "tst_user_access.moc"

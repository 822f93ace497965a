/*
 * Exercises the password helpers: hashPassword makes a salted hash string, isPasswordHash tells
 * such a string from clear text, verifyPassword accepts either kind, and randomPassword makes
 * login passwords. The cost setting is global state shared by all tests. initTestCase selects
 * minimum cost for speed, tests that change the setting put it back to true before they end, and
 * cleanupTestCase restores the default when the run ends.
 */
#include "platform/db/PasswordHash.h"
#include "platform/db/Schema.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace qvn::db;

class TstPasswordHash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setPasswordHashMinimumCost(true); }
    void cleanupTestCase() { setPasswordHashMinimumCost(false); }

    // Matching is exact: case, a missing last character, a removed inner blank and a dropped
    // accent each cause a rejection. A twenty-character password also round-trips.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "secret" << "secret" << true;
        QTest::newRow("case matters") << "secret" << "Secret" << false;
        QTest::newRow("wrong") << "secret" << "secret2" << false;
        QTest::newRow("prefix") << "secret" << "secre" << false;
        QTest::newRow("empty attempt") << "secret" << "" << false;
        QTest::newRow("inner blank kept") << "pass word" << "password" << false;
        QTest::newRow("accented") << QString::fromUtf8("Zürich-Ørsted") << QString::fromUtf8("Zürich-Ørsted") << true;
        QTest::newRow("accent differs") << QString::fromUtf8("Zürich") << "Zurich" << false;
        QTest::newRow("twenty characters") << "ABCDEFGHIJ0123456789" << "ABCDEFGHIJ0123456789" << true;
    }

    void roundTrip()
    {
        QFETCH(QString, password);
        QFETCH(QString, attempt);
        QFETCH(bool, accepted);
        const QString stored = hashPassword(password);
        // Every hash must be recognised as a hash, whatever the input.
        QVERIFY(isPasswordHash(stored));
        QCOMPARE(verifyPassword(attempt, stored), accepted);
    }

    void hashFitsThePasswordField()
    {
        const FieldDef *plword = companyTable("pwords")->field("plword");
        QVERIFY(plword);
        for (bool minimum : {true, false}) {
            setPasswordHashMinimumCost(minimum);
            // Twenty copies of a non-ASCII letter serve as a large input. The cost parameters are
            // written into the hash and can change its length, so both settings are checked
            // against plword's width.
            const QString h = hashPassword(QString(20, QChar(0x00e9)));
            QVERIFY2(h.size() <= plword->width, qPrintable(h));
        }
        setPasswordHashMinimumCost(true);
    }

    // The same password hashed twice gives two different strings, yet both verify, so each call
    // uses its own salt.
    void eachHashHasItsOwnSalt()
    {
        const QString a = hashPassword("secret");
        const QString b = hashPassword("secret");
        QVERIFY(a != b);
        QVERIFY(verifyPassword("secret", a));
        QVERIFY(verifyPassword("secret", b));
    }

    // Field values may come back padded with blanks.
    void storedHashIsTrimmed()
    {
        const QString h = hashPassword("secret");
        // isPasswordHash ignores blanks at both ends, and verifyPassword trims the stored side
        // before comparing.
        QVERIFY(isPasswordHash(" " + h + "  "));
        QVERIFY(verifyPassword("secret", h + "   "));
    }

    void defaultCostIsInteractiveAndMinimumIsOnlyOnRequest()
    {
        // Starts from the default, false, to get an interactive-cost hash.
        setPasswordHashMinimumCost(false);
        QVERIFY(!passwordHashMinimumCost());
        const QString interactive = hashPassword("secret");
        setPasswordHashMinimumCost(true);
        const QString cheap = hashPassword("secret");

        // The parameters are recorded in the hash: Argon2id with 64 MiB and 2 passes by default.
        QVERIFY2(interactive.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"), qPrintable(interactive));
        // The cheap hash only has to differ from the default parameters; the test does not fix its
        // own values.
        QVERIFY2(!cheap.contains("m=65536,t=2"), qPrintable(cheap));
        // A hash keeps verifying whatever the current setting is.
        QVERIFY(verifyPassword("secret", interactive));
        setPasswordHashMinimumCost(false);
        QVERIFY(verifyPassword("secret", cheap));
        setPasswordHashMinimumCost(true);
    }

    // A string counts as a hash only when complete. The prefix alone, a short lookalike, a
    // truncated hash, a hash without its last $-separated part and a string of another $-prefixed
    // scheme all read as clear text.
    void clearTextIsTold_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isHash");
        // h is built here so the truncated rows are cut from a real hash.
        const QString h = hashPassword("x");
        QTest::newRow("hash") << h << true;
        QTest::newRow("clear") << "secret" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " " << false;
        QTest::newRow("prefix only") << "$argon2id$" << false;
        QTest::newRow("twenty chars looking like a hash") << "$argon2id$v=19$m=1$x" << false;
        // left(20) keeps what a field 20 characters wide would keep.
        QTest::newRow("hash cut by a narrow field") << h.left(20) << false;
        QTest::newRow("hash missing its digest") << h.left(h.lastIndexOf('$')) << false;
        QTest::newRow("other scheme") << "$2y$10$abcdefghijklmnopqrstuuABCDEFGHIJKLMNOPQRSTUVWXYZ012" << false;
    }

    void clearTextIsTold()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isHash);
        QCOMPARE(isPasswordHash(stored), isHash);
    }

    // An old table keeps clear text; it is compared exactly (trimmed, as the login always did)
    // until the login replaces it by a hash.
    void clearTextEntries_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "secret" << "secret" << true;
        QTest::newRow("padded in the field") << "secret   " << "secret" << true;
        QTest::newRow("case matters") << "secret" << "SECRET" << false;
        QTest::newRow("longer attempt") << "secret" << "secrets" << false;
        QTest::newRow("shorter attempt") << "secret" << "secre" << false;
        // Clear text that happens to equal a hash prefix is still compared as text, because
        // isPasswordHash rejects it.
        QTest::newRow("looks like a hash prefix") << "$argon2id$" << "$argon2id$" << true;
        QTest::newRow("accented") << QString::fromUtf8("måne") << QString::fromUtf8("måne") << true;
    }

    void clearTextEntries()
    {
        QFETCH(QString, stored);
        QFETCH(QString, attempt);
        QFETCH(bool, accepted);
        // Makes sure every row really is clear text, so these cases cannot fall through to hash
        // verification.
        QVERIFY(!isPasswordHash(stored));
        QCOMPARE(verifyPassword(attempt, stored), accepted);
    }

    // A damaged hash must not be taken for clear text and so accept the hash string itself.
    void damagedHashAcceptsNothing()
    {
        QString h = hashPassword("secret");
        const qsizetype last = h.size() - 1;
        // Changes the last character, which lies in the digest after the final $. The string still
        // parses as a hash but no longer matches.
        h[last] = h[last] == QChar('A') ? QChar('B') : QChar('A');
        QVERIFY(isPasswordHash(h));
        QVERIFY(!verifyPassword("secret", h));
        QVERIFY(!verifyPassword(h, h));
    }

    void randomPasswords()
    {
        // Look-alike characters are left out of this class, and the loop below also checks those
        // exclusions one by one.
        static const QRegularExpression allowed("^[A-HJ-NP-Za-hjkmnp-z2-9]+$");
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString p = randomPassword();
            QCOMPARE(p.size(), 12);
            QVERIFY2(allowed.match(p).hasMatch(), qPrintable(p));
            for (QChar ambiguous : QStringLiteral("0Oo1lIi"))
                QVERIFY2(!p.contains(ambiguous), qPrintable(p));
            seen.insert(p);
        }
        // All 50 passwords must be distinct.
        QCOMPARE(seen.size(), 50);
        // Without an argument the length is 12; a length of 0 gives an empty string.
        QCOMPARE(randomPassword(5).size(), 5);
        QCOMPARE(randomPassword(0), QString());
    }
};

QTEST_GUILESS_MAIN(TstPasswordHash)
#include "tst_password_hash.moc"

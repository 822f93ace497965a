// Imports of many rows: stored in stretches of one transaction each, the rules seeing every row stored before,
// stopped by the user with what was stored kept, and a failure costing only its own stretch.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/FailingCompany.h"

#include "platform/db/Collation.h"
#include "platform/db/DbError.h"
#include "transfer/ImportStretch.h"
#include "transfer/PartyTransfer.h"
#include "transfer/ProductTransfer.h"

#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::Table;

namespace {

using Company = FailingCompany;

PartyImportOptions options()
{
    return {false, QStringLiteral("A"), QStringLiteral("Net 30")};
}

QString lastCounter(Database &db)
{
    Table t(&db, QStringLiteral("ccounter"));
    t.setIndexNumber(0);
    t.open();
    t.last();
    return t.field(0).asString().trimmed();
}

// n rows named "Name <i>" without numbers.
QList<QStringList> namedRows(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QStringLiteral("Name %1").arg(i)};
    return rows;
}

} // namespace

class TestImportStretches : public QObject {
    Q_OBJECT

private slots:
    void foldedKeys_data();
    void foldedKeys();
    void rulesSeeEarlierStretches();
    void stopKeepsWhatWasStored();
    void failureCostsItsStretchOnly();
    void productCodesAcrossStretches();
};

void TestImportStretches::foldedKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("ascii case") << "acme 1a" << "ACME 1A";
    QTest::newRow("accented") << QStringLiteral("müller") << QStringLiteral("MÜLLER");
    QTest::newRow("differs") << "acme" << "acme ";
    QTest::newRow("beyond the basic plane") << QStringLiteral("x\U0001D400") << QStringLiteral("X\U0001D400");
}

// Equal folded forms exactly when the index compares the keys equal.
void TestImportStretches::foldedKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(qvn::db::foldedKey(a) == qvn::db::foldedKey(b), qvn::db::compareKeyText(a, b) == 0);
}

// A name and a number stored in an earlier stretch, or on file before, are seen as a row-by-row import sees them.
void TestImportStretches::rulesSeeEarlierStretches()
{
    Company c;
    addCustomer(c.db, "x1", "On File");
    QList<QStringList> rows = namedRows(kImportStretch);
    rows << QStringList{"Name 1"} << QStringList{"on file"} << QStringList{"Typed", "X1"};
    const ImportReport r = ImportParties(c.db, rows, options(), CustomerTransfer());
    QCOMPARE(r.added, kImportStretch + 3);
    QCOMPARE(r.rowsDone, kImportStretch + 3);
    QVERIFY(!r.stopped);
    const QStringList names = columnOf(c.db, "Customer", "CustName");
    QCOMPARE(names.mid(names.size() - 3),
             (QStringList{QStringLiteral("Name 1 %1A").arg(1001 + kImportStretch), QStringLiteral("on file %1A").arg(
                                                                                       1002 + kImportStretch),
                          "Typed"}));
    QCOMPARE(columnOf(c.db, "Customer", "CustNo").last(), "X1B");
    QCOMPARE(lastCounter(c.db), QString::number(1002 + kImportStretch));
}

// Stopped after a row in the second stretch: every row up to it is stored and the counter follows them.
void TestImportStretches::stopKeepsWhatWasStored()
{
    Company c;
    const int stopAt = kImportStretch + 7;
    int seen = 0;
    ImportRun run;
    run.progress = [&](int row) { seen = row; };
    run.stopRequested = [&] { return seen == stopAt; };
    ImportReport report;
    ImportParties(c.db, namedRows(2 * kImportStretch), options(), CustomerTransfer(), run, report);
    QVERIFY(report.stopped);
    QCOMPARE(report.rowsDone, stopAt);
    QCOMPARE(report.added, stopAt);
    QCOMPARE(columnOf(c.db, "Customer", "CustName").size(), stopAt);
    QCOMPARE(lastCounter(c.db), QString::number(1000 + stopAt));
    QCOMPARE(ImportSummary(report), QStringLiteral("Import cancelled after record %1 of %2. %1 records added.")
                                        .arg(stopAt)
                                        .arg(2 * kImportStretch));
}

// A write refused in the second stretch rolls that stretch back whole; the first stays, and the report says so.
void TestImportStretches::failureCostsItsStretchOnly()
{
    Company c;
    // The opening reads no transaction; the first stretch's begins the first, the second's the next.
    c.engine.beforeTransaction = [&] {
        c.engine.beforeTransaction = [&] { c.engine.failInsertInto = QStringLiteral("Customer"); };
    };
    ImportReport report;
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, ImportParties(c.db, namedRows(kImportStretch + 10), options(),
                                                             CustomerTransfer(), ImportRun{}, report));
    QCOMPARE(report.added, kImportStretch);
    QCOMPARE(report.rowsDone, kImportStretch);
    QCOMPARE(columnOf(c.db, "Customer", "CustName").size(), kImportStretch);
    QCOMPARE(lastCounter(c.db), QString::number(1000 + kImportStretch));
}

// A code stored in an earlier stretch, in another case or with blanks, is on file for the later ones.
void TestImportStretches::productCodesAcrossStretches()
{
    Company c;
    addProduct(c.db, "p1", "on file");
    QList<QStringList> rows;
    for (int i = 0; i < kImportStretch; ++i)
        rows << QStringList{QStringLiteral("C%1").arg(i)};
    rows << QStringList{" c0 "} << QStringList{"P1"};
    const ImportReport r = ImportProducts(c.db, rows, false, "12/01/2026");
    QCOMPARE(r.added, kImportStretch + 2);
    const QStringList codes = columnOf(c.db, "Products", "ProdCode");
    QCOMPARE(codes.mid(codes.size() - 2), (QStringList{QStringLiteral("DUP%1").arg(2), QStringLiteral("DUP%1").arg(3)}));
    const QStringList notes = columnOf(c.db, "Products", "ProdNotes");
    QCOMPARE(notes.mid(notes.size() - 2), (QStringList{"Duplicate code was: C0", "Duplicate code was: P1"}));
}

QTEST_GUILESS_MAIN(TestImportStretches)
#include "tst_importstretches.moc"

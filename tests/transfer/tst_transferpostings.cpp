// Importing and exporting customers, vendors and products against a company database, and the price change.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"
#include "support/FailingCompany.h"

#include "masterdata/PartyPostings.h"
#include "platform/db/DbError.h"
#include "transfer/ImportLine.h"
#include "transfer/PriceChange.h"
#include "transfer/ProductTransfer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using qvn::db::Database;
using qvn::db::Table;

namespace {

using Company = FailingCompany;

// Opens the table on index 0 and moves to its last record, so the result is the highest counter
// value under that index, trimmed of the padding the field may carry.
QString lastCounter(Database &db, const QString &table)
{
    Table t(&db, table);
    t.setIndexNumber(0);
    t.open();
    t.last();
    return t.field(0).asString().trimmed();
}

// Appends one record whose first field holds the value, which lastCounter then reads back as the
// current counter.
void setCounter(Database &db, const QString &table, const QString &value)
{
    Table t(&db, table);
    t.open();
    t.append();
    t.field(0).setAsString(value);
    t.post();
}

// Each text line becomes one row of columns through SplitImportLine, the same splitting the import
// of a file uses.
QList<QStringList> rowsOf(const QStringList &lines)
{
    QList<QStringList> rows;
    for (const QString &line : lines)
        rows << SplitImportLine(line);
    return rows;
}

// The letter "A" is the one that appears after numbers drawn from the counter (1001A), and "Net
// 30" is what lands in CPayTerms for every imported party.
PartyImportOptions options(bool forceShip = false)
{
    return {forceShip, QStringLiteral("A"), QStringLiteral("Net 30")};
}

// One true per export field, so every column is written.
QList<bool> allTicked(int n)
{
    return QList<bool>(n, true);
}

// Field names in the order of the first fifteen import columns; the Vendors table uses the same
// names, so the list serves both kinds of party.
const QStringList kImported = {"CustName", "CustNo",   "CustAdd1", "CustAdd2",   "CustAdd3",
                               "CustAdd4", "CustShp1", "CustShp2", "CustShp3",   "CustShp4",
                               "CustPh1",  "CustPh2",  "CType",    "CShortName", "MLSC"};

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name without the suffix.
class TestTransferPostings : public QObject {
    Q_OBJECT

private slots:
    void customerNumbers_data();
    void customerNumbers();
    void vendorNumbersFromTheCounter();
    void equalNames();
    void emails_data();
    void emails();
    void fieldsStored();
    void failurePartWay();
    void partyExportReimport_data();
    void partyExportReimport();
    void roundTripThroughFile_data();
    void roundTripThroughFile();
    void windows1252FileImports();
    void importReport();
    void balances();
    void noFieldTicked();
    void closingLinesLeftOut_data();
    void closingLinesLeftOut();
    void productCodes_data();
    void productCodes();
    void productValues_data();
    void productValues();
    void productExportReimport();
    void productExportFlags();
    void newPrice_data();
    void newPrice();
    void percentageRefusals_data();
    void percentageRefusals();
    void searchAndChange();
    void priceTooBig();
    void failedChangeWritesNothing();
};

void TestTransferPostings::customerNumbers_data()
{
    // The seeded numbers are 100, 200, 200B and ABCDEFGH; a blank stored value means the row is
    // expected to be left out.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" left out
    // With no number typed the counter, at 1000 on a fresh company, hands out 1001 and the letter
    // is added.
    QTest::newRow("blank: drawn with the letter") << "" << "1001A";
    QTest::newRow("free typed number as typed") << "300" << "300";
    // 100 is on file, so B is added; for 200 both 200 and 200B are on file, so there is nothing
    // left to try.
    QTest::newRow("taken gets B") << "100" << "100B";
    QTest::newRow("taken with B taken left out") << "200" << "";
    // ABCDEFGH is on file and already 8 characters long, so adding B would pass the limit and the
    // row is dropped.
    QTest::newRow("taken 8 characters left out") << "ABCDEFGH" << "";
    // Nine characters typed, the ninth is cut off and the shortened number is free.
    QTest::newRow("cut to 8 characters") << "XYZ123456" << "XYZ12345";
}

void TestTransferPostings::customerNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Company c;
    for (const char *n : {"100", "200", "200B", "ABCDEFGH"})
        addCustomer(c.db, n, QStringLiteral("On file ") + n);
    // One row with the name "New" and only the number column set.
    const ImportReport r = ImportParties(c.db, {{"New", typed}}, options(), CustomerTransfer());
    QCOMPARE(r.added, stored.isEmpty() ? 0 : 1);
    QCOMPARE(r.count(ImportChangeKind::LeftOut), stored.isEmpty() ? 1 : 0);
    // Four seeded customers, plus one when the row was added.
    QCOMPARE(columnOf(c.db, "Customer", "CustNo").size(), stored.isEmpty() ? 4 : 5);
    if (!stored.isEmpty())
        QCOMPARE(customerFields(c.db, stored, {"CustName"}), QStringList{"New"});
    // Only a number handed out moves the counter.
    QCOMPARE(lastCounter(c.db, "ccounter"), typed.isEmpty() ? "1001" : "1000");
}

void TestTransferPostings::vendorNumbersFromTheCounter()
{
    // Vendors draw from VenCount, not from the customer counter, so setting it to 500 makes the
    // first drawn number 501.
    Company c;
    setCounter(c.db, "VenCount", "500");
    // The blank line yields no record, while trailing commas and spaces around a name still do, so
    // three of the four lines are added.
    const ImportReport r = ImportParties(c.db, rowsOf({"One", "", "Two,", "Three , "}), options(), VendorTransfer());
    QCOMPARE(r.added, 3);
    QCOMPARE(columnOf(c.db, "Vendors", "CustNo"), (QStringList{"501A", "502A", "503A"}));
    // The counter ends at the last number handed out, 503.
    QCOMPARE(lastCounter(c.db, "VenCount"), "503");
}

void TestTransferPostings::equalNames()
{
    Company c;
    // The first two rows carry no number and draw 1001A and 1002A; the third types 77, so it draws
    // nothing.
    ImportParties(c.db, rowsOf({"Acme,", "Acme,", "\"Acme Tool Supply\",77"}), options(), CustomerTransfer());
    // The second Acme keeps its name by having its number appended, "Acme 1002A".
    QCOMPARE(columnOf(c.db, "Customer", "CustName"), (QStringList{"Acme", "Acme 1002A", "Acme Tool Supply"}));
    // With no short name given one is derived from the name: a one-word name is used as it is, and
    // "Acme Tool Supply" becomes the ten characters "ATool Supp".
    QCOMPARE(columnOf(c.db, "Customer", "CShortName"), (QStringList{"Acme", "Acme", "ATool Supp"}));
}

void TestTransferPostings::emails_data()
{
    // Addresses may be joined by semicolons; a comma, a missing at sign or a missing dot clears
    // the field.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("stored");
    QTest::newRow("valid") << "a@b.com" << "a@b.com";
    QTest::newRow("two with semicolon") << "a@b.com;c@d.com" << "a@b.com;c@d.com";
    QTest::newRow("no at") << "ab.com" << "";
    QTest::newRow("no dot") << "a@bcom" << "";
    QTest::newRow("comma") << "a@b.com,c@d.com" << "";
    QTest::newRow("blank") << "" << "";
}

void TestTransferPostings::emails()
{
    QFETCH(QString, email);
    QFETCH(QString, stored);
    Company c;
    // Sixteen columns: the name at index 0 and the e-mail at index 15, all others blank.
    QStringList row(16);
    row[0] = "Vendor";
    row[15] = email;
    const ImportReport r = ImportParties(c.db, {row}, options(), VendorTransfer());
    QCOMPARE(columnOf(c.db, "Vendors", "VEmailAdd"), QStringList{stored});
    // A clearing is reported only when something non-blank was given and then dropped; a blank
    // e-mail is no change.
    QCOMPARE(r.count(ImportChangeKind::EmailCleared), email.isEmpty() || !stored.isEmpty() ? 0 : 1);
}

void TestTransferPostings::fieldsStored()
{
    Company c;
    // The leading space of the name is trimmed, the quoted address keeps its comma, the number is
    // blank and drawn, and the two columns after the e-mail are not stored.
    const QString line = " Acme,,\"1 Main St, Apt 2\",Town,,,S1,S2,S3,S4,555-1,555-2,Retail,,ZIP,x@y.com,99.00,Note";
    // Passing true makes the shipping lines copy the address lines, which is why S1 to S4 do not
    // come back.
    ImportParties(c.db, rowsOf({line}), options(true), CustomerTransfer());
    // The short name column is blank, so "Acme" is derived; the fields after CEMailAdd show what a
    // new customer gets by default, with pay terms taken from options.
    QCOMPARE(customerFields(c.db, "1001A",
                            kImported + QStringList{"CEMailAdd", "CTaxed", "CCreditL", "CNotes", "CustBal", "CCredHold",
                                                    "CE1", "CE2", "CPayTerms"}),
             (QStringList{"Acme",
                          "1001A",
                          "1 Main St, Apt 2",
                          "Town",
                          "",
                          "",
                          "1 Main St, Apt 2",
                          "Town",
                          "",
                          "",
                          "555-1",
                          "555-2",
                          "Retail",
                          "Acme",
                          "ZIP",
                          "x@y.com",
                          "N",
                          "0.00",
                          "",
                          "0.00",
                          "N",
                          "N",
                          "N",
                          "Net 30"}));
}

void TestTransferPostings::failurePartWay()
{
    Company c;
    // While failInsertInto names a table, the engine of FailingCompany throws DbError on inserts
    // into it.
    c.engine.failInsertInto = "Customer";
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError,
                             ImportParties(c.db, rowsOf({"Acme", "Bolt"}), options(), CustomerTransfer()));
    // The failed import leaves the counter at 1000, so a number drawn for a record that was never
    // stored is not kept.
    QCOMPARE(lastCounter(c.db, "ccounter"), "1000");
    c.engine.failInsertInto.clear();
    // With inserts working again, Acme and Bolt draw 1001A and 1002A.
    ImportParties(c.db, rowsOf({"Acme", "Bolt"}), options(), CustomerTransfer());
    c.engine.failInsertInto = "Customer";
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, ImportParties(c.db, rowsOf({"Cog"}), options(), CustomerTransfer()));
    // The failed import of Cog again leaves the counter where it was.
    QCOMPARE(lastCounter(c.db, "ccounter"), "1002");
    c.engine.failInsertInto.clear();
    // New in the manager draws a number no imported customer holds.
    Table customers(&c.db, "Customer");
    customers.open();
    Table counter(&c.db, "ccounter");
    PartyFields f = NewPartyFields("Net 30");
    f.name = "Dial";
    // AddParty reads the counter table and draws the next number, 1003A, one past what the imports
    // used.
    QCOMPARE(AddParty(customers, counter, f, "A", CustomerParty()), "1003A");
}

void TestTransferPostings::partyExportReimport_data()
{
    QTest::addColumn<bool>("vendors");
    QTest::newRow("customers") << false;
    QTest::newRow("vendors") << true;
}

void TestTransferPostings::partyExportReimport()
{
    QFETCH(bool, vendors);
    const PartyTransferDef &def = vendors ? VendorTransfer() : CustomerTransfer();
    // The party definition gives the table, the number index and the e-mail field, so one body
    // tests customers and vendors.
    const QString table = def.party->tableName;
    Company from;
    FieldValues full;
    // Starts at 2 because CustName and CustNo are set by addCustomer or addVendor; each value
    // holds a quote and a comma so the export must quote it.
    for (int i = 2; i < kImported.size(); ++i)
        full << qMakePair(kImported.at(i), QStringLiteral("v%1 \"x\", y").arg(i));
    full << qMakePair(def.party->emailField, QStringLiteral("m@x.com"));
    full << qMakePair(QStringLiteral("CNotes"), QStringLiteral("=notes"));
    // Values that begin with a minus, an at sign or a trailing quote, and a note starting with an
    // equals sign, must still come back exactly as stored.
    FieldValues odd = {{"CustNo", "7A"}, {"CustName", "-Minus"}, {"CustAdd1", "@home"}, {"CShortName", "12\""}};
    if (vendors) {
        addVendor(from.db, "5A", "Full", full);
        addRecord(from.db, table, odd);
    } else {
        addCustomer(from.db, "5A", "Full", full);
        addRecord(from.db, table, odd);
    }
    // CSV layout with every field ticked and ';' as the separator character.
    const ExportResult out = ExportParties(from.db, {allTicked(def.exportFields.size()), ExportLayout::Csv, ';', {}},
                                           def);
    QCOMPARE(out.count, 2);
    // The closing line states the count after three stars.
    QCOMPARE(out.lines.last(), QStringLiteral("*** 2") + def.recordsExported);

    Company to;
    QList<QStringList> rows;
    // Lines starting with three stars are closing lines, not records, and are skipped here.
    for (const QString &line : out.lines)
        if (!line.startsWith("***"))
            rows << SplitImportLine(line);
    // The first row read back has one column per title of the definition.
    QCOMPARE(rows.first().size(), def.titles.size());
    ImportParties(to.db, rows, options(), def);
    const QStringList compared = kImported + QStringList{def.party->emailField};
    // Both records must match field for field between the source and the fresh company.
    for (const QString &number : {QStringLiteral("5A"), QStringLiteral("7A")}) {
        const QStringList a = recordFields(from.db, table, def.party->numberIndex, "CustNo", number, compared);
        const QStringList b = recordFields(to.db, table, def.party->numberIndex, "CustNo", number, compared);
        QCOMPARE(b, a);
    }
}

void TestTransferPostings::roundTripThroughFile_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("customers") << "Customer";
    QTest::newRow("vendors") << "Vendors";
    QTest::newRow("products") << "Products";
}

// Exported to a file and imported from it: a name beyond Windows-1252, a quote, a comma and a note of two lines
// come back byte for byte, and the note's second line is no record of its own.
void TestTransferPostings::roundTripThroughFile()
{
    QFETCH(QString, table);
    // Holds characters outside Windows-1252, a quote and a comma, all of which the file must keep.
    const QString odd = QStringLiteral("Łódź Trading € \"Ł\", Ltd");
    // A note with an embedded CRLF, which must stay inside one quoted field.
    const QString twoLines = QStringLiteral("first line, \"quoted\"\r\nsecond line");
    Company from;
    ExportResult out;
    QStringList compared;
    QString keyIndex, key = QStringLiteral("K1");
    if (table == QLatin1String("Products")) {
        addProduct(from.db, key, odd,
                   {{"PPODesc", twoLines}, {"ProdTaxed", "N"}, {"PPOTaxed", "Y"}, {"PNoStock", "Y"}, {"PNoDeplet", "N"},
                    {"ProdSell", "1.50"}, {"PListPr", "2"}, {"PCost", "1"}, {"ProdOnHand", "3"}, {"PLoc", "Bin, 4"},
                    {"PKeyCd", "Ż\""}, {"PMaxQuan", "9"}, {"PMinQuan", "1"}, {"PTarQuan", "5"}});
        // Products use their own export, with every product field ticked.
        out = ExportProducts(from.db, allTicked(ProductExportFields().size()), ExportLayout::Csv, ';');
        // An export column may cover several fields, so all of them are compared.
        for (const ExportField &f : ProductExportFields())
            compared << f.fields;
        keyIndex = "PCode";
    } else {
        const PartyTransferDef &def = table == QLatin1String("Customer") ? CustomerTransfer() : VendorTransfer();
        addRecord(from.db, table,
                  {{"CustNo", key}, {"CustName", odd}, {"CustAdd1", odd}, {"CustShp2", "\"A\", B"}, {"CShortName", "ŁódźTr"},
                   {def.party->emailField, "m@x.com"}, {"CNotes", twoLines}});
        out = ExportParties(from.db, {allTicked(def.exportFields.size()), ExportLayout::Csv, ';', {}}, def);
        compared = kImported + QStringList{def.party->emailField};
        keyIndex = def.party->numberIndex;
    }
    // The temporary directory and the file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    QVERIFY(WriteExportFile(path, out.lines));
    const ImportFile file = ReadImportFile(path);
    QVERIFY(file.ok);
    // The export's closing lines are left out, and said to be.
    const QList<QStringList> &rows = file.records;
    // Exactly one record, so the second line of the note was not read as a record of its own.
    QCOMPARE(rows.size(), 1);
    QStringList leftOut;
    for (const ImportChange &note : file.notes)
        if (note.kind == ImportChangeKind::LeftOut)
            leftOut << note.record;
    // Every line after the record is a closing line, and each is reported with its text.
    QCOMPARE(leftOut, out.lines.mid(1));
    // The note is the last party column, and it comes back with its line break.
    if (table != QLatin1String("Products"))
        QCOMPARE(rows.first().last(), twoLines);

    Company to;
    if (table == QLatin1String("Products"))
        QCOMPARE(ImportProducts(to.db, rows, false, "12/01/2026").changes.size(), 0);
    else
        QCOMPARE(ImportParties(to.db, rows, options(),
                               table == QLatin1String("Customer") ? CustomerTransfer() : VendorTransfer())
                     .changes.size(),
                 0);
    // Products are found through index PCode on ProdCode, parties through their number index on
    // CustNo.
    const QStringList a = recordFields(from.db, table, keyIndex, keyIndex == "PCode" ? "ProdCode" : "CustNo", key,
                                       compared);
    QCOMPARE(recordFields(to.db, table, keyIndex, keyIndex == "PCode" ? "ProdCode" : "CustNo", key, compared), a);
    // Makes sure the comparison did not pass because both records came back empty.
    QVERIFY(a.contains(odd));
}

void TestTransferPostings::windows1252FileImports()
{
    Company c;
    QTemporaryDir dir;
    QFile f(dir.filePath("old.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The literal is split after \xdf because a hex escape takes every hex digit after it, and the
    // e that follows would otherwise be swallowed; the bytes are not UTF-8, and the expected
    // values show they are read as Windows-1252.
    f.write("\"M\xfcller & S\xf6hne \x80\",W1,\"Stra\xdf" "e 1\"\r\n");
    f.close();
    const ImportFile file = ReadImportFile(f.fileName());
    QVERIFY(file.ok);
    ImportParties(c.db, file.records, options(), CustomerTransfer());
    QCOMPARE(customerFields(c.db, "W1", {"CustName", "CustAdd1"}),
             (QStringList{QStringLiteral("Müller & Söhne €"), QStringLiteral("Straße 1")}));
}

void TestTransferPostings::importReport()
{
    Company c;
    addCustomer(c.db, "100", "Acme");
    // Sixteen columns: a 45-character name, a 41-character first address line and an e-mail with
    // no at sign.
    QStringList longName(16);
    longName[0] = QString(45, 'N');
    longName[2] = QString(41, 'A');
    longName[15] = "no-address";
    // Record 3 has a blank name and is not added, so four of the five rows are added and record 3
    // has no change line.
    const QList<QStringList> rows = {{"Acme", "100"}, longName, {"", "9"}, {"Bolt", "ABCDEFGHIJ"},
                                     {QString(40, 'N'), "7"}};
    const ImportReport r = ImportParties(c.db, rows, options(), CustomerTransfer());
    QCOMPARE(r.added, 4);
    // Record 1 has both number and name on file, so it becomes 100B and its name takes the number;
    // record 5's name equals the cut name of record 2, but 40 characters leave no room for the
    // number.
    QCOMPARE(ImportChangeLines(r),
             (QStringList{"Record 1, Acme 100B (100B): the number 100 is on file: stored as 100B",
                          "Record 1, Acme 100B (100B): the name is on file: stored as \"Acme 100B\"",
                          "Record 2, " + QString(40, 'N') + " (1001A): Customer Name cut to 40 characters: \"" +
                              QString(40, 'N') + "\"",
                          "Record 2, " + QString(40, 'N') +
                              " (1001A): E-Mail \"no-address\" is no address the editor takes: left empty",
                          "Record 2, " + QString(40, 'N') + " (1001A): Address Filed 1 cut to 40 characters: \"" +
                              QString(40, 'A') + "\"",
                          "Record 4, Bolt (ABCDEFGH): Number cut to 8 characters: \"ABCDEFGH\"",
                          "Record 5, " + QString(40, 'N') + " (7): the name is on file, and the number after it does "
                                                            "not fit in 40 characters: stored as it is on file"}));
    QCOMPARE(ImportSummary(r), "Import Complete. 4 records added.");

    addProduct(c.db, "P1", "on file");
    // Each problem shows up: the code P1 is on file, "1,200.00" with a thousands comma and "abc"
    // are refused as money, and "x" as a quantity.
    const ImportReport p = ImportProducts(c.db, rowsOf({"P1,d,p,Y,Y,N,N,\"1,200.00\",2,abc,7,,,x"}), false,
                                          "12/01/2026");
    // The replacement code DUP2 is one past the single product on file, as productCodes traces in
    // detail.
    QCOMPARE(ImportChangeLines(p),
             (QStringList{"Record 1, DUP2: the code P1 is on file: stored as DUP2",
                          "Record 1, DUP2: Sales Price \"1,200.00\" is no number: stored as 0.00",
                          "Record 1, DUP2: Your Cost \"abc\" is no number: stored as 0.00",
                          "Record 1, DUP2: Max. Quan. \"x\" is no number: stored as 0"}));

    QTemporaryDir dir;
    QVERIFY(SaveImportReport(dir.filePath("changes.txt"), p));
    QFile f(dir.filePath("changes.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved report is UTF-8: the summary, one blank line, then each change line, every line
    // ending in CRLF; one record is "record", not "records".
    QCOMPARE(QString::fromUtf8(f.readAll()), "Import Complete. 1 record added.\r\n\r\n" +
                                                 ImportChangeLines(p).join("\r\n") + "\r\n");
}

void TestTransferPostings::balances()
{
    Company c;
    addCustomer(c.db, "1A", "Owes");
    addCustomer(c.db, "2A", "Credit");
    addCustomer(c.db, "3A", "None");
    // The balance of a customer sums its invoices, matched on IvCustNo even when it differs in
    // case and trailing space, as "1a " does.
    addRecord(c.db, "Invs", {{"IvNum", "A1"}, {"IvCustNo", "1A"}, {"IvBalDue", "10.00"}, {"IvTran", "I"}});
    addRecord(c.db, "Invs", {{"IvNum", "A2"}, {"IvCustNo", "1a "}, {"IvBalDue", "2.50"}, {"IvTran", "I"}});
    // An invoice with IvTran "Q" is left out of the balance, while "I" and "C" both count.
    addRecord(c.db, "Invs", {{"IvNum", "A3"}, {"IvCustNo", "1A"}, {"IvBalDue", "99.00"}, {"IvTran", "Q"}});
    addRecord(c.db, "Invs", {{"IvNum", "A4"}, {"IvCustNo", "2A"}, {"IvBalDue", "-20.25"}, {"IvTran", "C"}});
    const PartyTransferDef &def = CustomerTransfer();
    // Ticks only the fields marked as balance fields; the name is written even though it is not
    // ticked.
    QList<bool> ticked(def.exportFields.size(), false);
    for (int i = 0; i < def.exportFields.size(); ++i)
        ticked[i] = def.exportFields.at(i).balance;
    const ExportResult out = ExportParties(c.db, {ticked, ExportLayout::CommaOnly, ';', "cname"}, def);
    // Sorted by "cname": Owes is 10.00 plus 2.50, and the grand total is 12.50 minus 20.25 plus
    // 0.00, giving -7.75.
    QCOMPARE(out.lines, (QStringList{"Credit,-20.25", "None,0.00", "Owes,12.50",
                                     "*** Grand Total Customer Balances: -7.75", "*** 3 customer records exported."}));
    // A balance that is no number stops the export with DbError instead of being counted as zero.
    addRecord(c.db, "Invs", {{"IvNum", "A5"}, {"IvCustNo", "3A"}, {"IvBalDue", "x"}, {"IvTran", "I"}});
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError,
                             ExportParties(c.db, {ticked, ExportLayout::CommaOnly, ';', "cname"}, def));
}

void TestTransferPostings::noFieldTicked()
{
    Company c;
    addVendor(c.db, "1A", " Acme Tools ");
    addVendor(c.db, "2A", "B");
    const PartyTransferDef &def = VendorTransfer();
    const QList<bool> none(def.exportFields.size(), false);
    // With nothing ticked only the trimmed name is written; CSV quotes the name with a space but
    // not "B".
    QCOMPARE(ExportParties(c.db, {none, ExportLayout::Csv, ';', {}}, def).lines,
             (QStringList{"\"Acme Tools\"", "B", "*** 2 vendor records exported."}));
    // In the Character layout with '|' only one vendor is written, and the closing count says 1.
    QCOMPARE(ExportParties(c.db, {none, ExportLayout::Character, '|', {}}, def).lines,
             (QStringList{"Acme Tools", "*** 1 vendor records exported."}));
}

void TestTransferPostings::closingLinesLeftOut_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("CSV") << int(ExportLayout::Csv);
    QTest::newRow("Comma/Quote") << int(ExportLayout::CommaQuote);
    QTest::newRow("Comma only") << int(ExportLayout::CommaOnly);
    QTest::newRow("Character") << int(ExportLayout::Character);
}

// An export read back in any layout: its closing lines are no records, and the records read are the lines written.
void TestTransferPostings::closingLinesLeftOut()
{
    QFETCH(int, layout);
    Company c;
    addCustomer(c.db, "1A", "Owes");
    // A name beginning with three stars must still come back as a record; only the export's
    // closing lines are notes.
    addCustomer(c.db, "2A", "*** Stars");
    addRecord(c.db, "Invs", {{"IvNum", "A1"}, {"IvCustNo", "1A"}, {"IvBalDue", "10.00"}, {"IvTran", "I"}});
    const PartyTransferDef &def = CustomerTransfer();
    const ExportResult out = ExportParties(c.db, {allTicked(def.exportFields.size()), ExportLayout(layout), ';', {}},
                                           def);
    // Two closing lines follow the records: the grand total of balances and the count.
    QCOMPARE(out.lines.size(), out.count + 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    QVERIFY(WriteExportFile(path, out.lines));
    const ImportFile file = ReadImportFile(path);
    QVERIFY(file.ok);
    QList<QStringList> written;
    // Only the first count lines are records; they are split the same way the file reader splits
    // them.
    for (const QString &line : out.lines.mid(0, out.count))
        written << SplitImportLine(line);
    QCOMPARE(file.records, written);
    QCOMPARE(file.notes.size(), 2);
    QCOMPARE(file.notes.at(0).record, QStringLiteral("*** Grand Total Customer Balances: 10.00"));
    QCOMPARE(file.notes.at(1).record, QStringLiteral("*** 2 customer records exported."));
    // Rows count from 1: two records, the total, then the count as the fourth line.
    QCOMPARE(file.notes.at(1).row, 4);
}

void TestTransferPostings::productCodes_data()
{
    QTest::addColumn<bool>("dup12OnFile");
    // One product is added for each of the three import lines; the expected codes belong to them
    // in order.
    QTest::addColumn<QStringList>("codes");
    // Ten products on file: a blank code takes 11, the duplicate 12 with DUP in front, the third
    // 13.
    QTest::newRow("codes from the count") << false << QStringList{"11", "DUP12", "13"};
    // dup12 is on file, and codes are compared without case, so DUP12 is skipped and its number is
    // used up: DUP13, then 14.
    QTest::newRow("a DUP code on file is passed over") << true << QStringList{"11", "DUP13", "14"};
}

void TestTransferPostings::productCodes()
{
    QFETCH(bool, dup12OnFile);
    QFETCH(QStringList, codes);
    Company c;
    // Seeds A1 and P2 up to P10 or P9, so with dup12 there are ten products on file either way.
    for (int i = 1; i <= (dup12OnFile ? 9 : 10); ++i)
        addProduct(c.db, i == 1 ? "A1" : QStringLiteral("P%1").arg(i), "old");
    if (dup12OnFile)
        addProduct(c.db, "dup12", "old");
    // The second code "a1" clashes with A1 despite the case, and " " counts as blank.
    const ImportReport r = ImportProducts(c.db, rowsOf({",first", "a1,second", " ,third"}), true, "12/01/2026");
    QCOMPARE(r.added, 3);
    QCOMPARE(ImportChangeLines(r),
             QStringList{"Record 2, " + codes.at(1) + ": the code A1 is on file: stored as " + codes.at(1)});
    // Skips the ten seeded products, whose codes are not under test.
    QCOMPARE(columnOf(c.db, "Products", "ProdCode").mid(10), codes);
    // Only the duplicate gets a note, and it names the code upper-cased, as A1.
    QCOMPARE(columnOf(c.db, "Products", "ProdNotes").mid(10), (QStringList{"", "Duplicate code was: A1", ""}));
}

void TestTransferPostings::productValues_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("stored");
    // ProdDesc PPODesc ProdTaxed PPOTaxed PNoStock PNoDeplet ProdSell PListPr PCost ProdOnHand PLoc PKeyCd PMaxQuan
    // PMinQuan PTarQuan
    QTest::newRow("blank line") << "" << true << QStringList{"",     "",  "Y",      "Y",      "N", "N", "0.00", "0.00", "0.00", "0", "*none*", "*None*", "0", "0", "0"};
    // Unquoted, the space splits "Big Widget" into two columns, so the second word lands in
    // PPODesc.
    QTest::newRow("unquoted words split") << "C1,Big Widget" << false << QStringList{"Big",  "Widget", "Y",      "Y",      "N", "N", "0.00", "0.00", "0.00", "0",      "*none*", "*None*", "0", "0", "0"};
    // force is true, so PPODesc copies the description and the "Other" column is not used.
    QTest::newRow("forced PO description") << "C1,\"Big Widget\",Other" << true << QStringList{"Big Widget", "Big Widget", "Y",      "Y",      "N", "N", "0.00", "0.00", "0.00",       "0",          "*none*", "*None*", "0", "0", "0"};
    // Only an upper-case Y counts as yes: lower-case y becomes N in both ProdTaxed and PNoDeplet.
    QTest::newRow("flags") << "C1,d,p,y,N,Y,y" << false << QStringList{"d",    "p", "N",      "N",      "Y", "N", "0.00", "0.00", "0.00", "0", "*none*", "*None*", "0", "0", "0"};
    // The thousands comma and "x" store 0.00, and the unquoted "Shelf 2" splits, so every column
    // after it moves one place and " k " lands in PMaxQuan as 0.
    QTest::newRow("numbers") << "C1,d,p,Y,Y,N,N,12.50,\"1,200.00\",x,7,Shelf 2,\" k \",10,2,5" << false << QStringList{"d",    "p", "Y",     "Y", "N", "N",  "12.50", "0.00", "0.00", "7", "Shelf", "2", "0", "10", "2"};
    // Quoted, the location and key keep their spaces, and numbers are stored as typed, "1" not
    // "1.00".
    QTest::newRow("quoted location and key") << "C1,d,p,Y,Y,N,N,1,2,3,4,\"Shelf 2\",\" k \",10,2,5" << false << QStringList{"d", "p", "Y", "Y", "N", "N", "1", "2", "3", "4", "Shelf 2", " k ", "10", "2", "5"};
}

void TestTransferPostings::productValues()
{
    QFETCH(QString, line);
    QFETCH(bool, force);
    QFETCH(QStringList, stored);
    Company c;
    // One product on file, so the blank line gets code 2, one past the count.
    addProduct(c.db, "ZZ", "on file");
    ImportProducts(c.db, rowsOf({line}), force, "12/01/2026");
    const QStringList fields = {"ProdDesc",  "PPODesc",  "ProdTaxed", "PPOTaxed", "PNoStock",
                                "PNoDeplet", "ProdSell", "PListPr",   "PCost",    "ProdOnHand",
                                "PLoc",      "PKeyCd",   "PMaxQuan",  "PMinQuan", "PTarQuan"};
    const QString code = line.isEmpty() ? "2" : "C1";
    QCOMPARE(recordFields(c.db, "Products", "PCode", "ProdCode", code, fields), stored);
    // Fields that are not imported take the same defaults in every row, with ProdAdded set to the
    // date passed to ImportProducts.
    QCOMPARE(recordFields(c.db, "Products", "PCode", "ProdCode", code,
                          {"PPriceTyp", "PUMethod", "PrPct", "PBatchNo", "Pwgt", "PPrefVend", "ProdAdded"}),
             (QStringList{"F", "A", "0.00", "0", "0", "*none*", "12/01/2026"}));
}

void TestTransferPostings::productExportReimport()
{
    Company from;
    // A description with a comma and a quote, a PO description starting with an equals sign and a
    // negative cost must all survive the trip.
    addProduct(from.db, "W-1", "Widget, 12\" long",
               {{"PPODesc", "=PO"},
                {"ProdTaxed", "N"},
                {"PPOTaxed", "Y"},
                {"PNoStock", "Y"},
                {"PNoDeplet", "N"},
                {"ProdSell", "1.50"},
                {"PListPr", "2.00"},
                {"PCost", "-1"},
                {"ProdOnHand", "3"},
                {"PLoc", "Bin 4"},
                {"PKeyCd", "K"},
                {"PMaxQuan", "9"},
                {"PMinQuan", "1"},
                {"PTarQuan", "5"}});
    // Comma/Quote layout this time, with every field ticked.
    const ExportResult out = ExportProducts(from.db, allTicked(ProductExportFields().size()), ExportLayout::CommaQuote,
                                            ';');
    QCOMPARE(out.count, 1);
    Company to;
    // One product on file on the target, so the code W-1 must be kept and not replaced by a drawn
    // code.
    addProduct(to.db, "ZZ", "on file");
    ImportProducts(to.db, rowsOf(out.lines), false, "12/01/2026");
    QStringList fields;
    for (const ExportField &f : ProductExportFields())
        fields << f.fields;
    QCOMPARE(recordFields(to.db, "Products", "PCode", "ProdCode", "W-1", fields),
             recordFields(from.db, "Products", "PCode", "ProdCode", "W-1", fields));
}

void TestTransferPostings::productExportFlags()
{
    Company c;
    addProduct(c.db, "A", "x", {{"ProdTaxed", ""}, {"PPOTaxed", "Y"}, {"PNoStock", "y"}, {"PNoDeplet", "N"}});
    QList<bool> ticked(ProductExportFields().size(), false);
    // Ticks the four flag columns; the code is written even though it is not ticked.
    for (int i = 3; i <= 6; ++i)
        ticked[i] = true;
    // CSV writes the flags as stored: blank, Y, lower-case y and N.
    QCOMPARE(ExportProducts(c.db, ticked, ExportLayout::Csv, ';').lines, QStringList{"A,,Y,y,N"});
    // Comma only writes Y only where the field holds an upper-case Y, and N for anything else, so
    // the blank and y become N.
    QCOMPARE(ExportProducts(c.db, ticked, ExportLayout::CommaOnly, ';').lines, QStringList{"A,N,Y,N,N"});
}

void TestTransferPostings::newPrice_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("price");
    // Markup is cost times (1 + p/100): 10.00 times 1.10 is 11.00.
    QTest::newRow("10 % markup on 10.00") << int(PriceMethod::Markup) << "10" << "10.00" << "0" << "11.00";
    // Discount is list times (1 - p/100): 20.00 times 0.90 is 18.00.
    QTest::newRow("10 % discount on list 20.00") << int(PriceMethod::Discount) << "10" << "0" << "20.00" << "18.00";
    // Margin is cost over (1 - p/100): 8.00 over 0.80 is 10.00.
    QTest::newRow("20 % margin on 8.00") << int(PriceMethod::Margin) << "20" << "8.00" << "0" << "10.00";
    // 10.10 times 1.05 is 10.605, and the half cent rounds away from zero to 10.61.
    QTest::newRow("markup rounds half away from zero") << int(PriceMethod::Markup) << "5" << "10.10" << "0" << "10.61";
    // 1.00 over 0.75 is 1.3333…, which rounds to 1.33.
    QTest::newRow("margin exact thirds") << int(PriceMethod::Margin) << "25" << "1.00" << "0" << "1.33";
    QTest::newRow("100 % discount") << int(PriceMethod::Discount) << "100" << "0" << "5.00" << "0.00";
}

void TestTransferPostings::newPrice()
{
    QFETCH(int, method);
    QFETCH(QString, percentage);
    QFETCH(QString, cost);
    QFETCH(QString, list);
    QFETCH(QString, price);
    // Every string in the data parses, so the optional from parse is dereferenced without a check.
    QCOMPARE(NewPrice(PriceMethod(method), *qvn::Decimal::parse(percentage), *qvn::Decimal::parse(cost),
                      *qvn::Decimal::parse(list))
                 .toFixed(2),
             price);
}

void TestTransferPostings::percentageRefusals_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refusal");
    // Blank and zero give the same refusal.
    QTest::newRow("blank") << int(PriceMethod::Markup) << "  " << "The Percentage is not specified. Example: 8.125";
    QTest::newRow("zero") << int(PriceMethod::Markup) << "0.00" << "The Percentage is not specified. Example: 8.125";
    QTest::newRow("not a number") << int(PriceMethod::Markup) << "ten" << "The Percentage must be a valid number. Example: 10.00";
    // 100 is refused for a margin, while 99.99 is accepted; a discount may go up to 100 but not
    // past it.
    QTest::newRow("margin 100") << int(PriceMethod::Margin) << "100" << "A margin must be less than 100 percent.";
    QTest::newRow("margin 99.99") << int(PriceMethod::Margin) << "99.99" << "";
    QTest::newRow("discount 100.01") << int(PriceMethod::Discount) << "100.01" << "A discount cannot be more than 100 percent.";
    QTest::newRow("markup 150") << int(PriceMethod::Markup) << "150" << "";
}

void TestTransferPostings::percentageRefusals()
{
    QFETCH(int, method);
    QFETCH(QString, box);
    QFETCH(QString, refusal);
    // No value means the box is accepted, and it compares as the empty refusal of the data.
    const std::optional<PartyText> r = CheckPercentage(box, PriceMethod(method));
    QCOMPARE(r ? r->text : QString(), refusal);
}

void TestTransferPostings::searchAndChange()
{
    Company c;
    // The cost carries a thousands comma, which the price search accepts.
    addProduct(c.db, "M1", "x", {{"PBatchNo", "2"}, {"PUMethod", "M"}, {"PCost", "1,000.00"}, {"ProdSell", "5"}});
    addProduct(c.db, "A1", "x", {{"PBatchNo", "2"}, {"PUMethod", "A"}, {"PCost", "10.00"}});
    addProduct(c.db, "M2", "x", {{"PBatchNo", "3"}, {"PUMethod", "M"}, {"PCost", "10.00"}});
    // Only M1 has both PBatchNo 2 and PUMethod M, and the batch " 2" is matched after trimming; it
    // is the only row found.
    const PriceSearch s = SearchPrices(c.db, PriceMethod::Markup, "10", " 2");
    QVERIFY(!s.refusal);
    QCOMPARE(s.rows.size(), 1);
    // 1,000.00 with a 10 % markup is 1,100.00, shown with a thousands comma; the profit is the
    // 100.00 between the two.
    QCOMPARE(s.rows.at(0).newPrice, "1,100.00");
    QCOMPARE(s.rows.at(0).profit, "100.00");
    QCOMPARE(s.rows.at(0).cost, "1,000.00");
    // The percentage " 10 " is trimmed before it is stored.
    ChangePrices(c.db, s.rows, PriceMethod::Markup, " 10 ", "2026/12/01");
    QCOMPARE(recordFields(c.db, "Products", "PCode", "ProdCode", "M1",
                          {"ProdSell", "LastOldPrc", "PrPct", "PriceChg", "PPriceTyp"}),
             (QStringList{"1100.00", "5", "10", "2026/12/01", "M"}));
    // The date of the change is kept in the Global table too.
    QCOMPARE(columnOf(c.db, "Global", "TcLstPriceChg"), QStringList{"2026/12/01"});
}

void TestTransferPostings::priceTooBig()
{
    Company c;
    addProduct(c.db, "M1", "x", {{"PBatchNo", "1"}, {"PUMethod", "M"}, {"PCost", "9000000"}});
    // 9,000,000 with a 20 % markup is 10,800,000.00, and the search refuses with that amount in
    // its text.
    const PriceSearch s = SearchPrices(c.db, PriceMethod::Markup, "20", "1");
    QVERIFY(s.refusal);
    QVERIFY(s.refusal->text.contains("10,800,000.00"));
}

void TestTransferPostings::failedChangeWritesNothing()
{
    Company c;
    addProduct(c.db, "M1", "x", {{"PBatchNo", "1"}, {"PUMethod", "M"}, {"PCost", "10"}, {"ProdSell", "5"}});
    addProduct(c.db, "M2", "x", {{"PBatchNo", "1"}, {"PUMethod", "M"}, {"PCost", "20"}, {"ProdSell", "6"}});
    const QStringList before = columnOf(c.db, "Global", "TcLstPriceChg");
    // A 50 % margin would set 20 and 40, over costs of 10 and 20.
    const PriceSearch s = SearchPrices(c.db, PriceMethod::Margin, "50", "1");
    QCOMPARE(s.rows.size(), 2);
    // While failUpdateOf names Global, the engine throws DbError on its update.
    c.engine.failUpdateOf = "Global";
    QVERIFY_THROWS_EXCEPTION(qvn::db::DbError, ChangePrices(c.db, s.rows, PriceMethod::Margin, "50", "2026/12/01"));
    // The failure leaves both prices and both change dates as they were, so no product keeps a
    // part of the change.
    QCOMPARE(columnOf(c.db, "Products", "ProdSell"), (QStringList{"5", "6"}));
    QCOMPARE(columnOf(c.db, "Products", "PriceChg"), (QStringList{"", ""}));
    QCOMPARE(columnOf(c.db, "Global", "TcLstPriceChg"), before);
}

// Runs the tests without a GUI application; the moc output is included because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestTransferPostings)
#include "tst_transferpostings.moc"

/*
 * Pins down the company table definitions returned by companySchema and companyTable: table order,
 * field and index counts, widths, names, and the required, unique and trimBlanks flags. Table,
 * field and index lookups are tried with other letter cases and must return the definition with
 * its canonical spelling. Index positions start at 1 because the built-in index 0 is not stored in
 * indexes, so position p is indexes.at(p - 1). The last test requires one shared schema instance,
 * so a pointer from companyTable points into the list that companySchema returns.
 */
#include "platform/db/Schema.h"

#include <QSet>
#include <QtTest>

using namespace qvn::db;

class TstCompanySchema : public QObject {
    Q_OBJECT

private:
    // Stops the whole test binary with qFatal when the table is absent, so callers can take fields
    // from the returned reference straight away.
    static const TableDef &tableOrFail(const QString &name)
    {
        const TableDef *t = companyTable(name);
        if (!t)
            qFatal("table %s missing", qPrintable(name));
        return *t;
    }

private slots:
    void fifteenTablesInOrder()
    {
        QStringList names;
        for (const TableDef &t : companySchema())
            names << t.name;
        // Order matters: schemaIsOneSharedInstance expects Invs at zero-based position 3 of this
        // list.
        QCOMPARE(names,
                 (QStringList{"Products", "Customer", "Global", "Invs", "idetail", "ITerms", "pwords", "icounter",
                              "PORec", "PODetRec", "Vendors", "ccounter", "POCounter", "RecvTbl", "VenCount"}));
    }

    // The table column is written in varied case to exercise case-insensitive lookup. The row tag
    // holds the canonical name that tableShape compares against, and designIndex is empty when the
    // table has none.
    void tableShape_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<int>("indexCount"); // besides the built-in index 0
        QTest::addColumn<QString>("designIndex");
        QTest::newRow("Products") << "Products" << 28 << 1 << "";
        QTest::newRow("Customer") << "customer" << 28 << 2 << "cname";
        QTest::newRow("Global") << "GLOBAL" << 50 << 0 << "";
        QTest::newRow("Invs") << "Invs" << 35 << 6 << "";
        QTest::newRow("idetail") << "IDetail" << 15 << 3 << "";
        QTest::newRow("ITerms") << "iterms" << 1 << 1 << "ts";
        QTest::newRow("pwords") << "PWords" << 8 << 1 << "plog";
        QTest::newRow("icounter") << "icounter" << 1 << 0 << "";
        QTest::newRow("PORec") << "porec" << 40 << 6 << "";
        QTest::newRow("PODetRec") << "PODetRec" << 32 << 6 << "";
        QTest::newRow("Vendors") << "vendors" << 28 << 2 << "";
        QTest::newRow("ccounter") << "CCounter" << 1 << 0 << "";
        QTest::newRow("POCounter") << "pocounter" << 1 << 0 << "";
        QTest::newRow("RecvTbl") << "RecvTbl" << 1 << 0 << "";
        QTest::newRow("VenCount") << "VENCOUNT" << 1 << 0 << "";
    }

    void tableShape()
    {
        QFETCH(QString, table);
        QFETCH(int, fieldCount);
        QFETCH(int, indexCount);
        QFETCH(QString, designIndex);
        const TableDef *t = companyTable(table);
        QVERIFY(t);
        // currentDataTag is the canonical name, so a lookup such as GLOBAL must return the
        // definition named Global.
        QCOMPARE(t->name, QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(t->fields.size(), fieldCount);
        QCOMPARE(t->indexes.size(), indexCount);
        QCOMPARE(t->designIndex, designIndex);
        // Every table uses the same 10000 ms timeout.
        QCOMPARE(t->timeoutMs, 10000);
    }

    void unknownTable()
    {
        // Only whole table names are found. A name not in the schema, an empty string and a table
        // name with a file suffix appended all yield null.
        QVERIFY(!companyTable("Invoices"));
        QVERIFY(!companyTable(""));
        QVERIFY(!companyTable("Invs.FF2"));
    }

    // Definitions that the engine could not create or that would make names ambiguous.
    void everyTableIsConsistent()
    {
        // Field and index names are compared upper-cased, so two names differing only in case
        // count as duplicates, matching the case-insensitive lookups.
        for (const TableDef &t : companySchema()) {
            QSet<QString> fieldNames;
            for (const FieldDef &f : t.fields) {
                QVERIFY2(f.width > 0, qPrintable(t.name + "." + f.name));
                QVERIFY2(!fieldNames.contains(f.name.toUpper()), qPrintable(t.name + "." + f.name));
                fieldNames.insert(f.name.toUpper());
            }
            QSet<QString> indexNames;
            for (const IndexDef &i : t.indexes) {
                QVERIFY2(!i.fields.isEmpty(), qPrintable(t.name + " " + i.name));
                for (const QString &k : i.fields)
                    QVERIFY2(t.field(k) && t.field(k)->name == k, qPrintable(t.name + " " + i.name + " " + k));
                QVERIFY2(!indexNames.contains(i.name.toUpper()), qPrintable(t.name + " " + i.name));
                indexNames.insert(i.name.toUpper());
            }
            // A design index, when set, must name one of the table's own indexes. indexPosition
            // returns -1 when the name is unknown and positions start at 1, so > 0 means found.
            if (!t.designIndex.isEmpty())
                QVERIFY2(t.indexPosition(t.designIndex) > 0, qPrintable(t.name));
        }
    }

    // Some tags give the reason for a width; plword at 128 must hold a hash, which
    // tst_password_hash checks against real hash lengths. One field name can have different widths
    // in different tables: DtlCoNum is 5 in PODetRec but 3 in idetail.
    void widths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("DCPhone holds what the options dialog saves") << "Global" << "DCPhone" << 40;
        QTest::newRow("DCName") << "Global" << "DCName" << 35;
        QTest::newRow("plevel read up to 25") << "pwords" << "plevel" << 25;
        QTest::newRow("plword holds a hash") << "pwords" << "plword" << 128;
        QTest::newRow("sid") << "pwords" << "sid" << 11;
        QTest::newRow("compname") << "pwords" << "compname" << 99;
        QTest::newRow("plogin") << "pwords" << "plogin" << 5;
        QTest::newRow("DtlPONum full PO number") << "PODetRec" << "DtlPONum" << 10;
        QTest::newRow("DtlRecNum letter + receiver") << "PODetRec" << "DtlRecNum" << 10;
        QTest::newRow("PO DtlCoNum") << "PODetRec" << "DtlCoNum" << 5;
        QTest::newRow("line DtlCoNum") << "idetail" << "DtlCoNum" << 3;
        QTest::newRow("DtlInvNum") << "idetail" << "DtlInvNum" << 10;
        QTest::newRow("Dtllineno") << "idetail" << "Dtllineno" << 12;
        QTest::newRow("nxtnum") << "icounter" << "nxtnum" << 10;
        QTest::newRow("Ncnum") << "ccounter" << "Ncnum" << 10;
        QTest::newRow("pnumber") << "POCounter" << "pnumber" << 10;
        QTest::newRow("NRecNo") << "RecvTbl" << "NRecNo" << 10;
        QTest::newRow("nvnum") << "VenCount" << "nvnum" << 10;
        QTest::newRow("CustBal") << "Customer" << "CustBal" << 10;
        QTest::newRow("CAgeOver90") << "Customer" << "CAgeOver90" << 10;
        QTest::newRow("vendor CAge6090") << "Vendors" << "CAge6090" << 10;
        QTest::newRow("CustNo") << "Customer" << "CustNo" << 8;
        QTest::newRow("vendor CustNo") << "Vendors" << "CustNo" << 8;
        QTest::newRow("PO IvNet") << "PORec" << "IvNet" << 10;
        QTest::newRow("PO IvTax") << "PORec" << "IvTax" << 10;
        QTest::newRow("PO IvTot") << "PORec" << "IvTot" << 10;
        QTest::newRow("PO iagedays") << "PORec" << "iagedays" << 6;
        QTest::newRow("iagedays") << "Invs" << "iagedays" << 6;
        QTest::newRow("IvRepeatDys") << "Invs" << "IvRepeatDys" << 5;
        QTest::newRow("IvRCreated") << "Invs" << "IvRCreated" << 5;
        QTest::newRow("IvNotes") << "Invs" << "IvNotes" << 80;
        QTest::newRow("ProdCode") << "Products" << "ProdCode" << 20;
        QTest::newRow("ProdNotes") << "Products" << "ProdNotes" << 225;
        QTest::newRow("CNotes") << "Customer" << "CNotes" << 240;
        QTest::newRow("term") << "ITerms" << "term" << 35;
        QTest::newRow("POSig2") << "PORec" << "POSig2" << 75;
        QTest::newRow("TCMinIntCg") << "Global" << "TCMinIntCg" << 4;
    }

    void widths()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, width);
        const FieldDef *f = tableOrFail(table).field(field);
        QVERIFY(f);
        QCOMPARE(f->width, width);
    }

    // The code writes several names in more than one spelling; each must find the canonical field.
    void fieldLookupIgnoresCase_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("IVPrinted") << "Invs" << "IVPrinted" << "IvPrinted";
        QTest::newRow("Nxtnum") << "icounter" << "Nxtnum" << "nxtnum";
        QTest::newRow("Dcprininv") << "Global" << "Dcprininv" << "dcprininv";
        QTest::newRow("CEmailAdd") << "Customer" << "CEmailAdd" << "CEMailAdd";
        QTest::newRow("Dtlinvnum") << "idetail" << "Dtlinvnum" << "DtlInvNum";
        QTest::newRow("Dtltype") << "idetail" << "Dtltype" << "DtlType";
        QTest::newRow("PorecDt") << "PORec" << "PorecDt" << "PORecDt";
        // PORecDt is asked for in two other spellings, and both must land on the same field.
        QTest::newRow("POrecDt") << "PORec" << "POrecDt" << "PORecDt";
        QTest::newRow("Dtlindexline") << "PODetRec" << "Dtlindexline" << "DtlIndexLine";
        QTest::newRow("PODetRec DtlSName") << "PODetRec" << "DtlSName" << "DTLSName";
        QTest::newRow("idetail DTLSName") << "idetail" << "DTLSName" << "DtlSName";
    }

    void fieldLookupIgnoresCase()
    {
        QFETCH(QString, table);
        QFETCH(QString, asked);
        QFETCH(QString, canonical);
        const FieldDef *f = tableOrFail(table).field(asked);
        QVERIFY(f);
        QCOMPARE(f->name, canonical);
    }

    // Apart from the email field, Vendors repeats Customer field for field, in name, position and
    // width. The loop indexes v.fields by Customer positions and relies on both tables having 28
    // fields, as tableShape checks.
    void vendorsHaveTheirOwnEmailField()
    {
        QVERIFY(tableOrFail("Vendors").field("VEmailAdd"));
        QVERIFY(!tableOrFail("Vendors").field("CEMailAdd"));
        QVERIFY(!tableOrFail("Customer").field("VEmailAdd"));
        const TableDef &c = tableOrFail("Customer");
        const TableDef &v = tableOrFail("Vendors");
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            if (c.fields[i].name == "CEMailAdd") {
                // The email field sits at the same position in both tables and only its name
                // differs.
                QCOMPARE(v.fields[i].name, QString("VEmailAdd"));
            } else {
                QCOMPARE(v.fields[i].name, c.fields[i].name);
            }
            // Widths match at every position, the email field included.
            QCOMPARE(v.fields[i].width, c.fields[i].width);
        }
    }

    // PORec begins with the 35 Invs fields in the same order and widths, then appends five fields
    // of its own. Because the names match, PORec's ponum index can key on IvNum. The first loop
    // reads po.fields by Invs positions and relies on PORec having 40 fields.
    void purchaseOrdersShareTheInvoiceLayout()
    {
        const TableDef &inv = tableOrFail("Invs");
        const TableDef &po = tableOrFail("PORec");
        for (qsizetype i = 0; i < inv.fields.size(); ++i) {
            QCOMPARE(po.fields[i].name, inv.fields[i].name);
            QCOMPARE(po.fields[i].width, inv.fields[i].width);
        }
        QStringList extra;
        for (qsizetype i = inv.fields.size(); i < po.fields.size(); ++i)
            extra << po.fields[i].name;
        QCOMPARE(extra, (QStringList{"PODateReq", "PORecDt", "POAutoRec", "POSig1", "POSig2"}));
        // IvStmtNote is not among the five extras, so PORec has it only through the prefix it
        // shares with Invs.
        QVERIFY(po.field("IvStmtNote"));
    }

    // The order of the purchase order line fields is fixed.
    void purchaseOrderLineOrder()
    {
        // The 32 names compared here match the field count that tableShape expects for PODetRec.
        const TableDef &t = tableOrFail("PODetRec");
        QStringList names;
        for (const FieldDef &f : t.fields)
            names << f.name;
        QCOMPARE(names, (QStringList{"DtlType",    "DtlSTran",   "DtlStkCd",     "DtlCoNum", "DtlPONum",   "DtlDate",
                                     "DtlPCode",   "DtlVendNo",  "DTLSName",     "DtlRecd",  "DtlRecDate", "DtlRecQuan",
                                     "DtlRecNum",  "DtlSerial",  "DtlIndexLine", "DtlEx1",   "DtlEx2",     "DtlEx3",
                                     "DtlEx4",     "DtlEx5",     "DtlEx6",       "DtlEx7",   "DtlEx8",     "DtlEx9",
                                     "DtlDesc2",   "DtlLineTyp", "DtlDisc1",     "DtlDisc2", "DtlQuan",    "DtlUnitPr",
                                     "DtlTaxFlag", "DtlExtend"}));
    }

    void onlyThePurchaseOrderNumberIsRequired()
    {
        QStringList required;
        for (const TableDef &t : companySchema())
            for (const FieldDef &f : t.fields)
                if (f.required)
                    required << t.name + "." + f.name;
        // Across all tables, exactly one field has required set.
        QCOMPARE(required, QStringList{"PODetRec.DtlPONum"});
    }

    // asked is the spelling used for the lookup, canonical is the stored index name, and keys
    // lists field names in key order. Vendors lists vname before vnum, the reverse of Customer's
    // custno and cname.
    void indexes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Customer custno by position 1") << "Customer" << "custno" << 1 << "custno" << QStringList{"CustNo"};
        QTest::newRow("Customer cname") << "Customer" << "CNAME" << 2 << "cname" << QStringList{"CustName"};
        QTest::newRow("Vendors vname by position 1") << "Vendors" << "vname" << 1 << "vname" << QStringList{"CustName"};
        QTest::newRow("Vendors VNum by position 2") << "Vendors" << "VNum" << 2 << "vnum" << QStringList{"CustNo"};
        QTest::newRow("Vendors Vnum") << "Vendors" << "Vnum" << 2 << "vnum" << QStringList{"CustNo"};
        QTest::newRow("Products pcode") << "Products" << "pcode" << 1 << "PCode" << QStringList{"ProdCode"};
        QTest::newRow("Invs ino") << "Invs" << "ino" << 1 << "ino" << QStringList{"IvNum"};
        QTest::newRow("Invs idate") << "Invs" << "idate" << 2 << "idate" << QStringList{"IvSortDt"};
        QTest::newRow("Invs custn") << "Invs" << "custn" << 3 << "custn" << QStringList{"IvCustNo"};
        QTest::newRow("Invs ipaid") << "Invs" << "IPAID" << 4 << "ipaid" << QStringList{"IvPdDate"};
        QTest::newRow("Invs itran") << "Invs" << "itran" << 5 << "itran" << QStringList{"IvTran"};
        QTest::newRow("Invs ikey") << "Invs" << "ikey" << 6 << "iKey" << QStringList{"IvSKey"};
        QTest::newRow("idetail dtlline") << "idetail" << "dtlline" << 1 << "dtlline" << QStringList{"Dtllineno"};
        QTest::newRow("idetail dtlinvno") << "idetail" << "dtlinvno" << 2 << "DtlInvNo" << QStringList{"DtlInvNum"};
        QTest::newRow("idetail dtldt") << "idetail" << "dtldt" << 3 << "dtldt" << QStringList{"DtlDate"};
        QTest::newRow("ITerms ts") << "ITerms" << "TS" << 1 << "ts" << QStringList{"term"};
        QTest::newRow("pwords plog") << "pwords" << "Plog" << 1 << "plog" << QStringList{"plogin"};
        QTest::newRow("PORec PONum") << "PORec" << "PONum" << 1 << "ponum" << QStringList{"IvNum"};
        QTest::newRow("PORec podate") << "PORec" << "podate" << 2 << "podate" << QStringList{"IvSortDt"};
        QTest::newRow("PORec vennum") << "PORec" << "vennum" << 3 << "vennum" << QStringList{"IvCustNo"};
        QTest::newRow("PORec iKey") << "PORec" << "iKey" << 4 << "iKey" << QStringList{"IvSKey"};
        QTest::newRow("PORec ReqDate") << "PORec" << "reqdate" << 5 << "ReqDate" << QStringList{"PODateReq"};
        QTest::newRow("PORec recdate") << "PORec" << "recdate" << 6 << "recdate" << QStringList{"PORecDt"};
        QTest::newRow("PODetRec dtlidx") << "PODetRec" << "dtlidx" << 1 << "dtlidx" << QStringList{"DtlIndexLine"};
        QTest::newRow("PODetRec DtlInvNo") << "PODetRec" << "DtlInvNo" << 2 << "DtlInvNo" << QStringList{"DtlPONum"};
        QTest::newRow("PODetRec detaildate") << "PODetRec" << "detaildate" << 3 << "detaildate" << QStringList{"DtlDate"};
        // reccontrol is the only compound key listed, ordered DtlPONum, DtlPCode, DtlType.
        QTest::newRow("PODetRec reccontrol") << "PODetRec" << "reccontrol" << 4 << "reccontrol"
                                             << QStringList{"DtlPONum", "DtlPCode", "DtlType"};
        QTest::newRow("PODetRec recnumber") << "PODetRec" << "recnumber" << 5 << "recnumber" << QStringList{"DtlRecNum"};
        QTest::newRow("PODetRec recvdate") << "PODetRec" << "recvdate" << 6 << "recvdate" << QStringList{"DtlRecDate"};
    }

    void indexes()
    {
        QFETCH(QString, table);
        QFETCH(QString, asked);
        QFETCH(int, position);
        QFETCH(QString, canonical);
        QFETCH(QStringList, keys);
        const TableDef &t = tableOrFail(table);
        // Positions start at 1, so the definition is read from indexes.at(position - 1). For
        // example, Invs ipaid is position 4 and is stored at index 3.
        QCOMPARE(t.indexPosition(asked), position);
        const IndexDef &i = t.indexes.at(position - 1);
        QCOMPARE(i.name, canonical);
        QCOMPARE(i.fields, keys);
    }

    void unknownIndex()
    {
        // An index that belongs to another table is not found; Customer has no vnum even though
        // Vendors does.
        QCOMPARE(tableOrFail("Customer").indexPosition("vnum"), -1);
        // Global has no indexes of its own, so any name gives -1.
        QCOMPARE(tableOrFail("Global").indexPosition("Sequential Access Index"), -1);
    }

    void onlyTheProductCodeIsUniqueAndTrimmed()
    {
        QStringList unique, trimmed;
        for (const TableDef &t : companySchema())
            for (const IndexDef &i : t.indexes) {
                if (i.unique)
                    unique << t.name + "." + i.name;
                if (i.trimBlanks)
                    trimmed << t.name + "." + i.name;
            }
        // Products.PCode is the only index with unique set, and the only one with trimBlanks set.
        QCOMPARE(unique, QStringList{"Products.PCode"});
        QCOMPARE(trimmed, QStringList{"Products.PCode"});
    }

    void schemaIsOneSharedInstance()
    {
        // Equal addresses mean companySchema returns a reference to the same list on every call.
        // companyTable returns a pointer into that list: invs, asked in lowercase, is the element
        // at zero-based position 3.
        QCOMPARE(&companySchema(), &companySchema());
        QCOMPARE(companyTable("invs"), &companySchema().at(3));
    }
};

QTEST_GUILESS_MAIN(TstCompanySchema)
#include "tst_company_schema.moc"

// Storing products: a new and a cloned product with the editor's boxes mapped onto the record, a code on file
// refused whatever its case and blanks, an edit that finds its product again by code and never overwrites stock
// booked meanwhile, a locked or vanished product, delete, and the pick record with its stock flag.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "masterdata/ProductEntry.h"
#include "masterdata/ProductPostings.h"
#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "shell/common/CompanyGlobals.h"

#include <QtTest>

using namespace qvn::test;
using qvn::db::Table;

namespace {

// A fresh product from NewProductFields with only the code and description set; every other box
// keeps its starting value.
ProductFields product(const QString &code)
{
    ProductFields f = NewProductFields();
    f.code = code;
    f.description = QStringLiteral("Hex bolt");
    return f;
}

} // namespace

class TestProductPostings : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before each test and cleanup after it. Each test therefore gets an empty data
    // folder, a new database and the Products table opened on the PCode index.
    void init();
    void cleanup();

    void newMapsTheBoxes();
    void calculatedPriceIsStored();
    void cloneGetsALastChangedDate();
    void codeOnFileIsRefused_data();
    void codeOnFileIsRefused();
    void stockToStore_data();
    void stockToStore();
    void editKeepsStockBookedMeanwhile_data();
    void editKeepsStockBookedMeanwhile();
    void editFindsItsProductAgainByCode();
    void editOfAProductLockedElsewhere();
    void editOfAProductDeletedMeanwhile();
    void deleteCurrent();
    void pickAndStockFlag_data();
    void pickAndStockFlag();
    void dateTodayFollowsTheDateOrder_data();
    void dateTodayFollowsTheDateOrder();

private:
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<qvn::db::Database> m_db;
    std::unique_ptr<Table> m_products;
};

void TestProductPostings::init()
{
    m_data = std::make_unique<DataFolder>();
    m_db = std::make_unique<qvn::db::Database>(m_data->engine());
    m_db->open();
    m_products = std::make_unique<Table>(m_db.get(), QStringLiteral("Products"));
    m_products->setIndexName(QStringLiteral("PCode"));
    m_products->open();
}

void TestProductPostings::cleanup()
{
    m_products.reset();
    m_db.reset();
    m_data.reset();
}

// Checks how AddProduct maps each box onto its column. The code is stored as typed, leading blank
// and case included. A blank cost becomes 0, a blank purchase description takes the description,
// and an empty location becomes *none*. Flags become Y or N, the date goes to ProdAdded, and
// ProdModi stays empty for a new product.
void TestProductPostings::newMapsTheBoxes()
{
    ProductFields f = product(" bolt-10");
    f.sellPrice = "12.5";
    f.listPrice = "20";
    f.cost = " ";
    f.onHand = "10.50";
    f.poDescription = " ";
    f.location = "";
    f.keyCode = "*NONE*";
    f.preferredVendor = "Acme";
    f.notes = "Keep dry";
    f.weight = "0.25";
    f.maxQuantity = "50";
    f.minQuantity = "5";
    f.targetQuantity = "20";
    f.percentage = "0";
    f.batch = "3";
    f.manualPricing = true;
    f.poTaxed = false;
    f.noDeplete = true;
    f.holdSale = true;
    AddProduct(*m_products, f, "03/07/2024", false);
    QCOMPARE(productFields(*m_db, "BOLT-10",
                           {"ProdCode",  "ProdDesc",   "PPODesc",   "ProdTaxed", "PPOTaxed",  "PNoStock", "PNoDeplet",
                            "PHoldSale", "ProdSell",   "PListPr",   "PCost",     "PPriceTyp", "PrPct",    "PUMethod",
                            "PBatchNo",  "ProdOnHand", "PMaxQuan",  "PMinQuan",  "PTarQuan",  "PLoc",     "PKeyCd",
                            "PPrefVend", "Pwgt",       "ProdNotes", "ProdAdded", "ProdModi"}),
             (QStringList{" bolt-10", "Hex bolt", "Hex bolt", "Y",    "N",    "N",        "Y",          "Y",  "12.5",
                          "20",       "0",        "F",        "0",    "M",    "3",        "10.50",      "50", "5",
                          "20",       "*none*",   "*NONE*",   "Acme", "0.25", "Keep dry", "03/07/2024", ""}));
    // After adding, the new record is the table's current one, and no transaction is left open.
    QCOMPARE(m_products->fieldByName("ProdCode").asString(), QStringLiteral(" bolt-10")); // the new one is current
    QVERIFY(!m_db->inTransaction());
}

// After CheckProductEntry accepts a markup product, ProdSell holds the calculated 1000 × 1.25 =
// 1250.00, not the typed 99.
void TestProductPostings::calculatedPriceIsStored()
{
    ProductFields f = product("NUT");
    f.sellPrice = "99";
    f.cost = "1000";
    f.percentage = "25";
    f.priceType = kMarkupPrice;
    QVERIFY(!CheckProductEntry(f, "/", *m_db));
    AddProduct(*m_products, f, "03/07/2024", false);
    QCOMPARE(productFields(*m_db, "NUT", {"ProdSell", "PPriceTyp", "PrPct"}), (QStringList{"1250.00", "M", "25"}));
}

// CloneProductFields copies the current record but clears the code, zeroes the stock and sets the
// price type to fixed, keeping the sales price text. AddProduct with the clone flag true leaves
// ProdAdded empty and puts the date in ProdModi.
void TestProductPostings::cloneGetsALastChangedDate()
{
    addRecord(*m_db, "Products",
              {{"ProdCode", "BOLT"},
               {"ProdDesc", "Bolt"},
               {"ProdOnHand", "40"},
               {"PPriceTyp", "M"},
               {"ProdSell", "1,250.00"},
               {"ProdAdded", "01/02/2020"}});
    m_products->refresh();
    m_products->first();
    ProductFields f = CloneProductFields(*m_products);
    QCOMPARE((QStringList{f.code, f.onHand, QString(f.priceType), f.sellPrice, f.description}),
             (QStringList{"", "0", "F", "1,250.00", "Bolt"}));
    f.code = "BOLT-2";
    AddProduct(*m_products, f, "03/07/2024", true);
    QCOMPARE(productFields(*m_db, "BOLT-2", {"ProdAdded", "ProdModi", "ProdOnHand", "ProdSell"}),
             (QStringList{"", "03/07/2024", "0", "1,250.00"}));
}

void TestProductPostings::codeOnFileIsRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("same code") << "BOLT";
    QTest::newRow("other case") << "bolt";
    QTest::newRow("surrounding blanks") << " Bolt ";
}

// A code matching one on file, in any case or with surrounding blanks, is refused with the
// duplicate-code message. The table keeps its one row, no transaction stays open, and the table is
// back in Browse state.
void TestProductPostings::codeOnFileIsRefused()
{
    QFETCH(QString, code);
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", "Bolt"}});
    try {
        AddProduct(*m_products, product(code), "03/07/2024", false);
        QFAIL("stored twice");
    } catch (const ProductPostingRefusal &r) {
        QCOMPARE(r.message(), (PartyText{QString::fromLatin1(kDuplicateProductCodeText),
                                         QString::fromLatin1(kDuplicateProductCodeCaption)}));
    }
    QCOMPARE(columnOf(*m_db, "Products", "ProdCode"), QStringList{"BOLT"});
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(m_products->state(), Table::State::Browse);
}

// StockToStore returns nothing when the typed stock equals, as a number, the stock read into the
// editor, with a blank read counting as 0. Otherwise it adds the change to what is stored now: 7 +
// (12 − 10) = 9, 5.1 + (0.3 − 0.1) = 5.3 in shortest form, and 4 + (0 − 10) = −6. If the stored
// figure still equals the read one, or is no number, the typed text is stored as it stands. A
// result too long for the field is refused under Stock Balance.
void TestProductPostings::stockToStore_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("storedNow");
    QTest::addColumn<QString>("stored"); // "-": left alone; "refused"
    QTest::newRow("unchanged") << "10" << "10" << "7" << "-";
    QTest::newRow("unchanged, written otherwise") << "10.0" << "10" << "7" << "-";
    QTest::newRow("blank read as 0") << "0" << "" << "3" << "-";
    QTest::newRow("changed, nobody else did") << "12.50" << "10" << "10" << "12.50";
    QTest::newRow("changed, booked meanwhile") << "12" << "10" << "7" << "9";
    QTest::newRow("fractions in shortest form") << "0.3" << "0.1" << "5.1" << "5.3";
    QTest::newRow("below zero") << "0" << "10" << "4" << "-6";
    QTest::newRow("stored figure no number") << "12" << "10" << "abc" << "12";
    QTest::newRow("too long for the field") << "9999999999" << "0" << "1" << "refused";
}

void TestProductPostings::stockToStore()
{
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QFETCH(QString, storedNow);
    QFETCH(QString, stored);
    try {
        const std::optional<QString> stock = StockToStore(typed, read, storedNow);
        QCOMPARE(stock.value_or(QStringLiteral("-")), stored);
    } catch (const ProductPostingRefusal &r) {
        QCOMPARE(stored, QStringLiteral("refused"));
        QCOMPARE(r.message().caption, QStringLiteral("Stock Balance"));
    }
}

void TestProductPostings::editKeepsStockBookedMeanwhile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("stock left as read") << "10" << "7";
    QTest::newRow("stock raised by 2") << "12" << "9";
}

void TestProductPostings::editKeepsStockBookedMeanwhile()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", "Bolt"}, {"ProdOnHand", "10"}});
    m_products->refresh();
    m_products->first();
    ProductFields f = ReadProductFields(*m_products);
    // An invoice at another workstation books 3 while the editor is open.
    qvn::db::Database other(m_data->engine());
    Table t(&other, QStringLiteral("Products"));
    t.open();
    t.edit();
    t.fieldByName("ProdOnHand").setAsString("7");
    t.post();
    f.onHand = typed;
    f.description = "Bolt, zinc";
    // Saving with the read figure 10 keeps 7 when stock was left alone and gives 7 + 2 = 9 when it
    // was raised to 12; the description and change date are written either way.
    QVERIFY(SaveEditedProduct(*m_products, "BOLT", "10", f, "03/08/2024"));
    QCOMPARE(productFields(*m_db, "BOLT", {"ProdOnHand", "ProdDesc", "ProdModi"}),
             (QStringList{stored, "Bolt, zinc", "03/08/2024"}));
}

void TestProductPostings::editFindsItsProductAgainByCode()
{
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", "Bolt"}});
    addRecord(*m_db, "Products", {{"ProdCode", "NUT"}, {"ProdDesc", "Nut"}});
    m_products->refresh();
    m_products->first();
    ProductFields f = ReadProductFields(*m_products);
    m_products->last(); // the cursor has moved on, as a duplicate test or a grid may move it
    f.description = "Bolt, zinc";
    // SaveEditedProduct finds the product again by its code, given here in lower case, instead of
    // using the cursor position. It writes only that record and leaves it current.
    QVERIFY(SaveEditedProduct(*m_products, "bolt", f.onHand, f, "03/08/2024"));
    QCOMPARE(columnOf(*m_db, "Products", "ProdDesc"), (QStringList{"Bolt, zinc", "Nut"}));
    QCOMPARE(m_products->fieldByName("ProdCode").asString(), QStringLiteral("BOLT"));
}

void TestProductPostings::editOfAProductLockedElsewhere()
{
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", "Bolt"}});
    qvn::db::Database other(m_data->engine());
    Table t(&other, QStringLiteral("Products"));
    t.open();
    // The other connection's open edit holds the record lock.
    t.edit(); // held by the other workstation
    m_products->refresh();
    m_products->first();
    ProductFields f = ReadProductFields(*m_products);
    f.description = "Mine";
    // Saving through the lock throws a DbError of kind Locked, writes nothing, leaves no
    // transaction open and returns the table to Browse.
    try {
        SaveEditedProduct(*m_products, "BOLT", f.onHand, f, "03/08/2024");
        QFAIL("written through a lock");
    } catch (const qvn::db::DbError &e) {
        QCOMPARE(e.kind(), qvn::db::DbError::Kind::Locked);
    }
    // Releases the other workstation's lock before the column is read.
    t.cancel();
    QCOMPARE(columnOf(*m_db, "Products", "ProdDesc"), QStringList{"Bolt"});
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(m_products->state(), Table::State::Browse);
}

void TestProductPostings::editOfAProductDeletedMeanwhile()
{
    addRecord(*m_db, "Products", {{"ProdCode", "NUT"}, {"ProdDesc", "Nut"}});
    // When no record has the code, SaveEditedProduct returns false and writes nothing.
    QVERIFY(!SaveEditedProduct(*m_products, "BOLT", "0", product("BOLT"), "03/08/2024"));
    QCOMPARE(columnOf(*m_db, "Products", "ProdDesc"), QStringList{"Nut"});
    QVERIFY(!m_db->inTransaction());
}

void TestProductPostings::deleteCurrent()
{
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", "Bolt"}});
    addRecord(*m_db, "Products", {{"ProdCode", "NUT"}, {"ProdDesc", "Nut"}});
    m_products->refresh();
    m_products->first();
    // Deletes the record the cursor is on, here BOLT after first().
    DeleteCurrentProduct(*m_products);
    QCOMPARE(columnOf(*m_db, "Products", "ProdCode"), QStringList{"NUT"});
    QVERIFY(!m_db->inTransaction());
}

// Non-depleting gives Z and wins over non-stock, which gives Y; neither gives S. Y, y, T and t
// read as true, while empty text and other text such as Xy read as false.
void TestProductPostings::pickAndStockFlag_data()
{
    QTest::addColumn<QString>("noStock");
    QTest::addColumn<QString>("noDeplete");
    QTest::addColumn<QString>("flag");
    QTest::newRow("stocked") << "N" << "N" << "S";
    QTest::newRow("non-stock") << "Y" << "N" << "Y";
    QTest::newRow("non-depleting") << "N" << "Y" << "Z";
    QTest::newRow("both: non-depleting wins") << "Y" << "Y" << "Z";
    QTest::newRow("empty after an import") << "" << "" << "S";
    QTest::newRow("lower-case y reads as true") << "y" << "N" << "Y";
    QTest::newRow("T and t read as true") << "T" << "t" << "Z";
    QTest::newRow("other texts read as false") << "N" << "Xy" << "S";
}

void TestProductPostings::pickAndStockFlag()
{
    QFETCH(QString, noStock);
    QFETCH(QString, noDeplete);
    QFETCH(QString, flag);
    addRecord(*m_db, "Products",
              {{"ProdCode", "BOLT"},
               {"ProdDesc", QString(250, 'D')},
               {"PPODesc", "PO bolt"},
               {"ProdTaxed", "Y"},
               {"ProdSell", "1,250.00"},
               {"PCost", "900"},
               {"PLoc", "Aisle 4"},
               {"ProdOnHand", "2.5"},
               {"PNoStock", noStock},
               {"PNoDeplet", noDeplete}});
    m_products->refresh();
    m_products->first();
    // The pick keeps the description at its full 250 characters and carries the stored price and
    // stock text unchanged.
    QCOMPARE(ProductPickOf(*m_products),
             (ProductPick{"BOLT", QString(250, 'D'), "PO bolt", "Y", "1,250.00", "900", "Aisle 4", "2.5"}));
    QCOMPARE(StockFlagOf(*m_products), flag);
}

void TestProductPostings::dateTodayFollowsTheDateOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("month first") << "M" << "MM/dd/yyyy";
    QTest::newRow("day first") << "D" << "dd/MM/yyyy";
}

void TestProductPostings::dateTodayFollowsTheDateOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, pattern);
    // Sets the shared DateOrder global: "M" gives month-first dates and "D" day-first, and
    // shortDateFormat returns the same pattern in lower case.
    DateOrder = order;
    QCOMPARE(ProductDateToday(), QDate::currentDate().toString(pattern));
    QCOMPARE(qvn::shortDateFormat(), pattern.toLower());
}

QTEST_GUILESS_MAIN(TestProductPostings)
#include "tst_productpostings.moc"

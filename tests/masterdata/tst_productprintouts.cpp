// The product printouts: the record page through the recording canvas (where each line stands, the title at
// double size with its rule) and the list report's lines (products without a description left out, every line
// cut at 85 characters).

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "masterdata/ProductPrintouts.h"
#include "platform/core/Conversion.h"
#include "platform/print/RecordingCanvas.h"
#include "shell/settings/SettingsRecords.h"

#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;

namespace {

// Fixed clock for both printouts, Thursday 7 March 2024 at 14:05, which the footers and headings
// print as "Thursday, March 7, 2024, 02:05 PM".
const QDateTime kNow(QDate(2024, 3, 7), QTime(14, 5));

// Breaks a text every 30 characters: a stand-in for the memo that the tests can count on.
QStringList everyThirty(const QString &text)
{
    QStringList lines;
    // An empty text gives an empty list. The memo is handed the label together with the value:
    // "Product Description: " (21 characters) plus "Hex nut, " makes the first 30-character piece,
    // then "5 mm, zinc plated, sold by the", then " hundred".
    for (qsizetype i = 0; i < text.size(); i += 30)
        lines << text.mid(i, 30);
    return lines;
}

} // namespace

// Checks the product record page through a recording canvas and the product list's lines, against
// one database rebuilt for each test.
class TestProductPrintouts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordPage();
    void list();
    void listStopsAtAPriceThatIsNoNumber();

private:
    // Owns the data folder whose engine the database is built on, so it must outlive m_db.
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<qvn::db::Database> m_db;
};

// Stores three products. NUT-5 fills every printed field. BOLT has a blank description. AXLE has
// an empty sales price.
void TestProductPrintouts::init()
{
    m_data = std::make_unique<DataFolder>();
    m_db = std::make_unique<qvn::db::Database>(m_data->engine());
    m_db->open();
    addRecord(*m_db, "Products",
              {{"ProdCode", "NUT-5"},
               {"ProdDesc", "Hex nut, 5 mm, zinc plated, sold by the hundred"},
               {"PPODesc", "Nut 5"},
               {"ProdTaxed", "Y"},
               {"ProdSell", "1250"},
               {"ProdAdded", "01/02/2024"},
               {"ProdModi", "03/04/2024"},
               {"PKeyCd", "*NONE*"},
               {"PPriceTyp", "M"},
               {"PUMethod", "A"},
               {"PNoStock", "N"},
               {"PNoDeplet", "Y"},
               {"ProdOnHand", "2.5"},
               {"PBatchNo", "1"},
               {"PLoc", "Aisle 4"},
               {"ProdNotes", "Reorder in spring"}});
    // The description is a single space, so the list must treat whitespace-only text as missing.
    // BOLT never appears in the expected lines.
    addRecord(*m_db, "Products", {{"ProdCode", "BOLT"}, {"ProdDesc", " "}});
    // An empty price still prints, as "0.00" in the list.
    addRecord(*m_db, "Products", {{"ProdCode", "AXLE"}, {"ProdDesc", "Axle"}, {"ProdSell", ""}});
}

void TestProductPrintouts::cleanup()
{
    // The database goes before the folder it was opened on.
    m_db.reset();
    m_data.reset();
}

void TestProductPrintouts::recordPage()
{
    qvn::db::Table products(m_db.get(), QStringLiteral("Products"));
    products.open();
    products.first(); // NUT-5
    const ProductRecordPage page = ProductRecordPageOf(products, everyThirty, "Test Co", kNow);
    qvn::FormSettingsRecord settings;
    settings.leftMargin = "50";
    settings.topMargin = "30";
    RecordingCanvas canvas; // a line is twice the font size high: H 20, h 10
    qvn::print::CanvasFont font;
    font.size = 10;
    // With a left margin of 50, every text lands at x 100, and the size-20 title sits at y 120.
    // The rule's y of 170 then follows as 10 + 4 × 30 + 40.
    DrawProductRecord(canvas, page, font, RecordMarginsFrom(settings));

    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).at(0).text, QStringLiteral("Print: NUT-5"));
    const CanvasOp *title = canvas.findText("Product Code: NUT-5");
    QVERIFY(title);
    QCOMPARE(title->to, QPoint(100, 120));
    QCOMPARE(title->font.size, 20);
    const QList<CanvasOp> rule = canvas.ops(CanvasOp::LineTo);
    QCOMPARE(rule.size(), 1);
    QCOMPARE(rule.at(0).from, QPoint(100, 170)); // h + 4T + the title's height
    QCOMPARE(rule.at(0).to, QPoint(2450, 170));
    QCOMPARE(rule.at(0).pen.width, 3);

    // Only size-10 text is gathered, so the double-size title stays out. Each line is recorded as
    // "y text" so positions and wording are checked together. Wrapped description lines step by
    // 20, the height of a size-10 line, while separate fields step by 50.
    QStringList lines;
    for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut)) {
        QCOMPARE(op.to.x(), 100);
        if (op.font.size == 10)
            lines << QStringLiteral("%1 %2").arg(op.to.y()).arg(op.text);
    }
    QCOMPARE(lines,
             (QStringList{"200 Product Description: Hex nut, ", "220 5 mm, zinc plated, sold by the", "240  hundred",
                          "310 Taxable: Yes", "360 Sales Price: 1250", "410 Product Setup Date: 01/02/2024",
                          "460 Last Modified: 03/04/2024", "510 Notes / Comments:", "540 Reorder in spring",
                          "610 Printed: Thursday, March 7, 2024, 02:05 PM", "630 from company: Test Co"}));
}

void TestProductPrintouts::list()
{
    // A 60-character company name checks that the heading keeps only its first 35 characters.
    const QStringList lines = ProductListLines(*m_db, everyThirty, QString(60, 'C'), kNow);
    const QString separator(80, '-');
    const auto blanks = [](int n) { return QString(n, ' '); };
    // AXLE comes before NUT-5, and BOLT is absent. The code column pads to 20 ("AXLE" + 16,
    // "NUT-5" + 15). Price and padding fill 12 characters ("0.00" + 8, "1,250.00" + 4). The notes
    // wrap as "Notes/Comments: " plus 14 characters, then "ing".
    QCOMPARE(lines,
             (QStringList{"Product List for " + QString(35, 'C'),
                          "Date: Thursday, March 7, 2024, 02:05 PM",
                          separator,
                          "Product Code: AXLE" + blanks(16) + "    Price: 0.00" + blanks(8),
                          "Product Description: Axle",
                          "Setup Date: " + blanks(10) + "      Last Modified: " + blanks(10) + "   Taxed: N",
                          "Key Code: " + blanks(10) + "   Type:     Pricing:     Non-Stock: N    Non-Deplete: N",
                          "In Stock:     Batch#     Storage Location: " + blanks(20),
                          "PO Description: ",
                          "Notes/Comments: ",
                          separator,
                          "Product Code: NUT-5" + blanks(15) + "    Price: 1,250.00" + blanks(4),
                          "Product Description: Hex nut, ",
                          "5 mm, zinc plated, sold by the",
                          " hundred",
                          "Setup Date: 01/02/2024      Last Modified: 03/04/2024   Taxed: Y",
                          "Key Code: *NONE*" + blanks(4) + "   Type: M    Pricing: A    Non-Stock: N    Non-Deplete: Y",
                          "In Stock: 2.5    Batch# 1    Storage Location: Aisle 4" + blanks(13),
                          "PO Description: Nut 5",
                          "Notes/Comments: Reorder in spr",
                          "ing",
                          separator}));
    // A memo that returns one 90-character overlong line shows that the list itself cuts every
    // line to 85 characters, whatever the memo returns.
    for (const QString &line : ProductListLines(
             *m_db, [](const QString &t) { return QStringList{t + QString(90, 'x')}; }, "Test Co", kNow))
        QVERIFY2(line.size() <= 85, qPrintable(line));
}

void TestProductPrintouts::listStopsAtAPriceThatIsNoNumber()
{
    // "12,5x" cannot be read as a number, so building the list throws ConversionError rather than
    // printing a line.
    addRecord(*m_db, "Products", {{"ProdCode", "ZED"}, {"ProdDesc", "Zed"}, {"ProdSell", "12,5x"}});
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, ProductListLines(*m_db, everyThirty, "Test Co", kNow));
}

QTEST_MAIN(TestProductPrintouts)
#include "tst_productprintouts.moc"

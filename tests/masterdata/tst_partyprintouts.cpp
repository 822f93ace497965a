// The customer and vendor printouts through the recording canvas: where the envelope puts each line, the list's
// text, and the record page with and without its balance block; the notes word-wrapped as the hidden memo wraps
// them.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "masterdata/PartyPrintouts.h"
#include "platform/core/Conversion.h"
#include "platform/core/Decimal.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/print/WordWrap.h"
#include "shell/settings/SettingsRecords.h"

#include <QFontMetrics>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;

namespace {

// A fixed clock keeps every date line predictable: the tests expect it to print as "Thursday,
// March 7, 2024, 02:05 PM" in both the list header and the record page footer.
const QDateTime kNow(QDate(2024, 3, 7), QTime(14, 5));

// Gathers the position and string of each TextOut op in the order they were recorded, so a test
// can compare the whole layout as a list of "x,y text" entries.
QList<QPair<QPoint, QString>> textsAt(const RecordingCanvas &canvas)
{
    QList<QPair<QPoint, QString>> texts;
    for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut))
        texts.append({op.to, op.text});
    return texts;
}

// Each setting is a string that the layout step has to convert. The left margin " 100" carries a
// leading blank, yet the envelope rows still expect x 100. "L" is expected to give a landscape
// layout, and `address` chooses the billing ("B") or shipping ("S") lines.
qvn::FormSettingsRecord envelopeSettings(const QString &returnAddress, const QString &address)
{
    qvn::FormSettingsRecord s;
    s.envelopeLineSpacing = "100";
    s.envelopeLeftMargin = " 100";
    s.envelopeTopMargin = "1300";
    s.envelopeSendAddressLeft = "1400";
    s.envelopeLandscape = "L";
    s.envelopeUseShipTo = address;
    s.envelopeReturnAddress = returnAddress;
    return s;
}

} // namespace

// Each slot gets a fresh data folder, database and customer table from init(), and cleanup() drops
// them.
class TestPartyPrintouts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void envelope_data();
    void envelope();
    void envelopeSettingThatIsNoNumber();
    void list_data();
    void list();
    void listStopsAtACreditLimitThatIsNoNumber();
    void recordPage_data();
    void recordPage();
    void balanceLines();
    void notesWrapAsTheMemo();
    void vendorPrintouts();

private:
    // Moves the open customer table onto one customer number through its key index. The test fails
    // here if that number is not on file.
    void current(const QString &number);

    // These are declared in creation order: the folder holds the database, and the database holds
    // the table. cleanup() releases them in reverse order.
    std::unique_ptr<DataFolder> m_data;
    std::unique_ptr<qvn::db::Database> m_db;
    std::unique_ptr<qvn::db::Table> m_customers;
};

void TestPartyPrintouts::init()
{
    m_data = std::make_unique<DataFolder>();
    m_db = std::make_unique<qvn::db::Database>(m_data->engine());
    m_db->open();
    // This is the one customer with every printed field filled in. CustAdd2 and the other address
    // lines are left unset, so they print as blank lines.
    addCustomer(*m_db, "1002A", "Zenith Supply",
                {{"CShortName", "ZSupply"},
                 {"CType", "Wholesale"},
                 {"CCreditL", "1250"},
                 {"CTaxed", "N"},
                 {"CustPh1", "555-0100"},
                 {"CustPh2", "555-0101"},
                 {"CPayTerms", "Net 30"},
                 {"CustAdd1", "1 Main St"},
                 {"CustAdd3", "Springfield"},
                 {"CustShp1", "Dock 4"},
                 {"CEMailAdd", "z@zenith.com"},
                 {"MLSC", "WEST"},
                 {"CNotes", "Call first"}});
    // The blank credit limit is expected to list as 0.00, and "Y" as its tax flag.
    addCustomer(*m_db, "1001A", "Acme", {{"CCreditL", ""}, {"CTaxed", "Y"}});
    // A customer whose number is only a blank. Both the list counts below depend on it being left
    // out.
    addCustomer(*m_db, " ", "No Number");
    // A 38-character name is wider than the 35-column name field, so it tests the overflow.
    addCustomer(*m_db, "1003A", QString(38, 'L'), {{"CCreditL", "0.00"}});
    m_customers = std::make_unique<qvn::db::Table>(m_db.get(), QStringLiteral("Customer"));
    // current() searches on this index, so it must be set before open().
    m_customers->setIndexName(QStringLiteral("custno"));
    m_customers->open();
}

void TestPartyPrintouts::cleanup()
{
    // The table goes first, then the database, then the folder, so nothing is closed while
    // something still uses it.
    m_customers.reset();
    m_db.reset();
    m_data.reset();
}

void TestPartyPrintouts::current(const QString &number)
{
    // setKey, then the key field, then gotoKey: the key value has to be written between the first
    // and the last call.
    m_customers->setKey();
    m_customers->fieldByName("CustNo").setAsString(number);
    QVERIFY(m_customers->gotoKey());
}

void TestPartyPrintouts::envelope_data()
{
    QTest::addColumn<QString>("returnAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("lines"); // "x,y text"
    // The return address sits at x 100 from y 1300 and steps by the line spacing of 100. The send
    // address sits at x 1400 from y 2100. Empty lines are still drawn, which keeps the spacing.
    QTest::newRow("return address, billing") << "Y" << "B" << QStringList{"100,1300 Test Co",    "100,1400 PO Box 1", "100,1500 ", "100,1600 Town",       "100,1700 ",         "1400,2100 Zenith Supply", "1400,2200 1 Main St", "1400,2300 ",        "1400,2400 Springfield", "1400,2500 "};
    // The shipping lines come from CustShp1 ("Dock 4"). The name still comes first, and the unset
    // shipping lines are drawn empty.
    QTest::newRow("no return address, shipping") << "N" << "S" << QStringList{"1400,2100 Zenith Supply", "1400,2200 Dock 4", "1400,2300 ", "1400,2400 ", "1400,2500 "};
}

void TestPartyPrintouts::envelope()
{
    QFETCH(QString, returnAddress);
    QFETCH(QString, address);
    QFETCH(QStringList, lines);
    const EnvelopeLayout layout = EnvelopeLayoutFrom(envelopeSettings(returnAddress, address));
    QVERIFY(layout.landscape);
    current("1002A");
    // The return-address lines are passed in as five strings, empty ones included, so the envelope
    // draws all five of them.
    const EnvelopeText text = EnvelopeTextOf(*m_customers, layout, {"Test Co", "PO Box 1", "", "Town", ""});
    RecordingCanvas canvas;
    qvn::print::CanvasFont font;
    font.name = "Times New Roman";
    font.size = 14;
    DrawEnvelope(canvas, layout, font, text);
    QStringList got;
    for (const auto &[at, t] : textsAt(canvas))
        got << QStringLiteral("%1,%2 %3").arg(at.x()).arg(at.y()).arg(t);
    QCOMPARE(got, lines);
    // The print job is named "Envelope". Each text uses the font that was handed in, and exactly
    // one EndDoc closes the job.
    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).at(0).text, QStringLiteral("Envelope"));
    QCOMPARE(canvas.ops(CanvasOp::TextOut).at(0).font, font);
    QCOMPARE(canvas.ops(CanvasOp::EndDoc).size(), 1);
}

void TestPartyPrintouts::envelopeSettingThatIsNoNumber()
{
    qvn::FormSettingsRecord s = envelopeSettings("Y", "S");
    // The second digit pair is the letter O. The layout conversion throws ConversionError instead
    // of reading a partial number.
    s.envelopeTopMargin = "13OO";
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, EnvelopeLayoutFrom(s));
}

void TestPartyPrintouts::list_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<bool>("addresses");
    QTest::addColumn<QStringList>("names"); // the first line of each customer, in order
    QTest::addColumn<int>("linesEach");     // with the separator
    // Sorted by name: "Acme" comes before the run of 'L's, which comes before "Zenith Supply".
    // Each customer takes six lines including the separator.
    QTest::newRow("by name, no addresses") << false << false << QStringList{"Acme", QString(38, 'L'), "Zenith Supply"} << 6;
    // Sorted by number: 1001A, 1002A, 1003A. The two address lines, the heading and the blank
    // third line make each block 11 lines.
    QTest::newRow("by number, with addresses") << true << true << QStringList{"Acme", "Zenith Supply", QString(38, 'L')} << 11;
}

void TestPartyPrintouts::list()
{
    QFETCH(bool, byNumber);
    QFETCH(bool, addresses);
    QFETCH(QStringList, names);
    QFETCH(int, linesEach);
    const QStringList lines = PartyListLines(*m_db, CustomerParty(), byNumber, addresses, "Test Co", kNow);
    QCOMPARE(lines.mid(0, 3),
             (QStringList{"Customer List for Test Co", "Date: Thursday, March 7, 2024, 02:05 PM", QString(80, '-')}));
    // Three title lines, plus one block for each of the three customers that have a number.
    QCOMPARE(lines.size(), 3 + 3 * linesEach); // the customer without a number is left out
    QStringList firsts;
    for (int i = 3; i < lines.size(); i += linesEach)
        firsts << lines.at(i).section("     Number: ", 0, 0).trimmed();
    QCOMPARE(firsts, names);
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 85, qPrintable(line));

    const auto blanks = [](int n) { return QString(n, ' '); };
    // The name is padded to 35 columns (13 characters + 22 blanks). The number is padded to 8
    // columns ("1002A" + 3 blanks).
    const qsizetype zenith = lines.indexOf("Zenith Supply" + blanks(22) + "     Number: 1002A" + blanks(3));
    QVERIFY(zenith > 0);
    QCOMPARE(lines.at(zenith + 1), "Short Name: ZSupply" + blanks(3) + "    Type: Wholesale" + blanks(16));
    // A stored "1250" lists with a thousands separator and two decimals. The value is padded to 12
    // columns: "1,250.00" is 8 characters + 4 blanks.
    QCOMPARE(lines.at(zenith + 2), "Credit Limit: 1,250.00" + blanks(4) + "   Tax Exempt: N");
    QCOMPARE(lines.at(zenith + 3), "Phone1: 555-0100" + blanks(17) + "     Phone2: 555-0101");
    QCOMPARE(lines.at(zenith + 4), QStringLiteral("Payment Terms: Net 30"));
    if (addresses) {
        // The billing column is 35 wide, like the name, and the shipping column follows after five
        // blanks.
        QCOMPARE(lines.at(zenith + 5), QString("Billing Address:" + QString(19, ' ') + "     Shipping Address:"));
        QCOMPARE(lines.at(zenith + 6), QString("1 Main St" + QString(26, ' ') + "     Dock 4"));
        // CustAdd2 is empty on both sides, so the line is 35 blanks of billing column plus the
        // 5-blank gap, which gives 40.
        QCOMPARE(lines.at(zenith + 7), QString(40, ' '));
    }
    // A blank limit is listed as 0.00; a long name pushes the number to the right, and the line is cut at 85.
    QVERIFY(lines.contains("Credit Limit: 0.00" + blanks(8) + "   Tax Exempt: Y"));
    // The name takes 38 columns here instead of 35, so the line grows to 38 + 18 + 3 = 59
    // characters.
    QVERIFY(lines.contains(QString(38, 'L') + "     Number: 1003A" + blanks(3)));
}

void TestPartyPrintouts::listStopsAtACreditLimitThatIsNoNumber()
{
    // One unreadable limit makes the whole list call throw, so no partial list comes back.
    addCustomer(*m_db, "1004A", "Bad Limit", {{"CCreditL", "1,2x"}});
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError,
                             PartyListLines(*m_db, CustomerParty(), false, false, "Test Co", kNow));
}

void TestPartyPrintouts::recordPage_data()
{
    QTest::addColumn<bool>("balances");
    QTest::addColumn<int>("billingY"); // where "Billing Address:" stands
    // The five balance lines move the billing heading down from 340 to 470, a difference of 130.
    QTest::newRow("with the balance block") << true << 470;
    QTest::newRow("without it") << false << 340;
}

void TestPartyPrintouts::recordPage()
{
    QFETCH(bool, balances);
    QFETCH(int, billingY);
    current("1002A");
    const QStringList balanceLines = balances ? QStringList{"Account Balance: 0.00", "a", "b", "c", "d"}
                                              : QStringList{};
    // The notes arrive already split into lines, and each is drawn on its own line.
    const PartyRecordPage page = PartyRecordPageOf(*m_customers, CustomerParty(), balanceLines, {"Call", "first"},
                                                   "Test Co", kNow);
    qvn::FormSettingsRecord settings;
    settings.leftMargin = "50";
    settings.topMargin = "30";
    RecordingCanvas canvas; // a line is twice the font size high: L 20, G 10
    qvn::print::CanvasFont font;
    font.size = 10;
    DrawPartyRecord(canvas, page, font, RecordMarginsFrom(settings));

    QCOMPARE(canvas.ops(CanvasOp::BeginDoc).at(0).text, QStringLiteral("Print: Zenith Supply"));
    const CanvasOp *title = canvas.findText("Customer: Zenith Supply");
    QVERIFY(title);
    // With a left margin of "50" and a top margin of "30", the title lands at (100, 120). It is
    // drawn at twice the body font size.
    QCOMPARE(title->to, QPoint(100, 120));
    QCOMPARE(title->font.size, 20);
    const QList<CanvasOp> rule = canvas.ops(CanvasOp::LineTo);
    QCOMPARE(rule.size(), 1);
    // A single rule of pen width 3 runs from x 100 to x 2450 under the title.
    QCOMPARE(rule.at(0).from, QPoint(100, 170));
    QCOMPARE(rule.at(0).to, QPoint(2450, 170));
    QCOMPARE(rule.at(0).pen.width, 3);

    QStringList details;
    for (const auto &[at, text] : textsAt(canvas))
        if (at.y() >= 190 && at.y() <= 290)
            details << QStringLiteral("%1 %2").arg(at.y()).arg(text);
    // Detail lines step by one line height of 20. The page prints the credit limit as stored
    // ("1250") rather than in the list's format, and spells the tax flag "N" as "No".
    QCOMPARE(details, (QStringList{"190 Customer Number: 1002A", "210 Short Name: ZSupply", "230 Type: Wholesale",
                                   "250 Credit Limit: 1250", "270 Payment Terms: Net 30", "290 Tax Exempt: No"}));
    // Everything below the details is measured from the billing heading, so both rows share the
    // same offsets.
    QCOMPARE(canvas.findText("Billing Address:")->to.y(), billingY);
    QCOMPARE(canvas.findText("1 Main St")->to.y(), billingY + 30);
    QCOMPARE(canvas.findText("Phone 1: 555-0100")->to.y(), billingY + 120);
    QCOMPARE(canvas.findText("Shipping Address:")->to.y(), billingY + 170);
    QCOMPARE(canvas.findText("Phone 2: 555-0101")->to.y(), billingY + 290);
    QCOMPARE(canvas.findText("E-mail: z@zenith.com")->to.y(), billingY + 340);
    QCOMPARE(canvas.findText("Mail List Sort Code: WEST")->to.y(), billingY + 360);
    QCOMPARE(canvas.findText("Notes / Comments:")->to.y(), billingY + 410);
    // "first" is the second note line, so the first note line is at billingY + 440.
    QCOMPARE(canvas.findText("first")->to.y(), billingY + 460);
    // Three lines below the top of the last note line.
    QCOMPARE(canvas.findText("Printed: Thursday, March 7, 2024, 02:05 PM")->to.y(), billingY + 520);
    QCOMPARE(canvas.findText("from company: Test Co")->to.y(), billingY + 540);
    // Every text on the record page starts at the one left margin.
    for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut))
        QCOMPARE(op.to.x(), 100);
}

void TestPartyPrintouts::balanceLines()
{
    // Turns text into a Decimal by dereferencing the parsed result. Every literal used in this
    // test is a valid number.
    const auto d = [](const char *t) { return *qvn::Decimal::fromText(QString::fromLatin1(t)); };
    // The total is 70 + 50.005 - 25 + 1251 = 1346.005, printed as "1,346.01". Each bucket is
    // printed after its label with two decimals, and the fourth amount goes on the "Over …:" line.
    QCOMPARE(RecordBalanceLines({d("70"), d("50.005"), d("-25"), d("1251")}, {"0-30 Days", "31-60 Days", "Sixty-One+"},
                                "90"),
             (QStringList{"Account Balance: 1,346.01", "0-30 Days 70.00", "31-60 Days 50.01", "Sixty-One+ -25.00",
                          "Over 90: 1,251.00"}));
    // With no amounts the last line still prints, showing 0.00, and the days text "1000" appears
    // as 100 in it.
    QCOMPARE(RecordBalanceLines({}, {"", "", ""}, "1000").constLast(), QStringLiteral("Over 100: 0.00"));
}

void TestPartyPrintouts::notesWrapAsTheMemo()
{
    const QFont font(QStringLiteral("Arial"), 8);
    const QString words = QStringLiteral("Deliveries only on weekdays between eight and four, ring the bell at the "
                                         "back door and ask for the store manager before unloading anything.");
    const auto memoLines = [&](const QString &text) {
        // Wraps to the inner text width of a memo that is kNotesMemoWidth wide, the same width the
        // record page uses for its notes.
        return qvn::print::wrapText(text, font, qvn::print::memoTextWidth(kNotesMemoWidth));
    };
    // CRLF separates paragraphs. The doubled CRLF gives one empty line, and the trailing CRLF adds
    // no line.
    const QStringList lines = memoLines(words + "\r\nSecond paragraph\r\n\r\nFourth\r\n");
    // The long paragraph needs at least two lines, which with the last three gives the minimum of
    // five.
    QVERIFY2(lines.size() >= 5, qPrintable(lines.join('|')));
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{"Second paragraph", "", "Fourth"}));
    // The wrapped pieces are joined with nothing between them, so the breaks must keep their
    // spaces. Otherwise neighbouring words would run together and fail this comparison.
    QCOMPARE(lines.mid(0, lines.size() - 3).join(QString()).simplified(), words);
    const QFontMetrics metrics(font);
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= kNotesMemoWidth, qPrintable(line));
    // Empty notes give no lines at all, not one empty line.
    QVERIFY(memoLines(QString()).isEmpty());
}

void TestPartyPrintouts::vendorPrintouts()
{
    // Vendors reuse the customer column names for most fields, but e-mail lives in VEmailAdd.
    addVendor(*m_db, "501A", "Parts Supply",
              {{"CShortName", "PSupply"},
               {"CType", "Metal"},
               {"CCreditL", ""},
               {"CTaxed", "Y"},
               {"CPayTerms", "Net 10"},
               {"CustAdd1", "9 Mill Rd"},
               {"CustShp1", "Gate 2"},
               {"CustPh1", "555-0200"},
               {"VEmailAdd", "p@parts.com"},
               {"MLSC", "EAST"}});
    // The vendor with a blank number is also left out of the vendor list below.
    addVendor(*m_db, " ", "No Number");
    qvn::db::Table vendors(m_db.get(), QStringLiteral("Vendors"));
    vendors.setIndexName(QStringLiteral("vnum"));
    vendors.open();
    vendors.setKey();
    // The vendor key field is still called CustNo, and the search goes through the "vnum" index.
    vendors.fieldByName("CustNo").setAsString("501A");
    QVERIFY(vendors.gotoKey());

    const EnvelopeLayout layout = EnvelopeLayoutFrom(envelopeSettings("N", "B"));
    RecordingCanvas envelope;
    // With no return address and a default font, the first two texts are the vendor's name and
    // first billing line.
    DrawEnvelope(envelope, layout, {}, EnvelopeTextOf(vendors, layout, {}));
    QCOMPARE(envelope.texts().mid(0, 2), (QStringList{"Parts Supply", "9 Mill Rd"}));

    const QString company(60, 'C'); // the vendor page does not cut the company's line
    const PartyRecordPage page = PartyRecordPageOf(vendors, VendorParty(), {}, {"Ring twice"}, company, kNow);
    qvn::FormSettingsRecord settings;
    settings.leftMargin = "50";
    settings.topMargin = "30";
    RecordingCanvas canvas; // L 20, G 10
    qvn::print::CanvasFont font;
    font.size = 10;
    DrawPartyRecord(canvas, page, font, RecordMarginsFrom(settings));
    QStringList details;
    for (const auto &[at, text] : textsAt(canvas))
        if (at.y() >= 120 && at.y() <= 320)
            details << QStringLiteral("%1 %2").arg(at.y()).arg(text);
    // The vendor page has no credit limit line. It labels the terms "PO Payment Terms" and spells
    // "Y" as "Yes". Its address heading, "Office Address:", sits at 320, while the customer page
    // without balances puts its heading at 340.
    QCOMPARE(details, (QStringList{"120 Vendor: Parts Supply", "190 Vendor Number: 501A", "210 Short Name: PSupply",
                                   "230 Type: Metal", "250 PO Payment Terms: Net 10", "270 Tax Exempt: Yes",
                                   "320 Office Address:"}));
    // The e-mail and note offsets from the address heading match the customer page's.
    QCOMPARE(canvas.findText("E-mail: p@parts.com")->to.y(), 320 + 340);
    QCOMPARE(canvas.findText("Ring twice")->to.y(), 320 + 440);
    QVERIFY(canvas.findText("from company: " + company));

    const QStringList lines = PartyListLines(*m_db, VendorParty(), true, false, "Test Co", kNow);
    QCOMPARE(lines.at(0), QStringLiteral("Vendor List for Test Co"));
    // One numbered vendor, listed without addresses, gives one six-line block after the three
    // title lines.
    QCOMPARE(lines.size(), 3 + 6); // the vendor without a number is left out
    QCOMPARE(lines.at(5), "Credit Limit: 0.00" + QString(8, ' ') + "   Tax Exempt: Y");
    QCOMPARE(lines.at(7), QStringLiteral("Payment Terms: Net 10"));
    // The title for the by-name order reads "by Name". The list itself is titled with the company
    // name instead.
    QCOMPARE(PartyListTitle(VendorParty(), false), QStringLiteral("Vendor List by Name"));
}

QTEST_MAIN(TestPartyPrintouts)
#include "tst_partyprintouts.moc"

// Form letters without a window: the keyword list, the values of one customer, their replacement in a letter
// (whole words, case-sensitive, one pass, formats kept), the letter's page, the merge run over the queue, and the
// ruler's arithmetic and the size box's text.

#include "support/CustomerRows.h"
#include "support/DataFolder.h"

#include "labels/LetterMerge.h"
#include "labels/LetterRuler.h"
#include "platform/print/RecordingCanvas.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using qvn::db::Database;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;

namespace {

// A fixed date passed to RunLetterMerge as the day the run treats as today.
const QDate kToday(2024, 6, 30);

// Fills only the first and fourth address lines, which leaves the second and third empty. The date
// order "M" keeps dates month first. The phone is merged as TLCMPADD5.
LetterCompany company()
{
    LetterCompany c;
    c.currencySymbol = QStringLiteral("$");
    c.name = QStringLiteral("Acme Supplies");
    c.phone = QStringLiteral("555-0100");
    c.dateOrder = QStringLiteral("M");
    c.address[0] = QStringLiteral("1 Main St");
    c.address[3] = QStringLiteral("USA");
    return c;
}

QString valueOf(const QList<MergeValue> &values, const QString &keyword)
{
    for (const MergeValue &v : values)
        if (v.keyword == keyword)
            return v.value;
    return QStringLiteral("<none>");
}

// Replaces the keywords in a plain-text document and returns the plain text, so formats play no
// part here.
QString merged(const QString &letter, const QList<MergeValue> &values)
{
    QTextDocument doc;
    doc.setPlainText(letter);
    ReplaceMergeKeywords(doc, values);
    return doc.toPlainText();
}

} // namespace

class TestLetterMerge : public QObject {
    Q_OBJECT
private slots:
    void keywordList();
    void valuesOfOneCustomer();
    void replacement_data();
    void replacement();
    void replacementKeepsTheFormat();
    void balanceKeywords_data();
    void balanceKeywords();
    void page();
    void pageBreaksAndAlignment();
    void run();
    void rulerArithmetic_data();
    void rulerArithmetic();
    void fontSizeText_data();
    void fontSizeText();
};

void TestLetterMerge::keywordList()
{
    const QStringList entries = MergeKeywordEntries();
    // The list holds 30 entries, while MergeValuesFor returns 31 values; the extra value is
    // TLCMPADD5, which is merged but never listed.
    QCOMPARE(entries.size(), 30);
    QCOMPARE(entries.first(), QStringLiteral("TLCMPADD1 - Default Company Address Line 1"));
    QCOMPARE(entries.last(), QStringLiteral("TLCSTTYPE - Customer Type"));
    QVERIFY(entries.contains(QStringLiteral("TLCSTA3060 - Customer Aging Amount (Category 2)")));
    QVERIFY(!entries.join(QLatin1Char(' ')).contains(QStringLiteral("TLCMPADD5")));
    // The entries must already be in sorted order.
    QStringList sorted = entries;
    sorted.sort();
    QCOMPARE(entries, sorted);
}

void TestLetterMerge::valuesOfOneCustomer()
{
    LetterCustomer c;
    // The trailing spaces after the number and the spaces around the name are trimmed from the
    // merged values.
    c.custNo = QStringLiteral("C100    ");
    c.name = QStringLiteral(" Smith & Co ");
    c.creditLimit = QStringLiteral("5000");
    c.address[1] = QStringLiteral("Suite 2");
    c.shipping[3] = QStringLiteral("Dock 9");
    CustomerAging aging;
    // The balance is the sum of the buckets: 1234.5 + 10 + 0 - 4.25 = 1240.25. It is shown as
    // "$1,240.25", while each bucket is shown without the currency symbol.
    aging.buckets = {qvn::Decimal::parse(u"1234.5").value(), qvn::Decimal::parse(u"10").value(),
                     qvn::Decimal::parse(u"0").value(), qvn::Decimal::parse(u"-4.25").value()};
    aging.lastPaymentDate = QStringLiteral("03/14/2024");
    aging.lastInvoiceDate = QStringLiteral("06/01/2024");
    LetterCompany co = company();
    QList<MergeValue> v = MergeValuesFor(c, aging, co);
    QCOMPARE(v.size(), 31);
    QCOMPARE(v.first().keyword, QStringLiteral("TLCSTNO"));
    QCOMPARE(v.last().keyword, QStringLiteral("TLCMPADD5"));
    QCOMPARE(valueOf(v, "TLCSTNO"), QStringLiteral("C100"));
    QCOMPARE(valueOf(v, "TLCSTNAME"), QStringLiteral("Smith & Co"));
    QCOMPARE(valueOf(v, "TLCSTBAL"), QStringLiteral("$1,240.25"));
    QCOMPARE(valueOf(v, "TLCSTACUR"), QStringLiteral("1,234.50"));
    // TLCSTACUR takes the first bucket and TLCSTAOV90 the last.
    QCOMPARE(valueOf(v, "TLCSTAOV90"), QStringLiteral("-4.25"));
    QCOMPARE(valueOf(v, "TLCSTLPMT"), QStringLiteral("03/14/2024"));
    QCOMPARE(valueOf(v, "TLCSTLSTINV"), QStringLiteral("06/01/2024"));
    QCOMPARE(valueOf(v, "TLCSTADD2"), QStringLiteral("Suite 2"));
    QCOMPARE(valueOf(v, "TLCSTSHP4"), QStringLiteral("Dock 9"));
    QCOMPARE(valueOf(v, "TLCSTCREDIT"), QStringLiteral("5000"));
    QCOMPARE(valueOf(v, "TLCMPADD1"), QStringLiteral("1 Main St"));
    QCOMPARE(valueOf(v, "TLCMPADD5"), QStringLiteral("555-0100"));

    // Day first: the dates are swapped; no payment yet merges nothing.
    co.dateOrder = QStringLiteral("D");
    aging.lastPaymentDate.clear();
    v = MergeValuesFor(c, aging, co);
    QCOMPARE(valueOf(v, "TLCSTLPMT"), QString());
    // Under "D" the month and day are swapped, so 06/01/2024 becomes 01/06/2024. The empty payment
    // date stays present with an empty value.
    QCOMPARE(valueOf(v, "TLCSTLSTINV"), QStringLiteral("01/06/2024"));
}

// The rows check these rules: TLCSTNO does not match inside TLCSTNOTES, and case must match
// exactly. Text a value brings in is not scanned again. TLCMPADD5 is replaced even though it is
// not listed, keywords next to punctuation are still found, an unknown TLC word stays as it is, an
// empty value leaves both of its spaces, and CRLF in the notes becomes one line break.
void TestLetterMerge::replacement_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("company name at the very start and again") << "TLCMPNAME writes. TLCMPNAME." << "X" << "" << "Acme Supplies writes. Acme Supplies.";
    QTest::newRow("whole words only") << "TLCSTNO TLCSTNOTES" << "X" << "notes" << "C1 notes";
    QTest::newRow("lower case is not a keyword") << "tlcstno TlcstNo TLCSTNO" << "X" << "" << "tlcstno TlcstNo C1";
    QTest::newRow("notes holding a keyword inserted once") << "TLCSTNOTES" << "X" << "see TLCSTNOTES" << "see TLCSTNOTES";
    QTest::newRow("a name holding TLCMPNAME stays") << "Dear TLCSTNAME, from TLCMPNAME" << "TLCMPNAME Ltd" << "" << "Dear TLCMPNAME Ltd, from Acme Supplies";
    QTest::newRow("phone, not in the list") << "Call TLCMPADD5." << "X" << "" << "Call 555-0100.";
    QTest::newRow("keywords side by side") << "TLCSTNO,TLCSTNAME;TLCSTNO" << "Bo" << "" << "C1,Bo;C1";
    QTest::newRow("unknown TLC word stays") << "TLCSTFOO TLCSTNAME2 TLCSTNAME" << "Bo" << "" << "TLCSTFOO TLCSTNAME2 Bo";
    QTest::newRow("empty value") << "a TLCSTADD3 b" << "X" << "" << "a  b";
    QTest::newRow("notes over lines") << "N: TLCSTNOTES!" << "X" << "one\r\ntwo" << "N: one\ntwo!";
}

void TestLetterMerge::replacement()
{
    QFETCH(QString, letter);
    QFETCH(QString, name);
    QFETCH(QString, notes);
    QFETCH(QString, expected);
    LetterCustomer c;
    c.custNo = QStringLiteral("C1");
    c.name = name;
    c.notes = notes;
    // A default CustomerAging is used here, since none of these letters uses the balance keywords.
    QCOMPARE(merged(letter, MergeValuesFor(c, CustomerAging(), company())), expected);
}

void TestLetterMerge::replacementKeepsTheFormat()
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat plain;
    cur.insertText(QStringLiteral("To "), plain);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    bold.setFontPointSize(16);
    cur.insertText(QStringLiteral("TLCSTNAME"), bold);
    cur.insertText(QStringLiteral(" now"), plain);
    // Returns the number of replacements made, which is one here.
    QCOMPARE(ReplaceMergeKeyword(doc, QStringLiteral("TLCSTNAME"), QStringLiteral("Jo Bloggs")), 1);
    QCOMPARE(doc.toPlainText(), QStringLiteral("To Jo Bloggs now"));
    QTextCursor at(&doc);
    // charFormat gives the format of the character before the cursor. Position 5 therefore reads
    // the "o" of "Jo", which must keep the keyword's bold, red, 16-point format.
    at.setPosition(5);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(at.charFormat().fontPointSize(), 16.0);
    QCOMPARE(at.charFormat().foreground().color(), QColor(200, 0, 0));
    // Position 14 reads the "n" of " now", which keeps its plain format.
    at.setPosition(14);
    QVERIFY(at.charFormat().fontWeight() != QFont::Bold);
}

// LetterUsesBalances is true only when the balance keyword or an aging keyword appears as a whole
// word in upper case.
void TestLetterMerge::balanceKeywords_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("uses");
    QTest::newRow("balance") << "You owe TLCSTBAL." << true;
    QTest::newRow("over 90") << "TLCSTAOV90" << true;
    QTest::newRow("name only") << "Dear TLCSTNAME" << false;
    QTest::newRow("part of a word") << "TLCSTBALX" << false;
    QTest::newRow("lower case") << "tlcstbal" << false;
}

void TestLetterMerge::balanceKeywords()
{
    QFETCH(QString, letter);
    QFETCH(bool, uses);
    QTextDocument doc;
    doc.setPlainText(letter);
    QCOMPARE(LetterUsesBalances(doc), uses);
}

void TestLetterMerge::page()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    doc.setPlainText(QStringLiteral("Dear Jo,\n\nThanks.\tBye"));
    RecordingCanvas canvas; // 300 dpi Letter
    DrawLetter(canvas, doc, QStringLiteral("/tmp/Letter.rtf"));
    QCOMPARE(canvas.ops().first().kind, CanvasOp::BeginDoc);
    QCOMPARE(canvas.ops().first().text, QStringLiteral("/tmp/Letter.rtf"));
    QCOMPARE(canvas.ops().last().kind, CanvasOp::EndDoc);
    // Text is drawn in separate runs, so "Dear " and "Jo," are two operations. The empty line
    // draws nothing.
    QCOMPARE(canvas.texts(), (QStringList{"Dear ", "Jo,", "Thanks.", "Bye"}));
    const CanvasOp *bye = canvas.findText(QStringLiteral("Bye"));
    // At 300 dpi, 150 units is half an inch.
    QCOMPARE(bye->to.x(), 150); // the tab stop half an inch in
    QCOMPARE(bye->font.name, QStringLiteral("Arial"));
    QCOMPARE(bye->font.size, 10);
    // Three lines of 20 units: the empty paragraph takes one.
    QCOMPARE(canvas.findText(QStringLiteral("Thanks."))->to.y(), 40);
}

void TestLetterMerge::pageBreaksAndAlignment()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor c(&doc);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
    c.insertText(QStringLiteral("TLCMPNAME"));
    QTextBlockFormat indented;
    indented.setLeftMargin(96); // an inch
    c.insertBlock(indented);
    c.insertText(QString(200, QLatin1Char('w')) + QStringLiteral(" end"));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    c.insertText(QStringLiteral("just ").repeated(30));
    for (int i = 0; i < 60; ++i) {
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("line %1").arg(i));
    }
    // The page is 1000 units wide and 400 high, as the bounds checked below use.
    RecordingCanvas canvas(1000, 400, 100, 100);
    DrawLetter(canvas, doc, QStringLiteral("x"));
    // Right aligned: the text ends at the page's right edge (10 units a character at 10 points).
    const CanvasOp *name = canvas.findText(QStringLiteral("TLCMPNAME"));
    // TLCMPNAME has 9 characters at 10 units each, so it starts 90 units before the right edge.
    QCOMPARE(name->to.x() + 90, 1000);
    // A word wider than the line is broken; every piece stays on the page, right of the indent.
    for (const CanvasOp &op : canvas.ops(CanvasOp::TextOut)) {
        QVERIFY(op.to.x() >= 0);
        QVERIFY2(op.to.x() + canvas.textWidth(op.text.trimmed()) <= 1000, qPrintable(op.text));
        // With lines of 20 units, every line must end above the page's foot.
        QVERIFY(op.to.y() + 20 <= 400);
        if (op.text.startsWith(QLatin1Char('w')))
            QCOMPARE(op.to.x(), 100);
    }
    // Justified: the first line's 20 words spread to the right edge, the paragraph's last line stays left.
    QList<const CanvasOp *> just;
    for (const CanvasOp &op : canvas.ops())
        if (op.kind == CanvasOp::TextOut && op.text == QStringLiteral("just "))
            just << &op;
    QCOMPARE(just.size(), 30);
    // The 20 words of "just " (50 units each) fill 1000 units. The last word ends at x + 40 =
    // 1000, since its trailing space is not drawn.
    QCOMPARE(just[19]->to.x() + 40, 1000);
    QCOMPARE(just[20]->to.x(), 0);
    // The 10 words left over start at 0, so the 30th word sits at 9 * 50 = 450.
    QCOMPARE(just[29]->to.x(), 450);
    QVERIFY(canvas.ops(CanvasOp::NewPage).size() >= 3);
    QVERIFY(canvas.findText(QStringLiteral("59")));
}

void TestLetterMerge::run()
{
    qvn::test::DataFolder data;
    Database db(data.engine());
    db.open();
    qvn::test::addCustomer(db, QStringLiteral("A1"), QStringLiteral("Ann"));
    qvn::test::addCustomer(db, QStringLiteral("B2"), QStringLiteral("Bob"));
    qvn::test::addCustomer(db, QStringLiteral("C3"), QStringLiteral("Cy"));
    qvn::test::addRecord(
        db, QStringLiteral("Invs"),
        {{"IvNum", "100"}, {"IvCustNo", "B2"}, {"IvTran", "I"}, {"IvDate", "06/20/2024"}, {"IvBalDue", "12.50"}});

    QTextDocument letter;
    letter.setPlainText(QStringLiteral("Dear TLCSTNAME, you owe TLCSTBAL."));
    // Six rows: A1, B2 and C3 are customers that exist, B1 has no customer record, and the V and P
    // rows are a vendor and a product.
    const QList<LabelRow> rows = {
        {"A1", "Ann", "", "", "C"},       {"B1", "gone", "", "", "C"},   {"B2", "Bob", "", "", "C"},
        {"A1", "Vendor A1", "", "", "V"}, {"P1", "Widget", "", "", "P"}, {"C3", "Cy", "", "", "C"},
    };
    QList<RecordingCanvas *> jobs;
    QStringList progress;
    const LetterRunResult r = RunLetterMerge(
        db, rows, letter, QStringLiteral("Letter.rtf"), company(), AgingLimits{30, 60, 90}, kToday,
        [&](const std::function<void(qvn::print::Canvas &)> &draw) {
            jobs << new RecordingCanvas;
            draw(*jobs.last());
        },
        [&](int row, int count) { progress << QStringLiteral("%1/%2").arg(row).arg(count); });
    QCOMPARE(r.printed, 3);
    QCOMPARE(r.skipped, 3);
    QCOMPARE(jobs.size(), 3);
    // Progress counts every row, the skipped ones included, so it ends at 6/6.
    QCOMPARE(progress.last(), QStringLiteral("6/6"));
    QCOMPARE(jobs[0]->texts().join(QString()), QStringLiteral("Dear Ann, you owe $0.00."));
    // Only B2 has an invoice, so only Bob owes its balance due of $12.50.
    QCOMPARE(jobs[1]->texts().join(QString()), QStringLiteral("Dear Bob, you owe $12.50."));
    QCOMPARE(jobs[2]->texts().join(QString()), QStringLiteral("Dear Cy, you owe $0.00."));
    QCOMPARE(jobs[1]->ops().first().text, QStringLiteral("Letter.rtf"));
    // The template letter still holds its keywords after the run.
    QCOMPARE(letter.toPlainText(), QStringLiteral("Dear TLCSTNAME, you owe TLCSTBAL."));
    QVERIFY(LetterRunStatus(r).contains(QStringLiteral("3 row(s)")));
    // With nothing skipped, the status text is empty.
    QCOMPARE(LetterRunStatus(LetterRunResult{2, 0}), QString());
    qDeleteAll(jobs);

    // A failing job ends the run with its error.
    int calls = 0;
    QVERIFY_THROWS_EXCEPTION(qvn::print::CanvasError,
                             RunLetterMerge(db, rows, letter, QStringLiteral("x"), company(), AgingLimits{30, 60, 90},
                                            kToday, [&](const auto &) {
                                                if (++calls == 2)
                                                    throw qvn::print::CanvasError(QStringLiteral("out of paper"));
                                            }));
    // The second job throws, and the run stops there with that error; no third job is started.
    QCOMPARE(calls, 2);
}

void TestLetterMerge::rulerArithmetic_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("firstMark");
    QTest::addColumn<int>("leftMark");
    QTest::addColumn<int>("rightMark");
    // The rows fit these formulas: the first mark is first * 4 / 3 + 2, and the left mark is
    // (first + left) * 4 / 3 + 2. The right mark is width - right * 4 / 3 - 14. For "half inch,
    // hanging": 48 + 2 = 50, 72 + 2 = 74, and 500 - 96 - 14 = 390. In "truncated", 10 * 4 / 3
    // truncates to 13, giving 15.
    QTest::newRow("none") << 0 << 0 << 0 << 600 << 2 << 2 << 586;
    QTest::newRow("half inch, hanging") << 36 << 18 << 72 << 500 << 50 << 74 << 390;
    QTest::newRow("truncated") << 10 << -10 << 5 << 400 << 15 << 2 << 380;
}

// Marks from indents, and indents from where the marks stand when dropped (offset 5, half a mark).
void TestLetterMerge::rulerArithmetic()
{
    QFETCH(int, first);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, width);
    QFETCH(int, firstMark);
    QFETCH(int, leftMark);
    QFETCH(int, rightMark);
    const RulerMarks marks = RulerMarkPositions(ParagraphIndents{first, left, right}, width);
    QCOMPARE(marks, (RulerMarks{firstMark, leftMark, rightMark}));
    // With offset 0 the mark does not map back to the indent it came from. For first 36 the mark
    // is 50, and (48 + 2 - 6) * 3 / 4 = 33.
    QCOMPARE(FirstIndentForMark(marks.first, 0), ((first * 4 / 3) + 2 - 6) * 3 / 4);
    // With offset 5 the mark at 50 gives back the indent of 36.
    QCOMPARE(FirstIndentForMark(50, 5), 36);
    // The left indent is measured from the first indent passed in, 36, giving back 18.
    QCOMPARE(LeftIndentForMark(74, 5, 36), 18);
    QCOMPARE(RightIndentForMark(390, 5, 500), 72);
    QCOMPARE(FirstIndentForMark(0, 5), 0); // -0.75 truncates to 0
    QTextBlockFormat f;
    // Setting the indents on a block format and reading them back returns all three unchanged.
    SetBlockIndents(f, ParagraphIndents{first, left, right});
    QCOMPARE(IndentsOfBlock(f), (ParagraphIndents{first, left, right}));
}

void TestLetterMerge::fontSizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    // Empty or blank text defaults to a size of 10, while text that is not a number, and zero
    // itself, both give 0.
    QTest::newRow("empty is 10") << "" << 10;
    QTest::newRow("blank is 10") << "  " << 10;
    QTest::newRow("whole number") << "14" << 14;
    QTest::newRow("not a number") << "1x" << 0;
    QTest::newRow("zero") << "0" << 0;
}

void TestLetterMerge::fontSizeText()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QCOMPARE(FontSizeFromText(text), size);
}

QTEST_MAIN(TestLetterMerge)
#include "tst_lettermerge.moc"

// The full-page layout invoices and purchase orders share, read back from the PDF files of both outputs (printed to a
// file on Letter and A4, sent to PDF): page breaks near the foot of a page keep their "Continued on page number ..."
// and every other word inside the page box; descriptions wrap within their column on paper and in the PDF alike; and
// a page too small for the layout is told before anything is printed, the least size it names being enough.

#include "documents/BothDocuments.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "platform/print/PainterCanvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/StartFolder.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qvn::test;
using qvn::print::CanvasOp;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// Words no other text of the page holds, of many widths, so that a description's words are known on the page.
const QStringList kWords = {"stainless", "steel",    "shelving", "five",      "shelves",    "assembly",
                            "required",  "ships",    "flat",     "packed",    "in",         "two",
                            "cartons",   "from",     "the",      "warehouse", "galvanised", "brackets",
                            "with",      "mounting", "hardware", "included",  "WWWWWWW",    "iiii"};

// A description of `length` characters from the words, starting at word `from`.
QString description(int length, int from)
{
    QString text;
    for (int i = from; text.size() < length; ++i)
        text += kWords.at(i % kWords.size()) + QLatin1Char(' ');
    return text.left(length).trimmed();
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

bool isDescriptionWord(const QString &word)
{
    return kWords.contains(word);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QPageSize>)

class TestDocumentPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void continuationInsideThePageBox_data();
    void continuationInsideThePageBox();
    void descriptionsWithinTheirColumn_data();
    void descriptionsWithinTheirColumn();
    void smallPageToldBeforePrinting_data();
    void smallPageToldBeforePrinting();

private:
    // The document written to a PDF file: printed on the paper to a file, or sent to PDF without one. The file's path.
    QString output(Document document, const std::optional<QPageSize> &paper)
    {
        return m_docs.output(document, paper ? Output::PrintedToFile : Output::SendToPdf, paper);
    }
    // The document drawn on a recording canvas that measures as the output does: the printer's page or the PDF's.
    std::unique_ptr<RecordingCanvas> recorded(Document document, bool pdf);

    BothDocuments m_docs;
};

void TestDocumentPages::init()
{
    m_docs.setUp();
}

void TestDocumentPages::cleanup()
{
    m_docs.tearDown();
}

std::unique_ptr<RecordingCanvas> TestDocumentPages::recorded(Document document, bool pdf)
{
    std::unique_ptr<RecordingCanvas> canvas;
    if (pdf) {
        using qvn::print::PdfCanvas;
        canvas = std::make_unique<RecordingCanvas>(PdfCanvas::kPageWidth, PdfCanvas::kPageHeight,
                                                   PdfCanvas::kUnitsPerInch, PdfCanvas::kUnitsPerInch);
        measureAsPdf(*canvas);
    } else {
        // The page the shared printer draws on: its paper less a quarter inch all round.
        KeepQuarterInchMargins(SharedPrinter());
        qvn::print::PainterCanvas printer(SharedPrinter());
        canvas = std::make_unique<RecordingCanvas>(printer.pageWidth(), printer.pageHeight(), 300, 300);
        measureAsPrinted(*canvas);
    }
    m_docs.draw(document, *canvas, pdf ? PageTarget::Pdf : PageTarget::Printer);
    return canvas;
}

void TestDocumentPages::continuationInsideThePageBox_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<std::optional<QPageSize>>("paper"); // none: sent to PDF
    for (const auto &[name, document] :
         {std::pair{"invoice", Document::Invoice}, std::pair{"purchase order", Document::PurchaseOrder}}) {
        QTest::addRow("%s printed on Letter", name) << document << std::optional<QPageSize>(QPageSize(QPageSize::Letter));
        QTest::addRow("%s printed on A4", name) << document << std::optional<QPageSize>(QPageSize(QPageSize::A4));
        QTest::addRow("%s sent to PDF", name) << document << std::optional<QPageSize>();
    }
}

// 99 lines, each with its product code's line and bar code, whose descriptions wrap onto one to four rows in an order
// that brings a tall line to the foot of one page after another: every page but the last ends with its "Continued on
// page number ...", every word of every page lies a quarter inch inside the paper and none runs into another (the
// next page's number into its title among them), and every line is printed once.
void TestDocumentPages::continuationInsideThePageBox()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    QFETCH(Document, document);
    QFETCH(std::optional<QPageSize>, paper);
    FormSettings.printProductCodes = true;
    FormSettings.poPrintProductCodes = "Y";
    BarCodesOnInv = BarCodesOnPO = "Y";
    CaptionFont.size = 10; // as shipped: the title's line is no taller than the page number's under it
    const int lengths[] = {250, 250, 120, 250, 70, 250, 250, 30, 250, 160, 250};
    QList<Line> lines;
    for (int i = 0; i < 99; ++i)
        lines << Line{QStringLiteral("P%1").arg(i + 1),
                      "1",
                      QStringLiteral("Item%1 ").arg(i + 1) + description(lengths[i % 11] - 8, i),
                      "1.00",
                      "N",
                      "1.00"};
    m_docs.add(document, lines, {{"IvTot", "3.00"}, {"IvBalDue", "3.00"}});
    DialogScript script;
    script.autoOk();
    const QString pdf = output(document, paper);
    QVERIFY(script.messageTexts().isEmpty());
    QVN_VERIFY_PRINTED_PAGES(pdf);
    const QList<PdfWord> words = pdfWords(pdf);
    const int pages = int(pdfPages(pdf).size());
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QList<int> continued;
    QStringList items;
    for (const PdfWord &w : words) {
        if (w.text == QLatin1String("Continued"))
            continued << w.pageIndex + 1;
        if (w.text.startsWith(QLatin1String("Item")))
            items << w.text;
    }
    QList<int> expected;
    for (int p = 1; p < pages; ++p)
        expected << p;
    QCOMPARE(continued, expected);
    QCOMPARE(items.size(), 99);
    QCOMPARE(items.removeDuplicates(), 0);
}

void TestDocumentPages::descriptionsWithinTheirColumn_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("invoice printed to a file") << Document::Invoice << false;
    QTest::newRow("invoice sent to PDF") << Document::Invoice << true;
    QTest::newRow("purchase order printed to a file") << Document::PurchaseOrder << false;
    QTest::newRow("purchase order sent to PDF") << Document::PurchaseOrder << true;
}

// 30 lines of 250 characters: every word of every description ends left of the ruled line after the description
// column, where the same document drawn on a canvas measuring as the output does places that line.
void TestDocumentPages::descriptionsWithinTheirColumn()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    QFETCH(Document, document);
    QFETCH(bool, pdf);
    QList<Line> lines;
    for (int i = 0; i < 30; ++i)
        lines << Line{QString(), "1", description(250, i), "1.00", "N", "1.00"};
    m_docs.add(document, lines, {{"IvTot", "3.00"}, {"IvBalDue", "3.00"}});
    const QString path = output(document, pdf ? std::nullopt : std::optional<QPageSize>(QPageSize(QPageSize::Letter)));

    // Where the descriptions start and where the column's ruled line stands, in the output's units.
    const auto canvas = recorded(document, pdf);
    int left = INT_MAX;
    for (const CanvasOp &op : canvas->ops(CanvasOp::TextOut))
        if (isDescriptionWord(op.text.section(QLatin1Char(' '), 0, 0)))
            left = std::min(left, op.to.x());
    QVERIFY(left < INT_MAX);
    int rule = INT_MAX;
    for (const CanvasOp &op : canvas->ops(CanvasOp::LineTo))
        if (op.from.x() == op.to.x() && op.to.x() > left)
            rule = std::min(rule, op.to.x() - std::max(1, op.pen.width) / 2);
    QVERIFY(rule < INT_MAX);

    const QList<PdfWord> words = pdfWords(path);
    double start = 1e9;
    int count = 0;
    for (const PdfWord &w : words)
        if (isDescriptionWord(w.text)) {
            start = std::min(start, w.box.left());
            ++count;
        }
    QVERIFY(count > 30 * 20);
    const double limit = start + (rule - left) * 72.0 / canvas->resolutionX();
    QStringList past;
    for (const PdfWord &w : words)
        if (isDescriptionWord(w.text) && w.box.right() > limit)
            past << QStringLiteral("%1 on page %2 ends at %3").arg(w.text).arg(w.pageIndex + 1).arg(w.box.right());
    QVERIFY2(past.isEmpty(), qPrintable(QStringLiteral("the rule at %1: ").arg(limit) + past.join(", ")));
}

void TestDocumentPages::smallPageToldBeforePrinting_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<std::optional<QPageSize>>("paper"); // none: sent to PDF
    QTest::addColumn<QString>("topMargin");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<QString>("told"); // the message's start; empty: printed
    const QString paper = "The paper of this printer (%1 in.) is too small for the layout of this %2, which needs a "
                          "paper of at least ";
    const QString page =
        "The page of a PDF file (8.00 x 10.50 in. inside its margins) is too small for the layout of this ";
    QTest::newRow("invoice on Letter") << Document::Invoice << std::optional<QPageSize>(QPageSize(QPageSize::Letter)) << "30" << 10 << "";
    QTest::newRow("purchase order on A4") << Document::PurchaseOrder << std::optional<QPageSize>(QPageSize(QPageSize::A4)) << "30" << 10 << "";
    // Too narrow for the totals beside their captions, the amounts in their columns.
    QTest::newRow("invoice on A6") << Document::Invoice << std::optional<QPageSize>(QPageSize(QPageSize::A6)) << "30" << 10 << paper.arg("4.13 x 5.83", "invoice");
    QTest::newRow("purchase order on A6") << Document::PurchaseOrder << std::optional<QPageSize>(QPageSize(QPageSize::A6)) << "30" << 10 << paper.arg("4.13 x 5.83", "purchase order");
    // Too short for the header and a line with its page break.
    QTest::newRow("invoice on Letter under a top margin of 9 in.") << Document::Invoice << std::optional<QPageSize>(QPageSize(QPageSize::Letter)) << "2700" << 10 << paper.arg("8.50 x 11.00", "invoice");
    QTest::newRow("invoice sent to PDF under a top margin of 22 cm") << Document::Invoice << std::optional<QPageSize>() << "2200" << 10 << page + "invoice";
    // Too narrow for a body font of 28 points.
    QTest::newRow("purchase order sent to PDF in 28 points") << Document::PurchaseOrder << std::optional<QPageSize>() << "30" << 28 << page + "purchase order";
}

// A page too small for the layout is told before anything is printed, with the least size the layout needs, and no
// file is written; on paper of that least size the document prints with no word run into another or off its page.
void TestDocumentPages::smallPageToldBeforePrinting()
{
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils are not installed");
    QFETCH(Document, document);
    QFETCH(std::optional<QPageSize>, paper);
    QFETCH(QString, topMargin);
    QFETCH(int, bodySize);
    QFETCH(QString, told);
    FormSettings.topMargin = topMargin;
    BodyFont.size = bodySize;
    QList<Line> lines;
    for (int i = 0; i < 12; ++i)
        lines << Line{QStringLiteral("P%1").arg(i), "12", description(120, i), "1,234.50", "Y", "14,814.00"};
    m_docs.add(document, lines, {{"IvTot", "3.00"}, {"IvBalDue", "3.00"}});
    DialogScript script;
    script.autoOk();
    QString pdf;
    QString message;
    try {
        pdf = output(document, paper);
    } catch (const PaperTooSmallError &e) {
        message = QString::fromStdString(e.what());
    }
    if (told.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVN_VERIFY_PRINTED_PAGES(pdf);
        return;
    }
    QVERIFY2(message.startsWith(told), qPrintable(message));
    QVERIFY(!QFile::exists(m_docs.printedFile()));
    QCOMPARE(QDir(UlsFolder()).entryList({"*.pdf"}, QDir::Files), QStringList());
    if (!paper)
        return;
    // The least paper named is the paper's own size, margins and all: with no more than the points Qt rounds a page
    // to, it prints.
    const QRegularExpressionMatch least =
        QRegularExpression(QStringLiteral("needs a paper of at least ([0-9.]+) x ([0-9.]+) in\\. Choose a larger "
                                          "paper in Printer Setup, or smaller fonts or margins in the Forms "
                                          "Options\\.$"))
            .match(message);
    QVERIFY2(least.hasMatch(), qPrintable(message));
    const QPageSize enough(QSizeF(least.captured(1).toDouble() + 0.02, least.captured(2).toDouble() + 0.02),
                           QPageSize::Inch, QString(), QPageSize::ExactMatch);
    message.clear();
    try {
        pdf = output(document, enough);
    } catch (const PaperTooSmallError &e) {
        message = QString::fromStdString(e.what());
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QVN_VERIFY_PRINTED_PAGES(pdf);
}

QTEST_MAIN(TestDocumentPages)
#include "tst_documentpages.moc"

// The full-page layout invoices and purchase orders share, read back from the PDF files of both outputs (printed to a
// file on Letter and A4, sent to PDF): page breaks near the foot of a page keep their "Continued on page number ..."
// and every other word inside the page box; descriptions wrap within their column on paper and in the PDF alike; a
// page too small for the layout is told before anything is printed, the least size it names being enough; and the
// header's number, its bar code and "page N" clear of the addresses and the table head at every caption font.

#include "documents/BothDocuments.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "platform/barcode/BarCode.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/StartFolder.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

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

QString place(const QRectF &box)
{
    return QStringLiteral("%1,%2-%3,%4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom());
}

// Two boxes that share more than a hairline of their width and of their height.
bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 0.5 && both.height() > 0.5;
}

// A bar code on a page drawn at 300 dots an inch, in points; whether a ruled line runs across its bars.
struct PageBars {
    QRectF box;
    bool ruled = false;
};

// The bar code on the first page of the PDF: twenty or more bars (upright runs of ink of 0.28 in or more, longer than
// any stroke of a letter of 24 points, with one top and one foot) each less than a quarter inch from the next; the
// ruled lines of the page are too few and too far apart to count. Nullopt where the page has none.
std::optional<PageBars> barsOnFirstPage(const QString &pdf, const QString &dir)
{
    constexpr int dpi = 300;
    toolOutput("pdftoppm",
               {"-r", QString::number(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, dir + "/first"});
    const QImage page = QImage(dir + "/first.pgm").convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull())
        return std::nullopt;
    const auto ink = [&page](int x, int y) { return page.constScanLine(y)[x] < 128; };
    QMap<QPair<int, int>, QList<int>> runs; // the columns of each run, by its top and foot
    for (int x = 0; x < page.width(); ++x)
        for (int y = 0; y < page.height();) {
            if (!ink(x, y)) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < page.height() && ink(x, y))
                ++y;
            if (y - top >= dpi * 28 / 100)
                runs[{top, y - 1}] << x;
        }
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        const QList<int> &columns = it.value(); // in order
        for (qsizetype i = 0; i < columns.size();) {
            // Columns each less than a quarter inch from the one before; a gap of a column or more starts a bar.
            const qsizetype from = i;
            int bars = 1;
            for (++i; i < columns.size() && columns.at(i) - columns.at(i - 1) < dpi / 4; ++i)
                bars += columns.at(i) - columns.at(i - 1) > 1;
            if (bars < 20)
                continue;
            const int left = columns.at(from), right = columns.at(i - 1);
            const auto [top, foot] = it.key();
            PageBars found;
            const double point = 72.0 / dpi;
            found.box = QRectF(left * point, top * point, (right - left + 1) * point, (foot - top + 1) * point);
            // A row of ink from the first bar to the last, gaps and all.
            for (int y = top + 1; y < foot && !found.ruled; ++y) {
                int x = left;
                while (x <= right && ink(x, y))
                    ++x;
                found.ruled = x > right;
            }
            return found;
        }
    }
    return std::nullopt;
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
    void headerItemsApart_data();
    void headerItemsApart();

private:
    // The document written to a PDF file: printed on the paper to a file, or sent to PDF without one. The file's path.
    QString output(Document document, const std::optional<QPageSize> &paper)
    {
        return m_docs.output(document, paper ? Output::PrintedToFile : Output::SendToPdf, paper);
    }
    // The document drawn on a recording canvas that measures as the output does: the printer's page or the PDF's.
    std::unique_ptr<RecordingCanvas> recorded(Document document, bool pdf);
    // The top margin at which the document's layout without the number's bar code just fits its page, in the output's
    // units, as the recording measures it.
    QString tightTopMargin(Document document, const std::optional<QPageSize> &paper);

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

QString TestDocumentPages::tightTopMargin(Document document, const std::optional<QPageSize> &paper)
{
    if (paper) {
        // The printer's page as the output sets it.
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setResolution(300);
        SharedPrinter()->setPageSize(*paper);
    }
    const QString numberBars = BarCodeInvNos;
    BarCodeInvNos = BarCodePONos = "N";
    const auto fits = [&](int margin) {
        FormSettings.topMargin = QString::number(margin);
        try {
            recorded(document, !paper);
            return true;
        } catch (const PaperTooSmallError &) {
            return false;
        }
    };
    int low = 0, high = 10000; // the page holds the layout under the one, not under the other
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    BarCodeInvNos = BarCodePONos = numberBars;
    // A tenth of an inch less, for what a printer's fonts measure apart from the recording's.
    return QString::number(low - (paper ? 300 : qvn::print::PdfCanvas::kUnitsPerInch) / 10);
}

void TestDocumentPages::headerItemsApart_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<std::optional<QPageSize>>("paper"); // none: sent to PDF
    QTest::addColumn<int>("captionSize");
    QTest::addColumn<bool>("noRoom"); // the page holds the layout only without the number's bar code
    for (const auto &[name, document] :
         {std::pair{"invoice", Document::Invoice}, std::pair{"purchase order", Document::PurchaseOrder}})
        for (const bool printed : {true, false}) {
            const char *output = printed ? "printed on Letter" : "sent to PDF";
            const auto paper = printed ? std::optional<QPageSize>(QPageSize(QPageSize::Letter)) : std::nullopt;
            for (const int size : {10, 16, 20, 24})
                QTest::addRow("%s %s, captions of %d pt", name, output, size) << document << paper << size << false;
            QTest::addRow("%s %s, captions of 24 pt, no room for the bar code", name, output)
                << document << paper << 24 << true;
        }
}

// A document of two pages or more, its ship-to address in long lines, the number's bar code on: the number and its
// bars on the first page, "page N" on each page after it, share no part of any other word of their page (the title,
// the party's and the ship-to addresses, the date, number and account row, the column headings), no ruled line runs
// across the bars and no word stands flush under them, whatever the captions' size; every word stands a quarter inch
// inside the paper. Where the page holds the layout only without the number's bar code, the bars are left out and
// named in the message after the output, as a product's are.
void TestDocumentPages::headerItemsApart()
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (!havePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || zbarimg.isEmpty())
        QVN_SKIP_MISSING_TOOL("poppler-utils or zbarimg (zbar-tools) are not installed");
    QFETCH(Document, document);
    QFETCH(std::optional<QPageSize>, paper);
    QFETCH(int, captionSize);
    QFETCH(bool, noRoom);
    CaptionFont.size = captionSize;
    BarCodeInvNos = BarCodePONos = "Y";
    QList<Line> lines;
    for (int i = 0; i < 60; ++i)
        lines << Line{QStringLiteral("P%1").arg(i + 1), "1", description(40, i), "1.00", "N", "1.00"};
    m_docs.add(document, lines,
               {{"IvShip1", "Receiving Dock 4, North Building"},
                {"IvShip2", "1200 Industrial Parkway West"},
                {"IvShip3", "Springfield Heights"},
                {"IvShip4", "Attention: Goods Inwards"}});
    if (noRoom)
        FormSettings.topMargin = tightTopMargin(document, paper);
    DialogScript script;
    script.autoOk();
    const QString pdf = output(document, paper);
    const QString kind = document == Document::Invoice ? "Invoice" : "Purchase Order";
    QCOMPARE(script.messageTexts(), noRoom ? QStringList{"The bar code of this number would push the addresses and "
                                                         "lines under it off its page, so it was left out. " +
                                                         kind + " Number: " + kDocumentNumber}
                                           : QStringList());
    const QList<PdfWord> words = pdfWords(pdf);
    const int pages = int(pdfPages(pdf).size());
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));

    struct Item {
        QString name;
        int page = 0;
        QRectF box;
        QList<qsizetype> words; // its own
    };
    QList<Item> items;
    const auto sameLine = [](const PdfWord &a, const PdfWord &b) {
        return a.pageIndex == b.pageIndex && std::abs(a.box.top() - b.box.top()) < 2;
    };
    // The number: on the first page, not the one after "Number:" in the row of the date.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const PdfWord &w = words.at(i);
        if (w.pageIndex != 0 || w.text != kDocumentNumber)
            continue;
        bool labelled = false;
        for (const PdfWord &label : words)
            labelled = labelled || (label.text == "Number:" && sameLine(label, w) &&
                                    label.box.right() <= w.box.left() && w.box.left() - label.box.right() < 10);
        if (!labelled)
            items << Item{"the number", 0, w.box, {i}};
    }
    QCOMPARE(items.size(), 1);
    for (int p = 1; p < pages; ++p)
        for (qsizetype i = 0; i + 1 < words.size(); ++i)
            if (words.at(i).pageIndex == p && words.at(i).text == "page" &&
                words.at(i + 1).text == QString::number(p + 1) && sameLine(words.at(i), words.at(i + 1)))
                items << Item{
                    "page " + QString::number(p + 1), p, words.at(i).box.united(words.at(i + 1).box), {i, i + 1}};
    QCOMPARE(items.size(), pages);

    // The bars are the number's: none other is on the page.
    const QString dir = m_docs.company->dir->filePath("first");
    QVERIFY(QDir().mkpath(dir));
    const std::optional<PageBars> bars = barsOnFirstPage(pdf, dir);
    QCOMPARE(bars.has_value(), !noRoom);
    QProcess scan;
    scan.start(zbarimg, {"--raw", "-q", dir + "/first.pgm"});
    QVERIFY(scan.waitForFinished(30000));
    const QString code = kDocumentNumber +
                         qvn::barcode::CheckCharacter(qvn::barcode::BarCodeType::Code39, kDocumentNumber);
    QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             noRoom ? QStringList() : QStringList{code});
    if (bars) {
        QVERIFY2(!bars->ruled, qPrintable("a ruled line across the bars at " + place(bars->box)));
        // Two points under them kept clear: bars flush on a line of text read as struck through.
        items << Item{"the number's bar code", 0, bars->box.adjusted(0, 0, 0, 2), {}};
    }

    QStringList clashes;
    for (const Item &item : items)
        for (qsizetype i = 0; i < words.size(); ++i) {
            const PdfWord &w = words.at(i);
            if (w.pageIndex == item.page && !item.words.contains(i) && overlap(item.box, w.box))
                clashes << QStringLiteral("%1 at %2 meets \"%3\" at %4 on page %5")
                               .arg(item.name, place(item.box), w.text, place(w.box))
                               .arg(item.page + 1);
        }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
    QVN_VERIFY_PRINTED_PAGES(pdf);
}

QTEST_MAIN(TestDocumentPages)
#include "tst_documentpages.moc"

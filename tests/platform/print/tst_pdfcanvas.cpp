// The PDF canvas, read back with poppler's tools: pages, page size, properties, fonts, texts where they were put,
// pictures, WinAnsi text and text WinAnsi cannot hold, what a page looks like where it was drawn, and a target that
// cannot be written.

#include "platform/files/AtomicFile.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/TrueTypeFaces.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace qvn::print;
using qvn::test::readAll;
using qvn::test::toolOutput;

namespace {

// Writes PDFs through PdfCanvas and reads them back with poppler's command-line tools. The tests
// check the page count and size, the document properties, the choice between standard fonts and
// embedded Liberation TrueType subsets, the text metrics against where pdftotext places each word,
// JPEG pictures, the rendered pixels, and a write that replaces the target only by a rename.
// Canvas units are tenths of a millimetre, 254 to the inch, so kPointsPerUnit (72/254) turns them
// into PDF points, and the page origin lies PdfCanvas::kMargin units into the paper. initTestCase
// skips every test when poppler or the Liberation fonts are missing, and most tests write into the
// shared temporary folder m_dir.
constexpr double kPointsPerUnit = 72.0 / 254.0;

bool havePoppler()
{
    // All five tools are needed; if any one is not on the PATH the whole test case is skipped.
    for (const char *tool : {"pdfinfo", "pdffonts", "pdftotext", "pdfimages", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

CanvasFont fontOf(const QString &name, int size, bool bold = false, bool italic = false)
{
    CanvasFont f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// The value of a "Key: value" line of pdfinfo.
QString infoValue(const QString &info, const QString &key)
{
    // The key is anchored at a line start under MultilineOption, so each key matches its own
    // pdfinfo line; a key that is absent gives an empty captured value, which compares equal to an
    // empty property.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// Files in the folder, hidden ones included (a temporary file left behind would be one).
QStringList folderEntries(const QString &folder)
{
    // Sorting by name makes the lists comparable before and after a write; folders count too,
    // because one test makes the target itself a folder.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestPdfCanvas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesSizeAndProperties_data();
    void pagesSizeAndProperties();
    void standardFontNames_data();
    void standardFontNames();
    void fontsAreStandardAndNotEmbedded();
    void metricsAreTheFonts_data();
    void metricsAreTheFonts();
    void textsLandInTheirCells_data();
    void textsLandInTheirCells();
    void charactersOutsideWinAnsiAreKept_data();
    void charactersOutsideWinAnsiAreKept();
    void trueTypeFacesOnlyOnPagesThatNeedThem();
    void picturesAreJpegsStretchedIntoTheirRectangles();
    void drawingLandsWhereThePainterPutsIt();
    void replacesAnOldFileWhole();
    void failingTargetLeavesNoFile_data();
    void failingTargetLeavesNoFile();
    void libharuErrorsRaiseAndTheNextDocumentWorks();

private:
    // The folder is shared by all tests and deleted with the test object, so files from earlier
    // rows are simply overwritten.
    QTemporaryDir m_dir;
};

void TestPdfCanvas::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!havePoppler())
        QVN_SKIP_MISSING_TOOL("poppler-utils not installed");
    // The regular Sans face stands for the Liberation family as a whole; without it the TrueType
    // tests could not run.
    if (liberationFaceFile(LiberationFamily::Sans, false, false).isEmpty())
        QVN_SKIP_MISSING_TOOL("fonts-liberation2 not installed");
}

void TestPdfCanvas::pagesSizeAndProperties_data()
{
    QTest::addColumn<PdfProperties>("properties");
    QTest::addColumn<QString>("jobTitle");
    QTest::addColumn<QString>("title");

    QTest::newRow("all properties") << PdfProperties{"Invoice", "Müller & Söhne", "INVOICE A1001", "invoice, 2024", "QV Stockwright Summit 5.0"} << "Invoice - A1001" << "Invoice";
    // The second row's property title is empty, so the title is expected to fall back to the job
    // title passed to beginDoc, euro sign included.
    QTest::newRow("title from the job") << PdfProperties{{}, "Acme", {}, {}, "QVNStock"} << "Quote - Q7 €" << "Quote - Q7 €";
}

void TestPdfCanvas::pagesSizeAndProperties()
{
    QFETCH(PdfProperties, properties);
    QFETCH(QString, jobTitle);
    QFETCH(QString, title);
    const QString path = m_dir.filePath(QStringLiteral("pages.pdf"));
    PdfCanvas c(path);
    // Letter paper less a quarter inch all round.
    QCOMPARE(c.pageWidth(), 2159 - 2 * 64);
    QCOMPARE(c.pageHeight(), 2794 - 2 * 64);
    QCOMPARE(c.resolutionX(), 254);
    QCOMPARE(c.resolutionY(), 254);
    QCOMPARE(c.pageNumber(), 0);
    c.setProperties(properties);
    c.beginDoc(jobTitle);
    // The file is written only at endDoc, so during drawing writtenFile() is still empty.
    QVERIFY(c.writtenFile().isEmpty());
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            c.newPage();
        QCOMPARE(c.pageNumber(), page);
        c.textOut(200, 200, QStringLiteral("Page %1").arg(page));
    }
    c.endDoc();
    QCOMPARE(c.pageNumber(), 0);
    // writtenFile() reports the absolute path, even if the canvas was given some other form of it.
    QCOMPARE(c.writtenFile(), QFileInfo(path).absoluteFilePath());

    const QString info = toolOutput(QStringLiteral("pdfinfo"), {path});
    QCOMPARE(infoValue(info, QStringLiteral("Pages")), QStringLiteral("3"));
    // The margins lie inside the paper, so the media box is still the full Letter sheet of 612 x
    // 792 points; pdfinfo may add a paper name after it.
    QVERIFY2(infoValue(info, QStringLiteral("Page size")).startsWith(QLatin1String("612 x 792 pts")), qPrintable(info));
    QCOMPARE(infoValue(info, QStringLiteral("Title")), title);
    QCOMPARE(infoValue(info, QStringLiteral("Author")), properties.author);
    QCOMPARE(infoValue(info, QStringLiteral("Subject")), properties.subject);
    QCOMPARE(infoValue(info, QStringLiteral("Keywords")), properties.keywords);
    QCOMPARE(infoValue(info, QStringLiteral("Producer")), properties.producer);
    QVERIFY2(!infoValue(info, QStringLiteral("CreationDate")).isEmpty(), qPrintable(info));
    const QString page3 = toolOutput(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                                      QStringLiteral("3"), path, QStringLiteral("-")});
    // Only the text drawn on page 3 is on page 3.
    QCOMPARE(page3.trimmed(), QStringLiteral("Page 3"));
}

void TestPdfCanvas::standardFontNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("standard");

    QTest::newRow("Arial") << "Arial" << false << false << "Helvetica";
    QTest::newRow("Arial bold") << "Arial" << true << false << "Helvetica-Bold";
    QTest::newRow("Arial italic") << "Arial" << false << true << "Helvetica-Oblique";
    QTest::newRow("Arial bold italic") << "Arial" << true << true << "Helvetica-BoldOblique";
    QTest::newRow("Times New Roman") << "Times New Roman" << false << false << "Times-Roman";
    QTest::newRow("Times New Roman bold") << "Times New Roman" << true << false << "Times-Bold";
    QTest::newRow("Times New Roman italic") << "Times New Roman" << false << true << "Times-Italic";
    // The lower case name here and the padded name at 560 expect matching that ignores case and
    // surrounding spaces.
    QTest::newRow("Times New Roman bold italic") << "times new roman" << true << true << "Times-BoldItalic";
    QTest::newRow("Courier New") << "Courier New" << false << false << "Courier";
    QTest::newRow("Courier New bold") << "Courier New" << true << false << "Courier-Bold";
    QTest::newRow("Courier New italic") << "Courier New" << false << true << "Courier-Oblique";
    QTest::newRow("Courier New bold italic") << " Courier New " << true << true << "Courier-BoldOblique";
    // Names that are not known, and an empty name, fall back to the Helvetica family while keeping
    // bold and italic.
    QTest::newRow("unknown") << "Tahoma" << false << false << "Helvetica";
    QTest::newRow("unknown bold") << "MS Sans Serif" << true << false << "Helvetica-Bold";
    QTest::newRow("empty") << "" << false << true << "Helvetica-Oblique";
}

void TestPdfCanvas::standardFontNames()
{
    QFETCH(QString, name);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, standard);
    // The size plays no part in choosing the standard name.
    QCOMPARE(PdfCanvas::standardFontName(fontOf(name, 10, bold, italic)), standard);
}

void TestPdfCanvas::fontsAreStandardAndNotEmbedded()
{
    const QString path = m_dir.filePath(QStringLiteral("fonts.pdf"));
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Fonts"));
    const QList<CanvasFont> fonts = {fontOf("Arial", 10),          fontOf("Arial", 12, true),
                                     fontOf("Times New Roman", 9), fontOf("Times New Roman", 9, false, true),
                                     fontOf("Courier New", 10),    fontOf("Courier New", 10, true, true),
                                     fontOf("Tahoma", 8)};
    int y = 100;
    for (const CanvasFont &f : fonts) {
        c.setFont(f);
        c.textOut(100, y, f.name);
        y += 100;
    }
    c.endDoc();

    const QStringList lines =
        toolOutput(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList names;
    // mid(2) skips the two header lines of pdffonts, the column titles and the row of dashes.
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        // name, type, encoding, emb, sub, uni, object, ID
        QVERIFY2(cols.size() >= 8, qPrintable(line));
        names << cols[0];
        // The type "Type 1" splits into two columns, so the encoding sits at index 3 and the
        // embedded flag at index 4.
        QCOMPARE(cols[1], QStringLiteral("Type"));
        QCOMPARE(cols[3], QStringLiteral("WinAnsi"));
        QCOMPARE(cols[4], QStringLiteral("no"));
    }
    // Seven fonts give six names: Arial 10 and Tahoma 8 both map to Helvetica, which pdffonts
    // lists only once.
    names.sort();
    QCOMPARE(names, (QStringList{"Courier", "Courier-BoldOblique", "Helvetica", "Helvetica-Bold", "Times-Italic",
                                 "Times-Roman"}));
}

void TestPdfCanvas::metricsAreTheFonts_data()
{
    QTest::addColumn<CanvasFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Widths from the fonts' advance widths in 1/1000 em, heights from their bounding boxes, both at the size in
    // points and turned into tenths of a millimetre (254 to 72 points).
    // Courier: every character 600; box -250 to 805.
    QTest::newRow("Courier New 10") << fontOf("Courier New", 10) << "0123456789" << 212 << 37;
    // Helvetica: H 722, e 556, l 222, o 556; box -225 to 931.
    QTest::newRow("Arial 10") << fontOf("Arial", 10) << "Hello" << 80 << 41;
    // Rounding happens after scaling: 2278 / 1000 x 20 points gives 160.7, so 161, not twice the
    // 80 of size 10.
    QTest::newRow("Arial 20") << fontOf("Arial", 20) << "Hello" << 161 << 82;
    // Helvetica-Bold: H 722, e 556, l 278, o 611; box -228 to 962.
    QTest::newRow("Arial 10 bold") << fontOf("Arial", 10, true) << "Hello" << 86 << 42;
    // Times-Roman: H 722, e 444, l 278, o 500; box -218 to 898.
    QTest::newRow("Times New Roman 10") << fontOf("Times New Roman", 10) << "Hello" << 78 << 39;
    // An empty text is 0 wide but still as high as the font's box.
    QTest::newRow("empty text") << fontOf("Arial", 10) << "" << 0 << 41;
}

void TestPdfCanvas::metricsAreTheFonts()
{
    QFETCH(CanvasFont, font);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    // The canvas has no file name, which is enough for measuring but not for beginDoc, as the last
    // test shows.
    PdfCanvas c;
    c.setFont(font);
    // Measuring needs no document, as on the printer canvas.
    QCOMPARE(c.textWidth(text), width);
    QCOMPARE(c.textHeight(text), height);
    // The height depends only on the font, so a single "x" reports the same value as the text.
    QCOMPARE(c.textHeight(QStringLiteral("x")), height);
}

void TestPdfCanvas::textsLandInTheirCells_data()
{
    QTest::addColumn<CanvasFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("alignRight"); // x is then the right edge

    QTest::newRow("top left") << fontOf("Arial", 10) << "Invoice" << 100 << 100 << false;
    QTest::newRow("caption") << fontOf("Times New Roman", 18, true) << "INVOICE" << 1200 << 150 << false;
    QTest::newRow("body") << fontOf("Arial", 9) << "Widget" << 300 << 1400 << false;
    QTest::newRow("fixed pitch") << fontOf("Courier New", 10) << "P00042" << 120 << 2000 << false;
    QTest::newRow("amount aligned right") << fontOf("Arial", 9) << "1,234.56" << 2059 << 1400 << true;
    QTest::newRow("total aligned right") << fontOf("Arial", 10, true) << "$98,765.43" << 2059 << 2500 << true;
    QTest::newRow("bottom") << fontOf("Arial", 8, false, true) << "Thank-you" << 900 << 2640 << false;
    // Drawn in a TrueType face, and measured in it.
    QTest::newRow("Polish aligned right") << fontOf("Arial", 9) << "1.234,56zł" << 2059 << 1400 << true;
    QTest::newRow("Polish bold aligned right") << fontOf("Arial", 10, true) << "Łódź€" << 2059 << 2500 << true;
    QTest::newRow("Greek serif") << fontOf("Times New Roman", 12) << "Ωmega" << 400 << 700 << false;
}

void TestPdfCanvas::textsLandInTheirCells()
{
    QFETCH(CanvasFont, font);
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, alignRight);
    const QString path = m_dir.filePath(QStringLiteral("texts.pdf"));
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Texts"));
    c.setFont(font);
    c.setBrushStyle(BrushStyle::Clear);
    const int width = c.textWidth(text);
    const int height = c.textHeight(text);
    // For right alignment the measured width is subtracted, so any error in the width shifts the
    // left edge and fails the check below.
    const int left = alignRight ? x - width : x;
    c.textOut(left, y, text);
    c.endDoc();

    // Each text in the table is one word, so pdfWords must find exactly one word, with its box in
    // points from the top-left of the paper.
    const QList<qvn::test::PdfWord> found = qvn::test::pdfWords(path);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].text, text);
    const QRectF box = found[0].box;
    const double margin = PdfCanvas::kMargin * kPointsPerUnit; // the page's origin on the paper
    // Traced for "top left": the margin of 64 units is 18.1 points, and x 100 adds 28.3 points, so
    // the cell starts 46.5 points from the paper's left edge.
    const QRectF cell(margin + left * kPointsPerUnit, margin + y * kPointsPerUnit, width * kPointsPerUnit,
                      height * kPointsPerUnit);
    const auto where = qPrintable(QStringLiteral("word %1,%2 %3,%4 in cell %5,%6 %7,%8")
                                      .arg(box.left())
                                      .arg(box.top())
                                      .arg(box.right())
                                      .arg(box.bottom())
                                      .arg(cell.left())
                                      .arg(cell.top())
                                      .arg(cell.right())
                                      .arg(cell.bottom()));
    // Within half a point left and right: the metrics measured are the ones the text is drawn with.
    QVERIFY2(qAbs(box.left() - cell.left()) < 0.5, where);
    QVERIFY2(qAbs(box.right() - cell.right()) < 0.5, where);
    // The glyphs' line (ascent to descent) lies within the cell.
    QVERIFY2(box.top() >= cell.top() - 0.5 && box.bottom() <= cell.bottom() + 0.5, where);
    // The glyphs fill at least 70% of the cell's height, so the text is not set much smaller than
    // the size that was measured.
    QVERIFY2(box.height() > cell.height() * 0.7, where);
}

void TestPdfCanvas::charactersOutsideWinAnsiAreKept_data()
{
    QTest::addColumn<CanvasFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");    // what pdftotext reads back
    QTest::addColumn<QString>("embedded"); // the TrueType face drawing it

    // The embedded face follows the mapped family: Arial becomes LiberationSans, Times New Roman
    // becomes LiberationSerif and Courier New becomes LiberationMono, each with its bold or italic
    // face.
    QTest::newRow("regular") << fontOf("Arial", 10) << "Łódź Trading €" << "Łódź Trading €" << "LiberationSans";
    QTest::newRow("bold") << fontOf("Arial", 10, true) << "Łódź Trading €" << "Łódź Trading €"
                          << "LiberationSans-Bold";
    QTest::newRow("serif italic") << fontOf("Times New Roman", 12, false, true) << "Ωmega Łódź – “Größe”"
                                  << "Ωmega Łódź – “Größe”" << "LiberationSerif-Italic";
    QTest::newRow("fixed pitch") << fontOf("Courier New", 9) << "Żółć Κύριε Привет" << "Żółć Κύριε Привет"
                                 << "LiberationMono";
    // libharu's UTF-8 takes no character beyond the Basic Multilingual Plane: that one is a "?", not lost unseen.
    QTest::newRow("beyond the plane") << fontOf("Arial", 10) << "Łódź \U0001F600 end" << "Łódź ? end"
                                      << "LiberationSans";
}

void TestPdfCanvas::charactersOutsideWinAnsiAreKept()
{
    QFETCH(CanvasFont, font);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, embedded);
    const QString path = m_dir.filePath(QStringLiteral("unicode.pdf"));
    PdfCanvas c(path);
    // Title and author also hold characters outside WinAnsi, and pdfinfo must read them back
    // unchanged.
    c.setProperties(PdfProperties{QStringLiteral("Invoice Łódź"), QStringLiteral("Łódź Trading €"), {}, {}, {}});
    c.beginDoc(QStringLiteral("Unicode"));
    c.setFont(font);
    c.textOut(100, 100, text);
    c.endDoc();
    QCOMPARE(toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).trimmed(), shown);
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {path});
    QCOMPARE(infoValue(info, QStringLiteral("Title")), QStringLiteral("Invoice Łódź"));
    QCOMPARE(infoValue(info, QStringLiteral("Author")), QStringLiteral("Łódź Trading €"));
    const QString fonts = toolOutput(QStringLiteral("pdffonts"), {path});
    // A subset, embedded: "HPDFAA+LiberationSans-Bold,Bold".
    const QRegularExpression face(
        QStringLiteral("^\\S+\\+%1(,\\S+)?\\s.*\\syes\\s").arg(QRegularExpression::escape(embedded)),
        QRegularExpression::MultilineOption);
    QVERIFY2(face.match(fonts).hasMatch(), qPrintable(fonts));
}

void TestPdfCanvas::trueTypeFacesOnlyOnPagesThatNeedThem()
{
    const QString path = m_dir.filePath(QStringLiteral("mixed.pdf"));
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Mixed"));
    // Every character here, including the euro sign, the en dash and the curly quotes, is in
    // WinAnsi, so page 1 needs no TrueType face.
    c.textOut(100, 100, QStringLiteral("Crème brûlée 5€ – “Größe”"));
    c.newPage();
    c.textOut(100, 100, QStringLiteral("Customer:"));
    // The second run starts where the measured "Customer: " ends, including its trailing space, so
    // the two runs read as separate words.
    c.textOut(100 + c.textWidth(QStringLiteral("Customer: ")), 100, QStringLiteral("Łódź Trading €"));
    c.endDoc();

    // Page 1 holds only what WinAnsi holds: the standard font, nothing embedded.
    const QStringList page1 = toolOutput(QStringLiteral("pdffonts"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                      QStringLiteral("-l"), QStringLiteral("1"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    QCOMPARE(page1.size(), 1);
    // Index 4 of the split row is the embedded flag, because the type "Type 1" takes two columns.
    QVERIFY2(page1[0].startsWith(QLatin1String("Helvetica ")) && page1[0].simplified().split(' ')[4] == "no",
             qPrintable(page1[0]));
    const QStringList page2 = toolOutput(QStringLiteral("pdffonts"), {QStringLiteral("-f"), QStringLiteral("2"),
                                                                      QStringLiteral("-l"), QStringLiteral("2"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    // Page 2 uses two fonts: the standard face for "Customer:" and one LiberationSans subset for
    // the Polish run.
    QCOMPARE(page2.size(), 2);
    QVERIFY2(page2.filter(QLatin1String("LiberationSans")).size() == 1, qPrintable(page2.join('\n')));
    // Both runs stand on one line.
    const QList<qvn::test::PdfWord> words = qvn::test::pdfWords(path);
    // Traced: page 1 gives five words (Crème, brûlée, 5€, the dash and “Größe”) and page 2 four,
    // so "Customer:" is word 5 and "Łódź" word 6.
    QCOMPARE(words.size(), 9);
    QCOMPARE(words[5].text, QStringLiteral("Customer:"));
    QCOMPARE(words[6].text, QStringLiteral("Łódź"));
    // Equal bottoms within half a point show that both runs share one baseline, even though they
    // are set in different fonts.
    QVERIFY2(qAbs(words[5].box.bottom() - words[6].box.bottom()) < 0.5,
             qPrintable(QStringLiteral("%1 and %2").arg(words[5].box.bottom()).arg(words[6].box.bottom())));
    // -f 2 with no -l reads from page 2 to the end, and page 2 is the last page.
    QCOMPARE(toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), path,
                                                      QStringLiteral("-")})
                 .trimmed(),
             QStringLiteral("Customer: Łódź Trading €"));
}

void TestPdfCanvas::picturesAreJpegsStretchedIntoTheirRectangles()
{
    const QString path = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QImage mark(30, 30, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setPixelColor(15, 15, Qt::black);
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Pictures"));
    c.stretchDraw(QRect(100, 100, 254, 127), logo); // an inch by half an inch: 40 pixels to the inch
    // A rectangle of zero width draws nothing, so only three pictures are expected in the listing.
    c.stretchDraw(QRect(100, 400, 0, 127), mark);   // nothing to draw into
    c.newPage();
    c.stretchDraw(QRect(100, 100, 254, 127), logo); // the same picture again
    // Traced: 30 pixels over 127 units, which is half an inch, gives 60 pixels to the inch.
    c.stretchDraw(QRect(600, 100, 127, 127), mark);
    c.endDoc();

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines =
        toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(lines.size(), 3);
    QStringList seen;
    QStringList objects;
    for (const QString &line : lines) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        QVERIFY2(cols.size() >= 14, qPrintable(line));
        QCOMPARE(cols[8], QStringLiteral("jpeg"));
        seen << QStringLiteral("p%1 %2x%3 %4 %5x%6").arg(cols[0], cols[3], cols[4], cols[5], cols[12], cols[13]);
        objects << cols[10];
    }
    QCOMPARE(seen, (QStringList{"p1 40x20 rgb 40x40", "p2 40x20 rgb 40x40", "p2 30x30 gray 60x60"}));
    QCOMPARE(objects[0], objects[1]); // stored once, drawn on both pages
    QVERIFY(objects[2] != objects[0]);
}

void TestPdfCanvas::drawingLandsWhereThePainterPutsIt()
{
    const QString path = m_dir.filePath(QStringLiteral("drawing.pdf"));
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Drawing"));
    c.setBrush(CanvasBrush{Qt::black, BrushStyle::Solid});
    c.fillRect(QRect(100, 100, 50, 50));
    c.setBrushStyle(BrushStyle::Clear);
    c.setPen(CanvasPen{Qt::black, 4, PenStyle::Solid});
    c.rectangle(200, 100, 300, 200);
    c.setBrush(CanvasBrush{Qt::blue, BrushStyle::Solid});
    c.setPen(CanvasPen{Qt::red, 2, PenStyle::Solid});
    c.rectangle(350, 100, 450, 200);
    c.setPenWidth(6);
    c.line(100, 300, 400, 300);
    c.setPen(CanvasPen{Qt::black, 4, PenStyle::Dash});
    c.line(100, 700, 600, 700);
    c.setPen(CanvasPen{Qt::black, 0, PenStyle::Clear});
    c.lineTo(400, 400); // a clear pen draws nothing but moves
    QCOMPARE(c.penPos(), QPoint(400, 400));
    c.setFont(fontOf("Arial", 24));
    c.setBrush(CanvasBrush{Qt::yellow, BrushStyle::Solid});
    c.textOut(100, 450, QStringLiteral("ii"));
    const int cellWidth = c.textWidth(QStringLiteral("ii"));
    const int cellHeight = c.textHeight(QStringLiteral("ii"));
    c.setBrushStyle(BrushStyle::Clear);
    c.textOut(100, 600, QStringLiteral("ii"));
    c.endDoc();

    // At 254 dots to the inch a pixel is a unit of the canvas; the page starts a margin into the paper.
    const QString prefix = m_dir.filePath(QStringLiteral("drawing"));
    // At -r 254 one pixel is one canvas unit, and cropping from kMargin on both axes puts canvas
    // point (x, y) at pixel (x, y) of the 700 by 800 image.
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-x"), QString::number(PdfCanvas::kMargin),
                QStringLiteral("-y"), QString::number(PdfCanvas::kMargin), QStringLiteral("-W"), QStringLiteral("700"),
                QStringLiteral("-H"), QStringLiteral("800"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                path, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 64; };
    const auto white = [&](int x, int y) { return page.pixel(x, y) == qRgb(255, 255, 255); };
    // A tolerance of 40 per channel allows for anti-aliasing and the rendering of colors.
    const auto near = [&](int x, int y, QColor want) {
        const QColor got = page.pixelColor(x, y);
        return qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40 &&
               qAbs(got.blue() - want.blue()) < 40;
    };
    QVERIFY(dark(125, 125));
    // The fill spans units 100 to 149, so both inner corners are dark.
    QVERIFY(dark(101, 101) && dark(148, 148));
    QVERIFY(white(152, 125) && white(125, 152)); // the fill ends at x + width
    QVERIFY(dark(200, 150) && dark(299, 150));   // outline through the first and the last unit inside
    // The top and bottom edges lie on y 100 and 199, inside the corners (200, 100) and (300, 200).
    QVERIFY(dark(250, 100) && dark(250, 199));
    QVERIFY(white(250, 150)); // clear brush: only the outline
    // Four units past the right and bottom edges is white, so the 4-unit pen is not drawn outward
    // past the corners.
    QVERIFY(white(304, 150) && white(250, 204));
    QVERIFY(near(400, 150, Qt::blue)); // solid brush fills inside a red outline
    QVERIFY(near(350, 150, Qt::red));
    // The 6-unit line at y 300 covers both 300 and 302, and at 310 it is gone.
    QVERIFY(near(250, 300, Qt::red) && near(250, 302, Qt::red));
    QVERIFY(white(250, 310));
    QVERIFY(white(400, 350)); // the clear pen's line
    int dashes = 0, gaps = 0; // along the dashed line
    for (int x = 110; x < 590; ++x) {
        dashes += dark(x, 700) ? 1 : 0;
        gaps += white(x, 700) ? 1 : 0;
    }
    // Along 480 pixels, more than half dark and more than 40 white shows dashes with real gaps
    // between them.
    QVERIFY2(dashes > 240 && gaps > 40, qPrintable(QStringLiteral("%1 dark, %2 white").arg(dashes).arg(gaps)));
    QVERIFY(near(101, 451, Qt::yellow));
    // The yellow cell reaches 2 units short of the measured width and height, so the background
    // matches the metrics.
    QVERIFY(near(100 + cellWidth - 2, 450 + cellHeight - 2, Qt::yellow));
    // Just past the measured width the page is white, so the cell is no wider than the text.
    QVERIFY(white(100 + cellWidth + 2, 460));
    QVERIFY(white(101, 601)); // no cell without a solid brush
}

void TestPdfCanvas::replacesAnOldFileWhole()
{
    const QString folder = m_dir.filePath(QStringLiteral("replace"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Invoice-A1001.pdf");
    // The old file is written by the same atomic helper, so it is a complete file when the test
    // starts.
    QVERIFY(qvn::writeFileAtomically(path, "old contents"));
    QStringList seenMidWrite;
    // The hook runs just before the rename and takes a snapshot of the folder; returning true lets
    // the rename go ahead.
    qvn::testing::setBeforeRenameHook([&](const QString &, const QString &) {
        seenMidWrite = folderEntries(folder);
        return true;
    });
    PdfCanvas c(path);
    c.beginDoc(QStringLiteral("Invoice"));
    c.textOut(100, 100, QStringLiteral("New"));
    QCOMPARE(readAll(path), QByteArray("old contents")); // drawn, not yet written
    c.endDoc();
    // Clearing the hook keeps it from running during later writes.
    qvn::testing::setBeforeRenameHook({});
    QCOMPARE(seenMidWrite.size(), 2); // the old file and the whole new one beside it
    QVERIFY(readAll(path).startsWith("%PDF-"));
    QVERIFY(readAll(path).trimmed().endsWith("%%EOF"));
    // After the rename only the target is left, with no temporary file beside it.
    QCOMPARE(folderEntries(folder), QStringList{"Invoice-A1001.pdf"});

    // An aborted document leaves the file as it was and nothing beside it.
    c.beginDoc(QStringLiteral("Invoice"));
    c.textOut(100, 100, QStringLiteral("Dropped"));
    c.abortDoc();
    QCOMPARE(c.pageNumber(), 0);
    QVERIFY(c.writtenFile().isEmpty());
    QCOMPARE(folderEntries(folder), QStringList{"Invoice-A1001.pdf"});
    // The file still holds the text of the first document, "New", because the aborted one never
    // replaced it.
    QVERIFY(toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QLatin1String("New")));
}

void TestPdfCanvas::failingTargetLeavesNoFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("oldFile");

    // The first three rows fail before any old file could exist at the target; only "protected"
    // and "rename" start with one.
    QTest::newRow("folder missing") << "missing" << false;
    QTest::newRow("folder is a file") << "file" << false;
    QTest::newRow("target is a folder") << "folder" << false;
    QTest::newRow("write-protected folder") << "protected" << true;
    QTest::newRow("rename refused") << "rename" << true;
}

void TestPdfCanvas::failingTargetLeavesNoFile()
{
    QFETCH(QString, failure);
    QFETCH(bool, oldFile);
    // Root ignores the folder's permissions, so the "protected" row could not fail when run as
    // root.
    if (failure == QLatin1String("protected") && ::geteuid() == 0)
        QSKIP("permissions do not hold root back");
    QTemporaryDir dir;
    const QString base = dir.path();
    QString path = base + QStringLiteral("/out/Invoice-1.pdf");
    QVERIFY(QDir().mkpath(base + QStringLiteral("/out")));
    if (failure == QLatin1String("missing"))
        path = base + QStringLiteral("/none/Invoice-1.pdf");
    else if (failure == QLatin1String("file"))
        path = base + QStringLiteral("/out/plain.txt/Invoice-1.pdf");
    else if (failure == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    if (failure == QLatin1String("file"))
        QVERIFY(qvn::writeFileAtomically(base + QStringLiteral("/out/plain.txt"), "text"));
    if (oldFile)
        QVERIFY(qvn::writeFileAtomically(path, "old contents"));
    // The snapshot is taken before the permissions change, because afterwards the folder could not
    // be compared fairly.
    const QStringList before = folderEntries(base + QStringLiteral("/out"));
    if (failure == QLatin1String("protected"))
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/out"), QFile::ReadOwner | QFile::ExeOwner));
    if (failure == QLatin1String("rename"))
        qvn::testing::setBeforeRenameHook([](const QString &, const QString &) { return false; });

    PdfCanvas c(path);
    bool raised = false;
    try {
        c.beginDoc(QStringLiteral("Invoice"));
        c.textOut(100, 100, QStringLiteral("Never seen"));
        c.endDoc();
    } catch (const CanvasError &e) {
        raised = true;
        // The error message names the target file, and abortDoc then clears the failed document.
        QVERIFY(QString::fromStdString(e.what()).contains(QLatin1String("Invoice-1.pdf")));
        c.abortDoc();
    }
    // The hook and the permissions are restored before any check, because a failing QVERIFY
    // returns at once and would leave the folder locked for QTemporaryDir's cleanup.
    qvn::testing::setBeforeRenameHook({});
    QFile::setPermissions(base + QStringLiteral("/out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(raised);
    QCOMPARE(c.pageNumber(), 0);
    QVERIFY(c.writtenFile().isEmpty());
    // The folder looks exactly as it did before: no new target and no leftover temporary file.
    QCOMPARE(folderEntries(base + QStringLiteral("/out")), before);
    if (oldFile)
        QCOMPARE(readAll(path), QByteArray("old contents"));
}

void TestPdfCanvas::libharuErrorsRaiseAndTheNextDocumentWorks()
{
    const QString path = m_dir.filePath(QStringLiteral("errors.pdf"));
    PdfCanvas c(path);
    // Without a begun document, drawing, newPage and endDoc all raise CanvasError.
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.textOut(0, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.newPage());
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.endDoc());
    // A canvas with no file name cannot begin a document.
    QVERIFY_THROWS_EXCEPTION(CanvasError, PdfCanvas().beginDoc(QStringLiteral("no file name")));

    c.beginDoc(QStringLiteral("Errors"));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.beginDoc(QStringLiteral("again")));
    c.setFontSize(1000); // beyond the largest size a PDF font takes
    try {
        c.textOut(100, 100, QStringLiteral("Too big"));
        QFAIL("no error raised");
    } catch (const CanvasError &e) {
        // The libharu error is passed up with its code in the message.
        QVERIFY2(QString::fromStdString(e.what()).contains(QLatin1String("libharu error 0x")), e.what());
    }
    c.abortDoc();
    // Aborting after the error writes no file.
    QVERIFY(!QFile::exists(path));

    // With the size back at 10, a new document on the same canvas is written normally after the
    // error.
    c.setFontSize(10);
    c.beginDoc(QStringLiteral("Errors"));
    c.textOut(100, 100, QStringLiteral("Fine again"));
    c.endDoc();
    QCOMPARE(toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).trimmed(),
             QStringLiteral("Fine again"));
}

QTEST_MAIN(TestPdfCanvas)
#include "tst_pdfcanvas.moc"

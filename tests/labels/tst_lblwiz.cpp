// The label wizard driven through its named controls: the changed-queue flag after each action and after a failed
// print job, the record list and address export through the file dialogs, a start label past the sheet refused,
// labels printed to a PDF file, a full Letter sheet on a printer that writes to a file, the status naming the file
// each print went to, the layout saved and restored at the next start, a missing last layout, and the topics the
// help commands open.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include "labels/LabelLayout.h"
#include "labels/windows/lblwiz.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/SharedPrinter.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Appends one Customer row whose second address line is always "Springfield IL 62701". The export
// text and the PDF word counts below look for that line.
void addCustomer(qvn::db::Database &db, const QString &no, const QString &name, const QString &add1)
{
    qvn::db::Table t(&db, "Customer");
    t.open();
    t.append();
    t.fieldByName("CustNo").setAsString(no);
    t.fieldByName("CustName").setAsString(name);
    t.fieldByName("CustAdd1").setAsString(add1);
    t.fieldByName("CustAdd2").setAsString("Springfield IL 62701");
    t.post();
}

// Queues a handler for the next modal QFileDialog. It selects the given path and returns mrOk, so
// the click method goes on as if that file had been chosen. Each call covers one dialog, so a save
// followed by a load needs two calls.
void chooseFile(DialogScript &script, const QString &path)
{
    script.onModal<QFileDialog>([path](QFileDialog *d) {
        d->selectFile(path);
        return int(qvn::ui::mrOk);
    });
}

// Fills the wizard's layout fields with a sheet of 3 across by 10 down, which is 30 labels.
// Judging from the "0.40 in. high" message for a height of 120, the fields are in three-hundredths
// of an inch. A top margin of 150 plus 10 rows of 300 therefore reaches 3150, which is 10.5 in.
void setLayout(Tlblwiz &w, const QString &top, const QString &start)
{
    w.TMargin->setText(top);
    w.LMargin->setText("56");
    w.ColAcross->setText("3");
    w.RowsDown->setText("10");
    w.LWdth->setText("825");
    w.LHght->setText("300");
    w.LblStart->setText(start);
}

} // namespace

// Each slot runs against a new company, a new label queue and a new wizard, all made by init and
// torn down by cleanup.
class TestLblwiz : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void flagAfterEachAction();
    void printToPdfAndFailedJob();
    void startPastTheSheetRefused();
    void fullSheetOnPrinterToFile();
    void lowLabelsNameTheirBarCodes();
    void calibrationRulerNamesItsFile();
    void layoutSavedAndRestored();
    void missingLastLayout();
    void helpOpensItsTopic();

private:
    // The fixture's database and folder; every list, export and PDF file the tests write goes into
    // its dir.
    std::unique_ptr<ManagerTestCompany> m_company;
    // Built last in init, after the globals are reset and the customers are added.
    std::unique_ptr<Tlblwiz> m_wiz;
};

// Resets the globals LabelList, LabelLayout and LabelQueueChanged, so no queue, layout or changed
// flag carries over from an earlier test. C1 and C2 are added before the wizard is built, so that
// LoadAllRecsClick later finds exactly two records.
void TestLblwiz::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    LabelList = new TLabelQueue;
    LabelLayout = {};
    LabelQueueChanged = false;
    addCustomer(m_company->db(), "C1", "Acme Supply", "1 Main Street");
    addCustomer(m_company->db(), "C2", "Best, Inc.", "2 Elm Road");
    m_wiz = std::make_unique<Tlblwiz>();
}

// Destroys the wizard first, before the shared printer and the LabelList it works on are deleted;
// the company and its database go last.
void TestLblwiz::cleanup()
{
    m_wiz.reset();
    DestroySharedPrinter();
    delete LabelList;
    LabelList = nullptr;
    m_company.reset();
}

// LabelQueueChanged is set by loading records or deleting a row. It is cleared by saving,
// exporting or clearing the queue.
void TestLblwiz::flagAfterEachAction()
{
    DialogScript script;
    script.autoOk();
    m_wiz->LoadAllRecsClick();
    QCOMPARE(LabelList->count(), 2);
    QVERIFY(LabelQueueChanged);
    const QString list = m_company->dir->filePath("q.LST");
    chooseFile(script, list);
    m_wiz->SavetoFileClick();
    QVERIFY(!LabelQueueChanged);
    QCOMPARE(m_wiz->status(), "Records saved to file: " + list + ".");
    chooseFile(script, list);
    m_wiz->LoadFrmFileClick();
    // Loading the saved list adds its two rows to the two already queued rather than replacing
    // them, so the count goes from 2 to 4.
    QCOMPARE(LabelList->count(), 4);
    QVERIFY(LabelQueueChanged);

    const QString txt = m_company->dir->filePath("a.TXT");
    script.answer(qvn::ui::mrOk);
    chooseFile(script, txt);
    m_wiz->ExportTextClick();
    QVERIFY(!LabelQueueChanged);
    QFile f(txt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only "Best, Inc." is quoted, because it holds a comma. Each line ends in CRLF, and all four
    // queued rows are written in queue order, duplicates included.
    QCOMPARE(f.readAll(), QByteArray("Acme Supply,1 Main Street,Springfield IL 62701\r\n\"Best, Inc.\",2 Elm Road,"
                                     "Springfield IL 62701\r\nAcme Supply,1 Main Street,Springfield IL 62701\r\n"
                                     "\"Best, Inc.\",2 Elm Road,Springfield IL 62701\r\n"));

    m_wiz->LabelListView->selectRow(0);
    m_wiz->Delete1Click();
    QVERIFY(LabelQueueChanged);
    script.answer(qvn::ui::mrOk);
    // Clears the whole queue after the OK answer queued above; an empty queue leaves the flag
    // cleared.
    m_wiz->SpeedButton3Click();
    QCOMPARE(LabelList->count(), 0);
    QVERIFY(!LabelQueueChanged);
    // With no row selected, no row is deleted and a message captioned "Delete Record" is shown.
    m_wiz->Delete1Click(); // nothing selected
    QCOMPARE(script.messages().last().caption, QStringLiteral("Delete Record"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestLblwiz::printToPdfAndFailedJob()
{
    DialogScript script;
    script.autoOk();
    m_wiz->LoadAllRecsClick();
    setLayout(*m_wiz, "150", "1");
    // No printer: the job fails and the queue still holds unprinted labels.
    script.answer(qvn::ui::mrNo); // the layout changed: not saved
    // Clicks the button itself, which runs its connected slot; the later tests call PrnButnClick
    // directly.
    m_wiz->PrnButn->click();
    QCOMPARE(script.messageTexts().last(), QStringLiteral("No printer is set up."));
    // The failed job printed nothing, so the queue still counts as changed.
    QVERIFY(LabelQueueChanged);

    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("labels.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    SharedPrinter()->setPageSize(QPageSize(QPageSize::Letter));
    SharedPrinter()->setResolution(300);
    // Full-page mode places the labels against the paper's own edge.
    SharedPrinter()->setFullPage(true);
    script.answer(qvn::ui::mrNo);
    m_wiz->PrnButnClick();
    // A completed print clears the changed flag.
    QVERIFY(!LabelQueueChanged);
    QCOMPARE(m_wiz->status(), QStringLiteral("Complete. 2 label(s) sent to the file \"%1\".").arg(pdf));
    // The status check above has already run; only the look at the PDF's words needs pdftotext.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    // A sheet with no word on it is what this test is here to catch.
    const QList<PdfWord> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    QStringList texts;
    for (const PdfWord &w : words) {
        texts << w.text;
        // 612 by 792 points is a Letter page (8.5 by 11 in at 72 points an inch), so every word
        // must lie on the paper.
        QVERIFY(w.box.left() >= 0 && w.box.top() >= 0 && w.box.right() <= 612 && w.box.bottom() <= 792);
    }
    QVERIFY(texts.contains("Acme") && texts.contains("Elm"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestLblwiz::startPastTheSheetRefused()
{
    DialogScript script;
    script.autoOk();
    m_wiz->LoadAllRecsClick();
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(m_company->dir->filePath("none.pdf"));
    SharedPrinter()->setResolution(300);
    // Start label 31 is one past the 30 labels of a 3 by 10 sheet.
    setLayout(*m_wiz, "150", "31");
    script.answer(qvn::ui::mrNo);
    m_wiz->PrnButnClick();
    QVERIFY(script.messageTexts().last().startsWith("The start label 31 is past the last label of the sheet"));
    QVERIFY(LabelQueueChanged);
    // The refused job creates no PDF, and the queue stays changed.
    QVERIFY(!QFile::exists(m_company->dir->filePath("none.pdf")));
    // A field holding only a space is reported as empty in the same way as a field with no text.
    m_wiz->TMargin->setText(" ");
    m_wiz->PrnButnClick();
    QCOMPARE(script.messageTexts().last(), QString::fromLatin1(kEmptyLayoutField));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

// A full 3x10 Letter sheet reaches 10.5 in down the printable area: on a printer that writes to a file it is placed
// from the set-up's own margins, which the quarter inch of documents and reports does not take from it.
void TestLblwiz::fullSheetOnPrinterToFile()
{
    DialogScript script;
    script.autoOk();
    // Adds C3 to C30, making 30 customers, which is exactly one 3 by 10 sheet.
    for (int i = 3; i <= 30; ++i)
        addCustomer(m_company->db(), QStringLiteral("C%1").arg(i), QStringLiteral("Shop %1").arg(i), "3 Oak Lane");
    m_wiz->LoadAllRecsClick();
    QCOMPARE(LabelList->count(), 30);
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("sheet.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    SharedPrinter()->setPageSize(QPageSize(QPageSize::Letter));
    SharedPrinter()->setResolution(300);
    // Full-page mode is not set here, so the printer's own margins are read before printing and
    // must be the same afterwards.
    const QMarginsF own = SharedPrinter()->pageLayout().margins(QPageLayout::Point);
    setLayout(*m_wiz, "150", "1");
    m_wiz->LMargin->setText("15");
    // A left margin of 15 plus 3 labels of 800 is 2415, or 8.05 in, which is within the 8.5 in
    // width.
    m_wiz->LWdth->setText("800");
    script.answer(qvn::ui::mrNo); // the layout changed: not saved
    m_wiz->PrnButnClick();
    QCOMPARE(m_wiz->status(), QStringLiteral("Complete. 30 label(s) sent to the file \"%1\".").arg(pdf));
    QCOMPARE(SharedPrinter()->pageLayout().margins(QPageLayout::Point), own);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    QStringList texts;
    for (const PdfWord &w : pdfWords(pdf)) {
        QVERIFY2(w.box.left() >= 0 && w.box.top() >= 0 && w.box.right() <= 612 && w.box.bottom() <= 792,
                 qPrintable(w.text));
        texts << w.text;
    }
    // Each label carries "62701" once, so 30 occurrences mean that no label of the sheet was lost
    // or cut.
    QVERIFY2(texts.count(QStringLiteral("62701")) == 30, qPrintable(texts.join(QLatin1Char(' '))));
}

// Product labels 0.4 in. high on a Letter sheet down to the paper's foot: the bars would cover the next row's lines
// and be cut under the last row, so every label prints its lines without them and the message names the code.
void TestLblwiz::lowLabelsNameTheirBarCodes()
{
    DialogScript script;
    script.autoOk();
    // Turns on a global that is set back to "N" right after printing, so later tests see it off.
    BarCodesOnLabels = "Y";
    addProduct(m_company->db(), "PROD5", "Blue widget", {{"ProdSell", "2.00"}});
    // The last field "P" marks the row as a product label.
    LabelList->append({"PROD5", "Blue widget", "", "", "P"});
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("low.pdf");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    SharedPrinter()->setPageSize(QPageSize(QPageSize::Letter));
    SharedPrinter()->setResolution(300);
    SharedPrinter()->setFullPage(true);
    setLayout(*m_wiz, "180", "1");
    m_wiz->RowsDown->setText("26");
    m_wiz->LHght->setText("120");
    // A top of 180 plus 26 rows of 120 is 3300, or 11 in, down to the foot of the page. 78 copies
    // are 3 across by 26 down, one full sheet.
    m_wiz->LabelCopies->setText("78");
    script.answer(qvn::ui::mrNo); // the layout changed: not saved
    m_wiz->PrnButnClick();
    BarCodesOnLabels = "N";
    QCOMPARE(m_wiz->status(), QStringLiteral("Complete. 78 label(s) sent to the file \"%1\".").arg(pdf));
    const QString named = script.messageTexts().last();
    QVERIFY2(named.startsWith("These product labels were printed without their bar code:\nPROD5: its lines and bar "
                              "code need ") &&
                 named.endsWith(" in. down, and the label is 0.40 in. high"),
             qPrintable(named));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    int labels = 0;
    for (const PdfWord &w : pdfWords(pdf))
        labels += w.text == QLatin1String("PROD5");
    // All 78 labels still show their product code, even though they print without their bars.
    QCOMPARE(labels, 78);
}

// The ruler printed to a file there already, kept at the question: the status names the file beside it.
void TestLblwiz::calibrationRulerNamesItsFile()
{
    CreateSharedPrinter(nullptr);
    const QString pdf = m_company->dir->filePath("ruler.pdf");
    // Puts a file at the printer's output path before printing, so the ruler has to be written
    // beside it.
    writeAll(pdf, "old contents");
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    DialogScript script;
    script.answer(qvn::ui::mrOk);
    // The two questions the ruler command asks are answered OK and then No, in that order.
    script.answer(qvn::ui::mrNo);
    m_wiz->CalibrationRuler1Click();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(
        m_wiz->status(),
        QStringLiteral("Calibration ruler sent to the file \"%1\".").arg(m_company->dir->filePath("ruler (2).pdf")));
    // The status names "ruler (2).pdf", and that file holds the ruler.
    QVERIFY(QFileInfo(m_company->dir->filePath("ruler (2).pdf")).size() > 0);
}

void TestLblwiz::layoutSavedAndRestored()
{
    DialogScript script;
    setLayout(*m_wiz, "150", "1");
    m_wiz->Edit1->setText("Avery 5160");
    QTemporaryDir elsewhere;
    // SaveAs1Click appends ".LBL" to the chosen name, as the check below shows.
    const QString path = elsewhere.filePath("sheet"); // the extension is added
    chooseFile(script, path);
    m_wiz->SaveAs1Click();
    QVERIFY(QFile::exists(path + ".LBL"));
    QVERIFY(QFile::exists(m_company->dir->filePath("Lastlbl.DAT")));
    // Lastlbl.DAT is written to the company folder, not to the folder the layout was saved in.
    QVERIFY(!QFile::exists(elsewhere.filePath("Lastlbl.DAT")));
    // Clearing the global layout means the new wizard can only show the saved values by reading
    // them back from disk.
    LabelLayout = {};
    Tlblwiz next;
    QCOMPARE(next.Edit1->text(), QStringLiteral("Avery 5160"));
    QCOMPARE(next.LWdth->text(), QStringLiteral("825"));
    QCOMPARE(next.status(), QStringLiteral("Ready. Add and remove records as needed or select print button."));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestLblwiz::missingLastLayout()
{
    // Records a last layout path whose file does not exist.
    WriteLastLabel(StartFolder, m_company->dir->filePath("gone.LBL"));
    Tlblwiz next;
    // With no layout loaded, printing is disabled and the status asks for a layout file; the
    // company folder also holds no Lastlbl.DAT.
    QVERIFY(!next.PrnButn->isEnabled());
    QCOMPARE(next.status(), QStringLiteral("Open a label layout file (Label Menu)..."));
    QVERIFY(!QFile::exists(m_company->dir->filePath("Lastlbl.DAT")));
}

void TestLblwiz::helpOpensItsTopic()
{
    DialogScript script;
    script.autoOk();
    // Help is not installed in the test run, so each command shows the not-installed text for its
    // topic. The wizard's button and the Overview action both name "Label Wizard", and the
    // filter's button names "Label Filter - Label Wizard", in the order they are clicked.
    m_wiz->findChild<QToolButton *>(QStringLiteral("HelpBtn"))->click();
    m_wiz->findChild<QAction *>(QStringLiteral("Overview1"))->trigger();
    m_wiz->findChild<QToolButton *>(QStringLiteral("FilterHelpBtn"))->click();
    QCOMPARE(m_wiz->findChild<QAction *>(QStringLiteral("Overview1"))->text(), QStringLiteral("&Overview"));
    QCOMPARE(m_wiz->findChild<QToolButton *>(QStringLiteral("HelpBtn"))->toolTip(), QStringLiteral("Help"));
    const QString wizard = qvn::sys::HelpNotInstalledText(QStringLiteral("Label Wizard"));
    QCOMPARE(script.messageTexts(),
             (QStringList{wizard, wizard, qvn::sys::HelpNotInstalledText(QStringLiteral("Label Filter - Label Wizard"))}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

QTEST_MAIN(TestLblwiz)
#include "tst_lblwiz.moc"

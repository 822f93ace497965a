// The form letter wizard driven through its named controls: the merge run over the label queue through the
// recording canvas (letters, progress, rows skipped, unsaved and untitled letters, the refusals, a failing job),
// the save questions and the overwrite question, a letter saved and opened again, the tool bar following the
// selection, the ruler's marks, and the keyword list inserting nothing.

#include "support/CustomerRows.h"
#include "support/ManagerFixture.h"
#include "support/PrintedPages.h"
#include "support/Tools.h"

#include "labels/LetterRuler.h"
#include "labels/windows/LetterRulerBar.h"
#include "labels/windows/LetterWiz.h"
#include "platform/files/Rtf.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/LabelQueue.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QtTest>

using namespace qvn::test;
using qvn::print::RecordingCanvas;
using qvn::ui::DialogScript;

namespace {

// Queues a handler on the script so the next modal file dialog selects this path and closes with
// OK; Save As, Save on an untitled letter and Open each consume one such handler.
void chooseFile(DialogScript &script, const QString &path)
{
    script.onModal<QFileDialog>([path](QFileDialog *d) {
        d->selectFile(path);
        return int(qvn::ui::mrOk);
    });
}

// The next print dialog closes with the given result without being shown; refusals passes mrCancel
// here to stand for the user cancelling printing.
void printDialog(DialogScript &script, int result = qvn::ui::mrOk)
{
    script.onModal<QPrintDialog>([result](QPrintDialog *) { return result; });
}

// The row carries only the number and the source "C", with every other column empty, so any
// customer name in a merged letter has to come from the Customer records added in init.
LabelRow customerRow(const char *no)
{
    return LabelRow{QString::fromLatin1(no), QString(), QString(), QString(), QStringLiteral("C")};
}

} // namespace

// Each slot runs between init and cleanup on a fresh company, a fresh label queue and a new
// window, with printing redirected into recording canvases unless a test restores the window's own
// job.
class TestLetterWiz : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mergeRun();
    void mergeRunToOneFile();
    void rowsSkipped();
    void untitledLetterMerged();
    void refusals_data();
    void refusals();
    void failingJobRestoresTheWindow();
    void saveQuestion_data();
    void saveQuestion();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void savedLetterOpensTheSame();
    void plainTextOpens();
    void toolBarFollowsTheSelection_data();
    void toolBarFollowsTheSelection();
    void formattingCommands();
    void rulerMarks();
    void keywordListInsertsNothing();

private:
    // Types at the end of the letter and checks that the document is now marked modified, which
    // the save questions in later steps depend on.
    void typeLetter(const QString &text);
    // One recording canvas per print job started through the replaced job; they are owned here and
    // deleted in cleanup.
    QList<RecordingCanvas *> m_jobs;
    // Saved before init replaces it, so mergeRunToOneFile can put the real printing back.
    LetterPrintJob m_programJob; // the window's own job, on the shared printer
    std::unique_ptr<ManagerTestCompany> m_company;
    std::unique_ptr<TLetterWiz> m_wiz;
    QTemporaryDir m_dir;
    // The 1-based number of the job that throws instead of printing; 0 means no job fails.
    int m_failAt = 0;
};

void TestLetterWiz::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    // These globals are set before the window is built, as is the label queue below.
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    CurrencySymbol = QStringLiteral("$");
    // A new queue for each test; cleanup deletes it and clears LabelQueueChanged so no rows or
    // flag carry over.
    LabelList = new TLabelQueue;
    addCustomer(m_company->db(), QStringLiteral("C1"), QStringLiteral("Ann Able"));
    addCustomer(m_company->db(), QStringLiteral("C2"), QStringLiteral("Bob Baker"));
    addCustomer(m_company->db(), QStringLiteral("C3"), QStringLiteral("Cy Cole"));
    // The shared printer exists before the window is built and is destroyed only after the window
    // is gone.
    CreateSharedPrinter(nullptr);
    m_wiz = std::make_unique<TLetterWiz>();
    m_failAt = 0;
    m_programJob = m_wiz->printJob;
    // With m_failAt at 2, the first job records one canvas and the second throws before a canvas
    // is added, so exactly one canvas is left afterwards.
    m_wiz->printJob = [this](const std::function<void(qvn::print::Canvas &)> &draw) {
        if (m_failAt && int(m_jobs.size()) + 1 == m_failAt)
            throw qvn::print::CanvasError(QStringLiteral("The printer is out of paper."));
        m_jobs << new RecordingCanvas;
        draw(*m_jobs.last());
    };
    // Shown so the visibility checks on the editor, ruler and progress panel reflect real state.
    m_wiz->show();
}

void TestLetterWiz::cleanup()
{
    qDeleteAll(m_jobs);
    m_jobs.clear();
    // Marks the letter unmodified so the window is destroyed with no unsaved edits pending.
    m_wiz->RichEdit1->document()->setModified(false);
    // Teardown runs in the reverse order of init: window, printer, queue, company.
    m_wiz.reset();
    DestroySharedPrinter();
    delete LabelList;
    LabelList = nullptr;
    LabelQueueChanged = false;
    m_company.reset();
}

void TestLetterWiz::typeLetter(const QString &text)
{
    m_wiz->RichEdit1->setFocus();
    m_wiz->RichEdit1->moveCursor(QTextCursor::End);
    m_wiz->RichEdit1->insertPlainText(text);
    // QVERIFY here only returns from this helper, so a failure is reported but the calling test
    // goes on.
    QVERIFY(m_wiz->RichEdit1->document()->isModified());
}

// Three customers, three letters; the letter's unsaved edits are merged and still shown afterwards.
void TestLetterWiz::mergeRun()
{
    const QString path = m_dir.filePath(QStringLiteral("Thanks.rtf"));
    typeLetter(QStringLiteral("Dear TLCSTNAME,"));
    {
        DialogScript script;
        chooseFile(script, path);
        // Save As names the letter; the typing that follows makes it modified again, so printing
        // asks to save changes to this path.
        QVERIFY(m_wiz->FileSaveAs());
        QVN_VERIFY_DIALOG_SCRIPT(script);
    }
    typeLetter(QStringLiteral(" thank you from TLCMPNAME."));
    for (const char *no : {"C1", "C2", "C3"})
        LabelList->append(customerRow(no));
    // Set so the run can be seen clearing it after letters were printed.
    LabelQueueChanged = true;

    DialogScript script;
    printDialog(script);
    // Answers the save question that FilePrint asks before the print dialog's handler is used.
    script.answer(qvn::ui::mrNo); // keep the edits unsaved
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("Save changes to %1?").arg(path)});
    QCOMPARE(m_jobs.size(), 3);
    // The second job is C2's letter: TLCSTNAME became Bob Baker and TLCMPNAME the test company's
    // name.
    QCOMPARE(m_jobs[1]->texts().join(QString()), QStringLiteral("Dear Bob Baker, thank you from Test Co."));
    // Each job's first recorded operation carries the letter's file name as its text;
    // untitledLetterMerged sees "Untitled" there.
    QCOMPARE(m_jobs[2]->ops().first().text, path);
    // The progress text stays at its last value even though the panel is hidden once the run is
    // over.
    QCOMPARE(m_wiz->Panel1->text(), QStringLiteral("Processing letter 3 of 3..."));
    QVERIFY(!m_wiz->Panel1->isVisible());
    QVERIFY(m_wiz->RichEdit1->isVisible() && m_wiz->Ruler->isVisible());
    // Merging works on copies, so the editor still shows the keywords, not a customer's values.
    QCOMPARE(m_wiz->RichEdit1->toPlainText(), QStringLiteral("Dear TLCSTNAME, thank you from TLCMPNAME."));
    QVERIFY(m_wiz->RichEdit1->document()->isModified());
    QVERIFY(!LabelQueueChanged);
}

// Three letters on the shared printer printing to a file: one file, every customer's letter in it, in order, and the
// file named in the status.
void TestLetterWiz::mergeRunToOneFile()
{
    // The page and order checks read the PDF back through pdftotext, so the test is skipped
    // without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    const QString pdf = m_dir.filePath(QStringLiteral("letters.pdf"));
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(pdf);
    // The real job is put back so the shared printer writes the PDF file instead of recording
    // canvases.
    m_wiz->printJob = m_programJob;
    typeLetter(QStringLiteral("Dear TLCSTNAME,"));
    for (const char *no : {"C1", "C2", "C3"})
        LabelList->append(customerRow(no));
    DialogScript script;
    printDialog(script);
    script.answer(qvn::ui::mrNo);
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // A letter that was never saved is asked about as Untitled.
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("Save changes to Untitled?")});
    QCOMPARE(m_wiz->StatusBar1->currentMessage(), QStringLiteral("3 letter(s) sent to the file \"%1\".").arg(pdf));
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so three non-empty pieces mean three pages, one
    // per customer.
    QCOMPARE(text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), 3);
    const qsizetype ann = text.indexOf(QStringLiteral("Dear Ann Able,"));
    const qsizetype bob = text.indexOf(QStringLiteral("Dear Bob Baker,"));
    const qsizetype cy = text.indexOf(QStringLiteral("Dear Cy Cole,"));
    // The letters appear in queue order: Ann before Bob before Cy.
    QVERIFY2(ann >= 0 && ann < bob && bob < cy, qPrintable(text));
    QVN_VERIFY_PRINTED_PAGES(pdf);
    // The letter on the PDF canvas keeps the same margins.
    const QString drawn = m_dir.filePath(QStringLiteral("letter.pdf"));
    {
        // The braces end the canvas before the drawn file is checked.
        qvn::print::PdfCanvas canvas(drawn);
        DrawLetter(canvas, *m_wiz->RichEdit1->document(), QStringLiteral("Letter"));
    }
    QVN_VERIFY_PRINTED_PAGES(drawn);
}

void TestLetterWiz::rowsSkipped()
{
    typeLetter(QStringLiteral("Hello TLCSTNAME"));
    LabelList->append(customerRow("C0")); // sorts before C1: never C1's letter
    LabelList->append(customerRow("C2"));
    // A vendor row and a product row; neither is a customer, so both are skipped.
    LabelList->append(LabelRow{"C3", "Vendor C3", "", "", "V"});
    LabelList->append(LabelRow{"W1", "Widget", "", "", "P"});
    // C9 has no Customer record, so it is skipped too.
    LabelList->append(customerRow("C9"));
    DialogScript script;
    printDialog(script);
    script.answer(qvn::ui::mrNo);
    // Dismisses the closing summary message, whose text is checked below.
    script.autoOk();
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(m_jobs.size(), 1);
    QCOMPARE(m_jobs[0]->texts().join(QString()), QStringLiteral("Hello Bob Baker"));
    // Progress counts every queued row, printed or skipped: 5 rows, 1 letter, 4 skipped.
    QCOMPARE(m_wiz->Panel1->text(), QStringLiteral("Processing letter 5 of 5..."));
    QVERIFY(script.messageTexts().last().startsWith(QStringLiteral("1 letter(s) printed. 4 row(s)")));
}

void TestLetterWiz::untitledLetterMerged()
{
    // TLCSTNO is replaced by the customer number, giving "To C3".
    typeLetter(QStringLiteral("To TLCSTNO"));
    LabelList->append(customerRow("C3"));
    DialogScript script;
    printDialog(script);
    script.answer(qvn::ui::mrNo);
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("Save changes to Untitled?")});
    QCOMPARE(m_jobs.size(), 1);
    QCOMPARE(m_jobs[0]->texts().join(QString()), QStringLiteral("To C3"));
    QCOMPARE(m_jobs[0]->ops().first().text, QStringLiteral("Untitled"));
}

void TestLetterWiz::refusals_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("rights");
    // A value of -1 means no print dialog handler is queued, because the refusal comes before the
    // print dialog.
    QTest::addColumn<int>("printDialogResult"); // -1: not shown
    QTest::addColumn<QString>("message");
    // "123456789" grants every right, so these rows fail only on the empty queue or the empty
    // letter.
    QTest::newRow("empty queue") << "Hello" << 0 << "123456789" << -1 << kEmptyQueueText;
    QTest::newRow("empty letter") << "" << 1 << "123456789" << -1 << kNoLetterText;
    // "1234" and "12346789" both lack right 5, and letters holding TLCSTBAL or TLCSTA6090 are
    // refused for that.
    QTest::newRow("balance without right 5") << "You owe TLCSTBAL" << 1 << "1234" << -1 << kBalancesRefusalText;
    QTest::newRow("aging without right 5") << "TLCSTA6090" << 1 << "12346789" << -1 << kBalancesRefusalText;
    // No balance keyword is used here, so the missing right 5 does not matter; only the cancelled
    // print dialog stops the run, with no message.
    QTest::newRow("print dialog cancelled") << "Hello" << 1 << "1234" << int(qvn::ui::mrCancel) << "";
}

void TestLetterWiz::refusals()
{
    QFETCH(QString, letter);
    QFETCH(int, rows);
    QFETCH(QString, rights);
    QFETCH(int, printDialogResult);
    QFETCH(QString, message);
    // Set before FilePrint, which checks the rights against the letter's keywords.
    SecurityLevel = rights;
    // An empty letter is left untyped, so the document stays unmodified and no save question is
    // queued.
    if (!letter.isEmpty())
        typeLetter(letter);
    for (int i = 0; i < rows; ++i)
        LabelList->append(customerRow("C1"));
    LabelQueueChanged = true;
    DialogScript script;
    script.autoOk();
    if (printDialogResult >= 0)
        printDialog(script, printDialogResult);
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(m_jobs.isEmpty());
    // The flag stays set in every refusal, because no letter was printed.
    QVERIFY(LabelQueueChanged);
    QVERIFY(m_wiz->RichEdit1->isVisible());
}

void TestLetterWiz::failingJobRestoresTheWindow()
{
    typeLetter(QStringLiteral("Dear TLCSTNAME"));
    for (const char *no : {"C1", "C2", "C3"})
        LabelList->append(customerRow(no));
    LabelQueueChanged = true;
    // The second of three jobs throws CanvasError after the first letter was recorded.
    m_failAt = 2;
    // A status message from an earlier run, checked below to be cleared by the failed run.
    m_wiz->StatusBar1->showMessage(QStringLiteral("3 letter(s) sent to an earlier file."));
    DialogScript script;
    printDialog(script);
    script.answer(qvn::ui::mrNo);
    script.autoOk();
    m_wiz->FilePrint();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(m_jobs.size(), 1);
    // The error's own text is shown to the user as the last message.
    QCOMPARE(script.messageTexts().last(), QStringLiteral("The printer is out of paper."));
    QCOMPARE(m_wiz->StatusBar1->currentMessage(), QString());
    // A failed run leaves the queue flag set and brings back the editor and ruler with the letter
    // unchanged.
    QVERIFY(LabelQueueChanged);
    QVERIFY(m_wiz->RichEdit1->isVisible() && m_wiz->Ruler->isVisible());
    QVERIFY(!m_wiz->Panel1->isVisible());
    QCOMPARE(m_wiz->RichEdit1->toPlainText(), QStringLiteral("Dear TLCSTNAME"));
}

void TestLetterWiz::saveQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    // True when New went ahead and emptied the editor.
    QTest::addColumn<bool>("cleared"); // New went on
    QTest::newRow("yes") << int(qvn::ui::mrYes) << true << true;
    QTest::newRow("no") << int(qvn::ui::mrNo) << false << true;
    QTest::newRow("cancel") << int(qvn::ui::mrCancel) << false << false;
}

// New asks as Open and closing do: Yes saves (an untitled letter through Save As), No goes on, Cancel stops.
void TestLetterWiz::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, cleared);
    const QString path = m_dir.filePath(QStringLiteral("Kept.rtf"));
    // Removed so that the file's existence shows whether this row saved.
    QFile::remove(path);
    typeLetter(QStringLiteral("Draft"));
    DialogScript script;
    script.answer(answer);
    if (answer == qvn::ui::mrYes)
        chooseFile(script, path);
    m_wiz->FileNew();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts().value(0), QStringLiteral("Save changes to Untitled?"));
    QCOMPARE(QFile::exists(path), saved);
    QCOMPARE(m_wiz->RichEdit1->toPlainText().isEmpty(), cleared);
    // After Yes the letter is saved and New then starts an untitled letter; after Cancel it was
    // never named, so both rows end as Untitled.
    QCOMPARE(m_wiz->fileName(), QStringLiteral("Untitled"));
    // Cancel leaves the draft and its modified flag untouched.
    QCOMPARE(m_wiz->RichEdit1->document()->isModified(), !cleared);

    // Closing asks the same; Cancel keeps the window open.
    if (!cleared) {
        DialogScript closing;
        closing.answer(qvn::ui::mrCancel);
        m_wiz->FileExit();
        QVERIFY(m_wiz->isVisible());
        QCOMPARE(closing.messageTexts(), QStringList{QStringLiteral("Save changes to Untitled?")});
    }
}

void TestLetterWiz::overwriteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes") << int(qvn::ui::mrYes) << true;
    QTest::newRow("no") << int(qvn::ui::mrNo) << false;
    QTest::newRow("cancel") << int(qvn::ui::mrCancel) << false;
}

void TestLetterWiz::overwriteQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    const QString path = m_dir.filePath(QStringLiteral("Old.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A file already at the chosen path makes Save As ask before overwriting it.
    f.write("old");
    f.close();
    typeLetter(QStringLiteral("New letter"));
    DialogScript script;
    chooseFile(script, path);
    script.answer(answer);
    QCOMPARE(m_wiz->FileSaveAs(), written);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("OK to overwrite %1").arg(path)});
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only Yes replaces "old" with RTF; after No or Cancel the file still starts with "old".
    QCOMPARE(f.readAll().startsWith("{\\rtf1"), written);
    QCOMPARE(m_wiz->fileName(), written ? path : QStringLiteral("Untitled"));
    // The title shows only the file name part, and changes only when the save was written.
    QCOMPARE(m_wiz->windowTitle(), QStringLiteral("Form Letter Wizard - %1").arg(written ? "Old.rtf" : "Untitled"));
}

void TestLetterWiz::savedLetterOpensTheSame()
{
    QTextEdit *e = m_wiz->RichEdit1;
    typeLetter(QStringLiteral("TLCMPNAME\nDear TLCSTNAME\none\ntwo"));
    QTextCursor c(e->document()->findBlockByNumber(0));
    e->setTextCursor(c);
    // Block 0 is centred, its whole block is made bold, and blocks 2 and 3 get bullets, giving
    // alignment, character and list formatting to round-trip.
    m_wiz->CenterAlign->click();
    c.select(QTextCursor::BlockUnderCursor);
    e->setTextCursor(c);
    m_wiz->BoldButton->click();
    e->setTextCursor(QTextCursor(e->document()->findBlockByNumber(2)));
    m_wiz->BulletsButton->click();
    e->setTextCursor(QTextCursor(e->document()->findBlockByNumber(3)));
    m_wiz->BulletsButton->click();
    // Captures the paragraphs with black as the default colour, to be compared after reopening.
    const auto before = qvn::RtfParagraphsFromDocument(*e->document(), Qt::black);

    // The save is given a name with no extension, and the letter is then opened back as that name
    // plus ".RTF".
    const QString path = m_dir.filePath(QStringLiteral("Letter"));
    DialogScript script;
    chooseFile(script, path);
    // Save on an untitled letter goes through the file dialog queued above.
    QVERIFY(m_wiz->FileSave());
    script.answer(qvn::ui::mrNo); // not asked: nothing changed since the save
    m_wiz->FileNew();
    QCOMPARE(script.messageTexts(), QStringList());
    // The same script is reused: a second file dialog handler for Open.
    chooseFile(script, path + QStringLiteral(".RTF"));
    m_wiz->FileOpen();
    QCOMPARE(m_wiz->fileName(), path + QStringLiteral(".RTF"));
    QVERIFY(!e->document()->isModified());
    QCOMPARE(qvn::RtfParagraphsFromDocument(*e->document(), Qt::black), before);
    QVERIFY(e->document()->findBlockByNumber(3).textList());
    QCOMPARE(e->document()->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
}

void TestLetterWiz::plainTextOpens()
{
    const QString path = m_dir.filePath(QStringLiteral("note.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The text has braces but no RTF header and uses CRLF; it opens as plain text with one line
    // break per CRLF.
    f.write("{not rich} TLCSTNAME\r\nline 2");
    f.close();
    DialogScript script;
    chooseFile(script, path);
    m_wiz->FileOpen();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(m_wiz->RichEdit1->toPlainText(), QStringLiteral("{not rich} TLCSTNAME\nline 2"));
}

void TestLetterWiz::toolBarFollowsTheSelection_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("bullet");
    // The name of the one alignment button expected to be down.
    QTest::addColumn<QString>("aligned"); // the button down
    QTest::addColumn<int>("size");
    QTest::newRow("plain left") << 0 << false << false << "LeftAlign" << 10;
    QTest::newRow("bold centred") << 1 << true << false << "CenterAlign" << 16;
    QTest::newRow("bulleted right") << 2 << false << true << "RightAlign" << 10;
}

void TestLetterWiz::toolBarFollowsTheSelection()
{
    QFETCH(int, block);
    QFETCH(bool, bold);
    QFETCH(bool, bullet);
    QFETCH(QString, aligned);
    QFETCH(int, size);
    QTextDocument *doc = m_wiz->RichEdit1->document();
    QTextCursor c(doc);
    c.insertText(QStringLiteral("plain"));
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    QTextCharFormat big;
    big.setFontWeight(QFont::Bold);
    big.setFontPointSize(16);
    c.insertBlock(centre);
    c.insertText(QStringLiteral("bold"), big);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // An empty character format keeps the third block from taking on the bold 16-point format.
    c.insertBlock(right, QTextCharFormat());
    c.insertText(QStringLiteral("item"), QTextCharFormat());
    // Makes the third block, the one holding the cursor, a bulleted list item.
    c.createList(qvn::BulletListFormat());

    QTextCursor at(doc->findBlockByNumber(block));
    // One step right, so the cursor's character format is the block's first character, the
    // character before the cursor.
    at.movePosition(QTextCursor::Right);
    m_wiz->RichEdit1->setTextCursor(at);
    QCOMPARE(m_wiz->BoldButton->isChecked(), bold);
    QCOMPARE(m_wiz->BulletsButton->isChecked(), bullet);
    QCOMPARE(m_wiz->FontSize->value(), size);
    // Exactly one alignment button is down: the one named for the row.
    for (QToolButton *b : {m_wiz->LeftAlign, m_wiz->CenterAlign, m_wiz->RightAlign})
        QCOMPARE(b->isChecked(), b->objectName() == aligned);
}

void TestLetterWiz::formattingCommands()
{
    typeLetter(QStringLiteral("word"));
    QTextEdit *e = m_wiz->RichEdit1;
    e->selectAll();
    m_wiz->ItalicButton->click();
    m_wiz->UnderlineButton->click();
    // Setting the spin box applies the size to the selection.
    m_wiz->FontSize->setValue(18);
    m_wiz->RightAlign->click();
    QTextCursor at(e->document());
    // Position 2 is inside "word", which every command was applied to.
    at.setPosition(2);
    QVERIFY(at.charFormat().fontItalic());
    QVERIFY(at.charFormat().fontUnderline());
    QCOMPARE(at.charFormat().fontPointSize(), 18.0);
    QVERIFY(at.blockFormat().alignment() & Qt::AlignRight);
    QVERIFY(m_wiz->RightAlign->isChecked() && !m_wiz->LeftAlign->isChecked());
    // The bullets button takes the paragraph out of its list again.
    m_wiz->BulletsButton->click();
    QVERIFY(e->textCursor().block().textList());
    m_wiz->BulletsButton->click();
    QVERIFY(!e->textCursor().block().textList());
}

void TestLetterWiz::rulerMarks()
{
    typeLetter(QStringLiteral("Indented paragraph"));
    // The first-line mark dropped at 50 (pressed at its centre 55): 36 points; the others' mark where it stands.
    m_wiz->RulerItemMouseDown(m_wiz->FirstInd, 55);
    m_wiz->RulerItemMouseMove(m_wiz->FirstInd, 55);
    m_wiz->RulerItemMouseUp(m_wiz->FirstInd);
    ParagraphIndents i = IndentsOfBlock(m_wiz->RichEdit1->textCursor().blockFormat());
    QCOMPARE(i.first, 36);
    // In integer arithmetic (2 + 5 - 6) * 3 / 4 is 3 / 4, which is 0, so the expected left indent
    // is -36.
    QCOMPARE(i.left, -36 + (2 + 5 - 6) * 3 / 4);
    QCOMPARE(m_wiz->FirstInd->x(), 50);
    m_wiz->RulerItemMouseDown(m_wiz->LeftInd, 79);
    // No move between press and release, so the mark is dropped where it was pressed.
    m_wiz->RulerItemMouseUp(m_wiz->LeftInd);
    i = IndentsOfBlock(m_wiz->RichEdit1->textCursor().blockFormat());
    QCOMPARE(i, (ParagraphIndents{36, 18, 0}));
    QCOMPARE(m_wiz->LeftInd->x(), 74);
    const int w = m_wiz->Ruler->width();
    // The right mark is pressed 110 + 5 pixels in from the ruler's right edge.
    m_wiz->RulerItemMouseDown(m_wiz->RightInd, w - 110 + 5);
    m_wiz->RulerItemMouseUp(m_wiz->RightInd);
    // The expected right indent is 113 * 3 / 4, which is 84 in integer arithmetic, less 12, that
    // is 72.
    QCOMPARE(IndentsOfBlock(m_wiz->RichEdit1->textCursor().blockFormat()).right, (110 + 5 - 2) * 3 / 4 - 12);
}

void TestLetterWiz::keywordListInsertsNothing()
{
    typeLetter(QStringLiteral("Dear"));
    // The list holds 30 keyword entries, and the first one, a company address line, is shown at
    // the start.
    QCOMPARE(m_wiz->ComboBox1->count(), 30);
    QCOMPARE(m_wiz->ComboBox1->currentText(), QStringLiteral("TLCMPADD1 - Default Company Address Line 1"));
    // Choosing an entry changes only the combo box; the letter keeps its text.
    m_wiz->ComboBox1->setCurrentIndex(5);
    QCOMPARE(m_wiz->RichEdit1->toPlainText(), QStringLiteral("Dear"));
}

QTEST_MAIN(TestLetterWiz)
#include "tst_letterwiz.moc"

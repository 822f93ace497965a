// The shared printer printing to a file: a run of jobs ends as one file holding every job in order, a job outside a
// run is a file of its own, and a file that is there already is replaced only when the user says so (or when the
// set-up dialog was just accepted with it, which asked itself); No prints to a free name beside it, which counts on
// from a name counted already. With no file chosen yet the job asks for one first: Cancel there ends the command with
// nothing printed and nothing said, whether the window's handler or only the program's last guard stands between the
// job and the user, while a job nobody could be asked about is told as failed. The set-up dialog, kept for the whole
// run, watches no folder while it is not shown, and shows the file the next print goes to. The questions settled
// before a posting are not asked again by its jobs, whose file a held run writes only when kept.

#include "support/ProcessState.h"
#include "support/Tools.h"

#include "platform/print/Canvas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using qvn::test::toolOutput;
using qvn::ui::DialogScript;

namespace {

void printName(const QString &name)
{
    PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) {
        canvas.beginDoc(name);
        canvas.textOut(canvas.resolutionX(), canvas.resolutionY(), name);
        canvas.endDoc();
    });
}

QStringList fileWords(const QString &path)
{
    return toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
        .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

} // namespace

class TestSharedPrinter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runIsOneFile();
    void existingFile_data();
    void existingFile();
    void keptTwiceCountsOn();
    void freeNameBeside_data();
    void freeNameBeside();
    void quarterInchMargins();
    void noFileChosenYet_data();
    void noFileChosenYet();
    void setUpDialogWatchesNoFolderUnshown();
    void questionsSettledBeforeTheJobs_data();
    void questionsSettledBeforeTheJobs();
    void heldRunWritesItsFileOnlyWhenKept_data();
    void heldRunWritesItsFileOnlyWhenKept();

private:
    QString file() const { return m_dir.filePath(QStringLiteral("print.pdf")); }
    QTemporaryDir m_dir;
};

void TestSharedPrinter::init()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QVN_SKIP_MISSING_TOOL("pdftotext is not installed");
    for (const QString &name :
         {QStringLiteral("print.pdf"), QStringLiteral("print (2).pdf"), QStringLiteral("print (3).pdf")})
        QFile::remove(m_dir.filePath(name));
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(file());
}

void TestSharedPrinter::cleanup()
{
    DestroySharedPrinter();
}

// Three jobs inside a run (a nested run among them, as a document's slip and copies inside a batch) are one file,
// every name in order; the next job outside a run asks before it replaces that file.
void TestSharedPrinter::runIsOneFile()
{
    DialogScript script;
    const QMarginsF own = SharedPrinter()->pageLayout().margins(QPageLayout::Point);
    {
        SharedPrintRun batch;
        printName(QStringLiteral("Ann"));
        {
            SharedPrintRun document;
            printName(QStringLiteral("Bob"));
        }
        printName(QStringLiteral("Cy"));
    }
    QCOMPARE(fileWords(file()), (QStringList{"Ann", "Bob", "Cy"}));
    QCOMPARE(toolOutput(QStringLiteral("pdfinfo"), {file()}).contains(QRegularExpression("Pages:\\s+3\\n")), true);
    QVERIFY(script.messages().isEmpty());
    QCOMPARE(SharedPrinter()->pageLayout().margins(QPageLayout::Point), own);

    script.answer(qvn::ui::mrYes);
    printName(QStringLiteral("Dee"));
    QCOMPARE(fileWords(file()), QStringList{"Dee"});
    QCOMPARE(script.messages().size(), 1);
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestSharedPrinter::existingFile_data()
{
    QTest::addColumn<bool>("dialogAccepted"); // the set-up dialog accepted with the file before the print
    QTest::addColumn<int>("answer");          // to the question; mrNone where none may come
    QTest::addColumn<QStringList>("kept");    // what the file holds afterwards
    QTest::addColumn<QStringList>("beside");  // what "print (2).pdf" holds; empty for no such file
    const QStringList run{"New", "Too"};
    QTest::newRow("replaced when asked") << false << int(qvn::ui::mrYes) << run << QStringList();
    QTest::newRow("kept, a new file beside it") << false << int(qvn::ui::mrNo) << QStringList{"Old"} << run;
    QTest::newRow("the dialog asked already") << true << int(qvn::ui::mrNone) << run << QStringList();
}

void TestSharedPrinter::existingFile()
{
    QFETCH(bool, dialogAccepted);
    QFETCH(int, answer);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, beside);
    printName(QStringLiteral("Old"));
    DialogScript script;
    if (dialogAccepted) {
        script.onModal<QPrintDialog>([](QPrintDialog *) { return int(qvn::ui::mrOk); });
        QCOMPARE(qvn::ui::ShowModal(PrinterSetupDialog()), int(qvn::ui::mrOk));
    }
    if (answer != qvn::ui::mrNone)
        script.answer(answer);
    {
        SharedPrintRun run;
        printName(QStringLiteral("New"));
        printName(QStringLiteral("Too"));
    }
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QString besideFile = m_dir.filePath(QStringLiteral("print (2).pdf"));
    if (answer == qvn::ui::mrNone) {
        QVERIFY(script.messages().isEmpty());
    } else {
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text,
                 QStringLiteral("The file \"%1\" exists already. Replace it?\n\nNo prints to \"%2\" instead.")
                     .arg(file(), besideFile));
    }
    QCOMPARE(fileWords(file()), kept);
    QCOMPARE(QFile::exists(besideFile), !beside.isEmpty());
    if (!beside.isEmpty())
        QCOMPARE(fileWords(besideFile), beside);
}

// The file kept twice: the second job went to "print (2).pdf", which the printer then keeps as its file, so the
// third asks about that one and offers "print (3).pdf".
void TestSharedPrinter::keptTwiceCountsOn()
{
    printName(QStringLiteral("One"));
    DialogScript script;
    script.answer(qvn::ui::mrNo);
    printName(QStringLiteral("Two"));
    script.answer(qvn::ui::mrNo);
    printName(QStringLiteral("Three"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QString second = m_dir.filePath(QStringLiteral("print (2).pdf"));
    const QString third = m_dir.filePath(QStringLiteral("print (3).pdf"));
    QCOMPARE(script.messageTexts(),
             (QStringList{QStringLiteral("The file \"%1\" exists already. Replace it?\n\nNo prints to \"%2\" instead.")
                              .arg(file(), second),
                          QStringLiteral("The file \"%1\" exists already. Replace it?\n\nNo prints to \"%2\" instead.")
                              .arg(second, third)}));
    QCOMPARE(fileWords(file()), QStringList{"One"});
    QCOMPARE(fileWords(second), QStringList{"Two"});
    QCOMPARE(fileWords(third), QStringList{"Three"});
}

void TestSharedPrinter::freeNameBeside_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("free");
    QTest::newRow("the first beside it") << QStringList{"a.pdf"} << "a.pdf" << "a (2).pdf";
    QTest::newRow("(2) taken") << QStringList{"a.pdf", "a (2).pdf"} << "a.pdf" << "a (3).pdf";
    QTest::newRow("(2) taken, from (2)") << QStringList{"a.pdf", "a (2).pdf"} << "a (2).pdf" << "a (3).pdf";
    QTest::newRow("(2) and (3) taken, from (2)") << QStringList{"a (2).pdf", "a (3).pdf"} << "a (2).pdf" << "a (4).pdf";
    QTest::newRow("from (1)") << QStringList{"a (1).pdf"} << "a (1).pdf" << "a (2).pdf";
    QTest::newRow("no suffix") << QStringList{"b"} << "b" << "b (2)";
    QTest::newRow("brackets that are no count") << QStringList{"c (draft).pdf"} << "c (draft).pdf" << "c (draft) (2).pdf";
}

void TestSharedPrinter::freeNameBeside()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, path);
    QTemporaryDir dir;
    for (const QString &name : taken)
        QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
    QTEST(FreePrintFileName(dir.filePath(path)).mid(dir.path().size() + 1), "free");
}

// A printer set to print to the paper's edge still keeps every word a quarter inch (18 points) inside it; its own
// margins are back after the job, for a label sheet placed by them.
void TestSharedPrinter::quarterInchMargins()
{
    SharedPrinter()->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    PrintOnSharedPrinter(false, [](qvn::print::Canvas &canvas) {
        canvas.beginDoc(QStringLiteral("Edge"));
        canvas.textOut(0, 0, QStringLiteral("Edge"));
        canvas.endDoc();
    });
    QCOMPARE(SharedPrinter()->pageLayout().margins(QPageLayout::Point), QMarginsF(0, 0, 0, 0));
    const QList<qvn::test::PdfWord> words = qvn::test::pdfWords(file());
    QCOMPARE(words.size(), qsizetype(1));
    QVERIFY2(words.first().box.left() >= 18 && words.first().box.top() >= 18,
             qPrintable(qvn::test::wordsOutsideMargin(words, 18).join(QString())));
}

void TestSharedPrinter::noFileChosenYet_data()
{
    QTest::addColumn<QString>("choice"); // in the set-up dialog: "cancel", "file"; "none": no dialog to ask in
    // What catches what the job raises: "handler", the window's own (the standard error box); "program", nothing of
    // the window's, so it ends at the program's last guard.
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("written"); // the folder's files afterwards
    const QStringList nothing, failed{"The document was not printed: no printer or file to print to was chosen."};
    QTest::newRow("cancelled: nothing printed, nothing said") << "cancel" << "handler" << nothing << nothing;
    QTest::newRow("cancelled, the program's guard: nothing said") << "cancel" << "program" << nothing << nothing;
    QTest::newRow("a file chosen: printed there") << "file" << "handler" << nothing << QStringList{"print.pdf"};
    QTest::newRow("nobody to ask: the failure told") << "none" << "handler" << failed << nothing;
    QTest::newRow("nobody to ask, the program's guard: the failure told") << "none" << "program" << failed << nothing;
}

// A machine without a printer and no file chosen yet: the job asks in the set-up dialog, run as a window runs its
// command from the message loop.
void TestSharedPrinter::noFileChosenYet()
{
    QFETCH(QString, choice);
    QFETCH(QString, guard);
    SharedPrinter()->setOutputFileName(QString());
    DialogScript script;
    script.autoOk();
    if (choice == QLatin1String("none"))
        delete PrinterSetupDialog();
    else
        script.onModal<QPrintDialog>([&](QPrintDialog *) {
            if (choice == QLatin1String("cancel"))
                return int(qvn::ui::mrCancel);
            SharedPrinter()->setOutputFileName(file());
            return int(qvn::ui::mrOk);
        });
    QStringList drawn;
    const auto job = [&] {
        PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) {
            drawn << QStringLiteral("Ann");
            canvas.beginDoc(QStringLiteral("Ann"));
            canvas.textOut(canvas.resolutionX(), canvas.resolutionY(), QStringLiteral("Ann"));
            canvas.endDoc();
        });
    };
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            if (guard == QLatin1String("handler"))
                RunGuarded(job);
            else
                job();
        },
        Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    QVERIFY(ran);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts(), "messages");
    QFETCH(QStringList, written);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), written);
    QCOMPARE(drawn, written.isEmpty() ? QStringList() : QStringList{"Ann"});
    if (!written.isEmpty())
        QCOMPARE(fileWords(file()), QStringList{"Ann"});
}

// The set-up dialog completes the name of the file to print to from the folder it offers (the home folder): made, and
// again after a showing, it watches none, as every dialog kept for the next use.
void TestSharedPrinter::setUpDialogWatchesNoFolderUnshown()
{
    DestroySharedPrinter();
    const int held = qvn::test::AllWatches();
    CreateSharedPrinter(nullptr);
    QCOMPARE(qvn::test::AllWatches(), held);
    QTimer::singleShot(0, this, [] { PrinterSetupDialog()->reject(); });
    QCOMPARE(qvn::ui::ShowModal(PrinterSetupDialog()), int(qvn::ui::mrCancel));
    QCOMPARE(qvn::test::AllWatches(), held);
}

void TestSharedPrinter::questionsSettledBeforeTheJobs_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("printedTo");
    QTest::newRow("replaced") << int(qvn::ui::mrYes) << "print.pdf";
    QTest::newRow("kept: the print goes beside it") << int(qvn::ui::mrNo) << "print (2).pdf";
}

// A posting settles every question of its print before its transaction: the jobs drawn afterwards ask nothing, the
// status names the file they went to, and Printer Setup shows it as the file the next print goes to.
void TestSharedPrinter::questionsSettledBeforeTheJobs()
{
    QFETCH(int, answer);
    QFETCH(QString, printedTo);
    printedTo = m_dir.filePath(printedTo);
    printName(QStringLiteral("Old"));
    DialogScript script;
    QStringList order;
    script.answer(answer, [&] { order << QStringLiteral("asked"); });
    QVERIFY(SettlePrintQuestions());
    order << QStringLiteral("drawn");
    {
        SharedPrintRun run;
        printName(QStringLiteral("New"));
        printName(QStringLiteral("Too"));
    }
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(order, (QStringList{"asked", "drawn"}));
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(fileWords(printedTo), (QStringList{"New", "Too"}));
    if (printedTo != file())
        QCOMPARE(fileWords(file()), QStringList{"Old"});
    QCOMPARE(PrintDestination(), QStringLiteral("the file \"%1\"").arg(printedTo));

    QString shown;
    script.onModal<QPrintDialog>([&](QPrintDialog *d) {
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("filename")))
            shown = name->text();
        return int(qvn::ui::mrCancel);
    });
    ShowPrinterSetup();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, printedTo);
}

void TestSharedPrinter::heldRunWritesItsFileOnlyWhenKept_data()
{
    QTest::addColumn<bool>("fileThere"); // "Old" printed to the file before, and the user said to replace it
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("words"); // the file's afterwards; empty: no file
    QTest::newRow("kept") << false << true << QStringList{"New", "Too"};
    QTest::newRow("kept over the file there") << true << true << QStringList{"New", "Too"};
    QTest::newRow("dropped: no file") << false << false << QStringList();
    QTest::newRow("dropped: the file there as it was") << true << false << QStringList{"Old"};
}

// The print of a posting drawn inside its transaction: until the posting is stored (keep) the file is as it was, and
// a posting that is not stored leaves it so, with no file of the run's beside it.
void TestSharedPrinter::heldRunWritesItsFileOnlyWhenKept()
{
    QFETCH(bool, fileThere);
    QFETCH(bool, kept);
    QFETCH(QStringList, words);
    if (fileThere)
        printName(QStringLiteral("Old"));
    DialogScript script;
    if (fileThere)
        script.answer(qvn::ui::mrYes);
    QVERIFY(SettlePrintQuestions());
    {
        SharedPrintRun held{SharedPrintRun::HeldUntilKept{}};
        printName(QStringLiteral("New"));
        {
            SharedPrintRun document;
            printName(QStringLiteral("Too"));
        }
        QCOMPARE(PrintDestination(), QStringLiteral("the file \"%1\"").arg(file()));
        QCOMPARE(QFile::exists(file()) ? fileWords(file()) : QStringList(),
                 fileThere ? QStringList{"Old"} : QStringList());
        if (kept)
            held.keep();
    }
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             words.isEmpty() ? QStringList() : QStringList{"print.pdf"});
    if (!words.isEmpty())
        QCOMPARE(fileWords(file()), words);
    QCOMPARE(SharedPrinter()->outputFileName(), file());
}

// The program's own application object: a job whose window catches nothing ends at its guard, as in the program.
int main(int argc, char **argv)
{
    qvn::ui::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSharedPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedprinter.moc"

// The invoice manager's print dispatch: which documents it prints for a row, in which order and on which target,
// as a table over recording renderers; the printer's copies back to 1 however it ends; and a new invoice printed
// inside its posting, whose printed mark goes with the posting when the posting is rolled back.

#include "invoicing/documents/DocumentTest.h"
#include "support/ForwardingEngine.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/InvoicePosting.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/core/Conversion.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/DataModule.h"

#include <QPrinter>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Renderers that only say what they were asked to do.
struct Recorder {
    // Each entry is the renderer name and the DocMode it saw, or "setup" or "copies N", in call
    // order, so a row compares the whole sequence.
    QStringList calls;
    bool setupAnswer = true;
    // A renderer throws std::runtime_error when the DocMode at call time equals this, after it has
    // logged the call.
    QString failOn; // a mode whose rendering fails

    // The callbacks capture this, so the Recorder must outlive every use of the returned printers.
    // Renderers read the global DocMode when called, which is how an entry such as "page PSL"
    // shows which document the dispatch had selected.
    DocumentPrinters printers()
    {
        DocumentPrinters p;
        // Builds one closure per renderer name. It logs before it can throw, so a failing document
        // still appears in calls.
        auto renderer = [this](const QString &name) {
            return [this, name] {
                calls << name + QLatin1Char(' ') + DocMode;
                if (DocMode == failOn)
                    throw std::runtime_error("printer gone");
                return name + QStringLiteral(" done");
            };
        };
        p.page = renderer(QStringLiteral("page"));
        p.receipt = renderer(QStringLiteral("receipt"));
        p.pdf = renderer(QStringLiteral("pdf"));
        // Returning setupAnswer false stands for a cancelled printer dialog. The "dialog cancelled
        // prints nothing" row expects only "setup" then.
        p.printerSetup = [this] {
            calls << QStringLiteral("setup");
            return setupAnswer;
        };
        p.setCopies = [this](int copies) { calls << QStringLiteral("copies %1").arg(copies); };
        return p;
    }
};

// The forms settings of a table row: R receipt mode, D printer dialog, P packing slip, F file copies (three).
void useFormSettings(const QString &settings)
{
    // R and D are stored as "Y"/"N" strings, while P and F are stored as bools.
    FormSettings.receiptPrinterMode = settings.contains('R') ? "Y" : "N";
    FormSettings.showPrinterDialog = settings.contains('D') ? "Y" : "N";
    FormSettings.packingSlip = settings.contains('P');
    FormSettings.fileCopy = settings.contains('F');
    // Always "3", which is why every row that files copies expects "copies 3" before the FCP page.
    FormSettings.invoiceCopies = "3";
}

// A session whose commits fail while asked to, as a server that goes away at the last moment would.
class CommitFailingEngine : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;
    // Read through m_engine on each commit, so toggling it after sessions exist still takes
    // effect. The posting test sets it only after its setup data is committed.
    bool failCommit = false;

protected:
    // Every session the engine hands out is wrapped, so any commit made through this engine can be
    // made to fail.
    std::unique_ptr<qvn::db::SessionBackend> wrapSession(std::unique_ptr<qvn::db::SessionBackend> session) override
    {
        class Session : public ForwardingSession {
        public:
            Session(std::unique_ptr<qvn::db::SessionBackend> s, const CommitFailingEngine *e)
                : ForwardingSession(std::move(s)), m_engine(e)
            {
            }
            // Throws before forwarding, so the inner transaction is never committed and is left to
            // be rolled back by the caller.
            void commitTransactionAs(int timeoutMs, const QString &transactionId) override
            {
                if (m_engine->failCommit)
                    throw qvn::db::DbError(qvn::db::DbError::Kind::Connection, QStringLiteral("Connection lost"));
                inner().commitTransactionAs(timeoutMs, transactionId);
            }

        private:
            // Non-owning, so the engine must outlive its sessions.
            const CommitFailingEngine *m_engine;
        };
        return std::make_unique<Session>(std::move(session), this);
    }
};

} // namespace

class TestInvoicePrinting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void batchDispatch_data();
    void batchDispatch();
    void copiesBackToOneWhenACopyFails();
    void newInvoicePrintedInsideItsPosting_data();
    void newInvoicePrintedInsideItsPosting();
};

// DocBatchMode starts true so the command rows can show that a command dispatch clears it, while
// batchDispatch sets it false first to show the opposite.
void TestInvoicePrinting::init()
{
    SetDocumentSettings();
    DocPdfMode = false;
    DocBatchMode = true;
}

// The posting test creates the shared printer, and each data row sets FormSettings letters, so
// both are reset here to keep one row's printer or settings out of the next.
void TestInvoicePrinting::cleanup()
{
    DestroySharedPrinter();
    FormSettings = {};
    POFormSettings = {};
}

void TestInvoicePrinting::dispatch_data()
{
    QTest::addColumn<QString>("ivNum");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("settings"); // R receipt mode, D printer dialog, P packing slip, F file copies
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("setupAnswer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("message");

    QTest::newRow("invoice") << "A100" << "I" << "" << false << true << QStringList{"page INV", "copies 1"} << "";
    // The invoice and slip print at the set copies, the count goes to 3 for the file copy, then
    // returns to 1.
    QTest::newRow("invoice, slip and copies") << "A100" << "I" << "PF" << false << true << QStringList{"page INV", "page PSL", "copies 3", "page FCP", "copies 1"} << "";
    // A quote from the command prints only QUO, even with P and F set, though D still asks for the
    // printer dialog first.
    QTest::newRow("quote prints only the quote") << "A100" << "Q" << "DPF" << false << true << QStringList{"setup", "page QUO", "copies 1"} << "";
    QTest::newRow("repeat master") << "A100" << "R" << "P" << false << true << QStringList{"page INV", "page PSL", "copies 1"} << "";
    QTest::newRow("generated and partly paid") << "A100G1" << "G" << "F" << false << true << QStringList{"page INV", "copies 3", "page FCP", "copies 1"} << "";
    QTest::newRow("partial payments row") << "A100" << "Z" << "" << false << true << QStringList{"page INV", "copies 1"} << "";
    QTest::newRow("copies of the dialog end with the slip") << "A100" << "I" << "DP" << false << true << QStringList{"setup", "page INV", "page PSL", "copies 1"} << "";
    QTest::newRow("dialog asked once") << "A100" << "I" << "DPF" << false << true << QStringList{"setup",    "page INV", "page PSL", "copies 3", "page FCP", "copies 1"} << "";
    QTest::newRow("dialog cancelled prints nothing") << "A100" << "I" << "DPF" << false << false << QStringList{"setup"} << "";
    // Receipt mode uses the receipt renderer and skips setup even though D is set.
    QTest::newRow("receipt mode never asks") << "A100" << "I" << "RDPF" << false << true << QStringList{"receipt INV", "receipt PSL", "copies 3", "receipt FCP", "copies 1"} << "";
    // PDF mode writes only the invoice: no dialog, no slip, no file copy, and no copies call.
    QTest::newRow("PDF only") << "A100" << "I" << "DPF" << true << true << QStringList{"pdf INV"} << "";
    QTest::newRow("PDF of a quote") << "A100" << "Q" << "" << true << true << QStringList{"pdf QUO"} << "";
    QTest::newRow("deposit refused") << "DP5" << "D" << "" << false << true << QStringList{} << QString::fromLatin1(kNotPrintableText);
    QTest::newRow("applied deposit refused") << "A100" << "T" << "" << false << true << QStringList{} << QString::fromLatin1(kNotPrintableText);
    QTest::newRow("partial payment refused, also to PDF") << "A100" << "X" << "" << true << true << QStringList{} << QString::fromLatin1(kNotPrintableText);
    // A blank invoice number is refused with kNoRecordText before anything is rendered.
    QTest::newRow("empty row") << "  " << "I" << "" << false << true << QStringList{} << QString::fromLatin1(kNoRecordText);
}

void TestInvoicePrinting::dispatch()
{
    QFETCH(QString, ivNum);
    QFETCH(QString, tran);
    QFETCH(QString, settings);
    QFETCH(bool, pdf);
    QFETCH(bool, setupAnswer);
    QFETCH(QStringList, calls);
    QFETCH(QString, message);
    useFormSettings(settings);
    DocPdfMode = pdf;
    Recorder recorder;
    recorder.setupAnswer = setupAnswer;
    DialogScript script;
    script.autoOk();
    // The customer number is padded; the checks below expect AgingCustNo "C1" and DocNumber as the
    // trimmed invoice number.
    DispatchPrint({ivNum, tran, " C1 "}, recorder.printers(), PrintCaller::Command);
    QCOMPARE(recorder.calls, calls);
    // autoOk answers every message box, and the script keeps their texts, so refusal rows expect
    // exactly one text and the others expect none.
    QCOMPARE(script.messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Only rows that went past the printer dialog are expected to have set the document globals.
    if (!calls.isEmpty() && calls != QStringList{"setup"}) {
        QCOMPARE(DocNumber, ivNum.trimmed());
        QCOMPARE(AgingCustNo, QStringLiteral("C1"));
        QVERIFY(!DocBatchMode);
    }
    if (message == QLatin1String(kNotPrintableText))
        QCOMPARE(script.messages().at(0).caption, QStringLiteral("Invoice/Quote"));
}

void TestInvoicePrinting::batchDispatch_data()
{
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QString>("settings"); // as in dispatch
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("invoice, no dialog per document") << "I" << "DPF" << QStringList{"page INV", "page PSL", "copies 3", "page FCP", "copies 1"};
    // Unlike the command path, a batch quote gets the packing slip and file copies too.
    QTest::newRow("quote gets its slip and copies") << "Q" << "PF" << QStringList{"page QUO", "page PSL", "copies 3", "page FCP", "copies 1"};
    QTest::newRow("receipt mode") << "Z" << "RP" << QStringList{"receipt INV", "receipt PSL", "copies 1"};
}

void TestInvoicePrinting::batchDispatch()
{
    QFETCH(QString, tran);
    QFETCH(QString, settings);
    QFETCH(QStringList, calls);
    useFormSettings(settings);
    // Set false so that the check below proves the batch dispatch turned it on.
    DocBatchMode = false;
    Recorder recorder;
    DispatchPrint({"A100", tran, "C1"}, recorder.printers(), PrintCaller::Batch);
    QCOMPARE(recorder.calls, calls);
    // The page renderer queues the customer's label only while a batch produces documents.
    QVERIFY(DocBatchMode);
}

void TestInvoicePrinting::copiesBackToOneWhenACopyFails()
{
    FormSettings.packingSlip = true;
    FormSettings.fileCopy = true;
    // "0" copies still yields a "copies 1" call before the FCP page.
    FormSettings.invoiceCopies = "0";
    Recorder recorder;
    recorder.failOn = "FCP";
    const PrintRow row{"A100", "I", "C1"};
    // Throws from the FCP page; the trailing "copies 1" shows the copy count is reset on the way
    // out.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DispatchPrint(row, recorder.printers(), PrintCaller::PrinterChosen));
    // No copies asked for still prints the one copy the printer cannot go below.
    QCOMPARE(recorder.calls, (QStringList{"page INV", "page PSL", "copies 1", "page FCP", "copies 1"}));

    // A number of copies that is no number stops before the file copy, and leaves the printer at one copy.
    FormSettings.invoiceCopies = "x";
    // The recorder is reused, so its log and failing mode are cleared before the second run.
    recorder.calls.clear();
    recorder.failOn.clear();
    // "x" cannot be converted, so the dispatch throws ConversionError after the invoice and slip.
    // It still sets one copy but never reaches the file copy.
    QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, DispatchPrint(row, recorder.printers(), PrintCaller::PrinterChosen));
    QCOMPARE(recorder.calls, (QStringList{"page INV", "page PSL", "copies 1"}));
}

void TestInvoicePrinting::newInvoicePrintedInsideItsPosting_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<bool>("failCommit");
    QTest::addColumn<bool>("stored");
    QTest::newRow("printed and stored") << true << false << true;
    QTest::newRow("no printer: rolled back") << false << false << false;
    QTest::newRow("printed, then the commit fails: rolled back") << true << true << false;
}

void TestInvoicePrinting::newInvoicePrintedInsideItsPosting()
{
    QFETCH(bool, printer);
    QFETCH(bool, failCommit);
    QFETCH(bool, stored);
    // Each row gets its own company folder and database, opened through CommitFailingEngine and
    // published through the global DataModule1 that the posting code reads.
    CompanyFolder dir(CompanyFolder::Uls | CompanyFolder::Company);
    dir.enter();
    CommitFailingEngine engine(dir.dataPath());
    TDataModule1 module(&engine);
    module.ThisDB->open();
    DataModule1 = &module;
    qvn::db::Database &db = *module.ThisDB;
    addCustomer(db, "C1", "Acme Ltd");
    addProduct(db, "A", "Apple", {{"ProdOnHand", "10"}});
    // Without a shared printer, printing inside the posting throws, and the posting rolls back;
    // with one, output goes to a PDF file in the folder.
    if (printer) {
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setOutputFileName(dir.filePath("new.pdf"));
    }

    // One line of one Apple at 12.00, untaxed, with print set so the posting calls the callback
    // below.
    InvoiceDraft draft;
    draft.date = "03/15/2024";
    draft.custNo = "C1";
    draft.net = draft.total = "12.00";
    draft.tax = "0.00";
    draft.paid = "0.00";
    draft.taxRate = "0";
    draft.print = true;
    draft.lines[1].cells = {"1", "A", "1", "Apple", "12.00", "N", "12.00"};
    qvn::db::Table invs(&db, "Invs"), lines(&db, "idetail"), counter(&db, "icounter"), products(&db, "Products");
    invs.open();
    lines.open();
    const InvoiceTables tables{&invs, &lines, &counter, &products};
    // Armed only now, so the customer and product inserts above commit normally.
    engine.failCommit = failCommit;
    QString printed;
    auto post = [&] {
        // The callback runs after the new row is written but before the commit, so a throw here or
        // at the commit undoes the row, its line and the stock change.
        PostNewInvoice(tables, draft, {"ADMIN", "A", "M", QDate(2024, 3, 15)}, [&](const QString &) {
            printed = DispatchPrint({invs.fieldByName("IvNum").asString(), invs.fieldByName("IvTran").asString(),
                                     invs.fieldByName("IvCustNo").asString()},
                                    SharedDocumentPrinters(), PrintCaller::PrinterChosen);
            // Inside the transaction the new row already carries its mark.
            QCOMPARE(recordFields(db, "Invs", "ino", "IvNum", "A1001", {"IvPrinted"}), QStringList{"Y"});
        });
    };
    if (stored) {
        post();
    } else {
        // Either a print failure or the DbError from the commit is accepted as std::exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, post());
    }
    // Disarmed before the checks below, which read through the same engine.
    engine.failCommit = false;
    // In the failing-commit row something was printed even though nothing was stored.
    QCOMPARE(printed.isEmpty(), !printer);
    // Stored gives mark "Y", one detail row and stock 10 - 1 = 9; a rollback leaves no invoice
    // row, no detail and stock 10.
    QCOMPARE(recordFields(db, "Invs", "ino", "IvNum", "A1001", {"IvPrinted"}), QStringList{stored ? "Y" : ""});
    QCOMPARE(columnOf(db, "idetail", "DtlInvNum").size(), stored ? 1 : 0);
    QCOMPARE(productFields(db, "A", {"ProdOnHand"}), QStringList{stored ? "9" : "10"});
    // Cleared before the module on the stack is destroyed, so the global does not point at a dead
    // object.
    DataModule1 = nullptr;
}

QTEST_MAIN(TestInvoicePrinting)
#include "tst_invoiceprinting.moc"

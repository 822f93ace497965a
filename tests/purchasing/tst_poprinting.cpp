// The purchase order manager's print dispatch with recording printers: the order, its file copies with their copy
// count, the PDF in place of the printer, the receipt printer refusing the print but not the PDF, the printer
// dialog cancelled, an empty row, a copy count that is no number after the order was printed, and the copy count
// back to 1 on every way out.

#include "platform/core/Conversion.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/settings/FormsOptions.h"

#include <QtTest>

using qvn::ui::DialogScript;

class TestPOPrinting : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void dispatch_data();
    void dispatch();
    void fileCopyCommand();

private:
    DocumentPrinters recording(bool acceptSetup);
    QStringList m_calls;
};

// Each printer records its call in m_calls, the page and PDF printers tagged with the document
// mode, so a row's expected sequence is the calls joined with "|".
DocumentPrinters TestPOPrinting::recording(bool acceptSetup)
{
    DocumentPrinters p;
    p.page = [this] {
        m_calls << "page:" + PODocMode;
        // Builds the spooler message from the order number that the dispatch put in PODocNumber.
        return QStringLiteral("Document: ") + PODocNumber + QStringLiteral(" was sent to Windows Print Spooler.");
    };
    p.pdf = [this] {
        m_calls << "pdf:" + PODocMode;
        return QStringLiteral("Send to PDF file");
    };
    p.printerSetup = [this, acceptSetup] {
        m_calls << "setup";
        // acceptSetup stands for OK or Cancel in the printer dialog.
        return acceptSetup;
    };
    p.setCopies = [this](int copies) { m_calls << QStringLiteral("copies:%1").arg(copies); };
    return p;
}

void TestPOPrinting::cleanup()
{
    // The print settings and modes are globals, so they are reset to keep one data row from
    // leaking into the next.
    FormSettings = {};
    POFormSettings = {};
    POPdfMode = false;
    m_calls.clear();
}

void TestPOPrinting::dispatch_data()
{
    QTest::addColumn<QString>("ivNum");
    QTest::addColumn<QString>("receiptMode");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("dialog"); // "" none, "ok", "cancel"
    QTest::addColumn<bool>("fileCopy");
    QTest::addColumn<QString>("copies");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("message");
    QTest::newRow("print") << "A1" << "N" << false << "" << false << "1" << "page:INV|copies:1" << "";
    // With file copies the order prints, the copy count of 3 is set, the FCP copy prints, and the
    // count goes back to 1; cancelling the dialog stops after setup. The receipt printer mode
    // refuses a printed order with kPOReceiptModeText but not a PDF, and a PDF writes no file
    // copy.
    QTest::newRow("print with file copies") << "A1" << "N" << false << "ok" << true << "3" << "setup|page:INV|copies:3|page:FCP|copies:1" << "";
    QTest::newRow("printer dialog cancelled") << "A1" << "N" << false << "cancel" << true << "3" << "setup" << "";
    QTest::newRow("receipt printer refuses the print") << "A1" << "Y" << false << "ok" << false << "1" << "" << kPOReceiptModeText;
    QTest::newRow("receipt printer sends to PDF") << "A1" << "Y" << true << "ok" << true << "2" << "pdf:INV" << "";
    QTest::newRow("PDF writes no file copy") << "A1" << "N" << true << "ok" << true << "2" << "pdf:INV" << "";
    // A blank order number only shows the no-record message.
    QTest::newRow("empty row") << " " << "N" << false << "" << false << "1" << "" << "There is no record currently selected or it is an empty record.";
    // Copies that are no number throw a ConversionError after the order printed, and the count is
    // still set back to 1.
    QTest::newRow("copies no number after the order") << "A1" << "N" << false << "" << true << "" << "page:INV|copies:1" << "";
}

void TestPOPrinting::dispatch()
{
    QFETCH(QString, ivNum);
    QFETCH(QString, dialog);
    QFETCH(bool, pdf);
    QFETCH(QString, copies);
    QFETCH(QString, receiptMode);
    FormSettings.receiptPrinterMode = receiptMode;
    // No dialog expected means the printer dialog setting is off.
    FormSettings.showPrinterDialog = dialog.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
    QFETCH(bool, fileCopy);
    POFormSettings.fileDuplicateCopy = fileCopy;
    POFormSettings.copies = copies;
    POPdfMode = pdf;
    // Set before each dispatch, so the check that it is cleared only passes if the dispatch clears
    // it.
    POBatchMode = true;
    DialogScript script;
    script.autoOk();
    const DocumentPrinters printers = recording(dialog == QLatin1String("ok"));
    if (copies.isEmpty())
        QVERIFY_THROWS_EXCEPTION(qvn::ConversionError, DispatchPOPrint({ivNum, "V1"}, printers, true));
    else
        DispatchPOPrint({ivNum, " V1 "}, printers, true);
    QTEST(m_calls.join('|'), "calls");
    QFETCH(QString, message);
    QCOMPARE(script.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!m_calls.isEmpty()) {
        QCOMPARE(PODocNumber, QStringLiteral("A1"));
        QCOMPARE(PODocVendNo, QStringLiteral("V1"));
        QVERIFY(!POBatchMode);
    }
}

void TestPOPrinting::fileCopyCommand()
{
    DialogScript script;
    script.autoOk();
    const DocumentPrinters printers = recording(true);
    // Type "I" is refused with the "Not an Invoice" caption before any printer is called; "O"
    // prints only the file copy.
    PrintPOFileCopy({"A1", "V1"}, "I", printers);
    QVERIFY(m_calls.isEmpty());
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Not an Invoice"));
    PrintPOFileCopy({"A1", "V1"}, "O", printers);
    QCOMPARE(m_calls, QStringList{"page:FCP"});
}

QTEST_MAIN(TestPOPrinting)
#include "tst_poprinting.moc"

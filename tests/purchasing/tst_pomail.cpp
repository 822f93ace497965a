// The purchase order manager's Email PO and Batch Print driven through its menu, with the dialogs scripted, against
// a real SMTP server (aiosmtpd on 127.0.0.1): what reaches the server (a PDF only, a bad vendor address), the
// e-mailed marks, written only for what went, and the work files, gone however a command ends; the batch's
// selection in the view's order and its number to process, bypassed orders, a refusal part-way, a cancelled
// subject dialog, the printed run refused in receipt printer mode as Print is, and the refusal while a second
// workstation is logged in on a real qvnserver.

#include "invoicing/documents/DocumentTest.h"
#include "support/DataFolder.h"
#include "support/ScriptedLogin.h"
#include "support/MailDialogs.h"
#include "support/SmtpServer.h"
#include "support/TestPdf.h"
#include "support/TestFiles.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include "documents/DocumentBatch.h"
#include "documents/DocumentEmail.h"
#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "platform/sys/UrlOpener.h"
#include "purchasing/POViews.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/POText.h"
#include "purchasing/windows/POManager.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/Rights.h"
#include "shell/settings/SmtpSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// Fails the current test with the server's own reason when start() returns false, so nothing later
// runs against a server that is not up; the argument is expanded twice, so pass a plain variable.
#define START(server) QVERIFY2((server).start(), qPrintable((server).why()))

const QString kReturned = QStringLiteral("PO RETURNED: Bad Vendor Email Address");
// What mark() returns for an order that was not e-mailed: the "N" that addOrder writes and an
// empty e-mail date.
const QStringList kUnmarked = {"N", ""};

QString today()
{
    // Same yyyy/MM/dd form as the IvSortDt values the tests write, and as the e-mail date stored
    // when an order is sent.
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// The pair that mark() returns after a send: flag "Y" and today's date, computed at the moment of
// the comparison.
QStringList emailed()
{
    return {"Y", today()};
}

} // namespace

// Each test gets a fresh company, fresh global forms and three vendors from init(); cleanup()
// undoes every global that a test may change, then checks that no top-level window is left.
class TestPOMail : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emailThroughSmtp_data();
    void emailThroughSmtp();
    void emailNotSentIsNotMarked_data();
    void emailNotSentIsNotMarked();
    void emailThroughTheMailProgram();
    void cancelledDialogLeavesNothing_data();
    void cancelledDialogLeavesNothing();

    void batchPrintsInTheViewsOrder();
    void batchEmails_data();
    void batchEmails();
    void batchRefusedPartWay();
    void batchPrintRefusedInReceiptMode();
    void batchRefusedWhileAnotherWorkstationIsIn();

private:
    // Valid only between init() and cleanup(), and outside the span where
    // batchRefusedWhileAnotherWorkstationIsIn has reset m_company.
    qvn::db::Database &db() { return m_company->db(); }
    void makeForms();
    void deleteForms();
    // Opens the manager, registers the scripted dialogs, runs the menu command and returns status
    // panel 1; it also fills m_shownRow and, if closed is given, reports whether the manager was
    // hidden afterwards.
    QString runCommand(DialogScript &script, const QString &command, const std::function<void()> &dialogs = {},
                       bool *closed = nullptr);
    QStringList mark(const QString &number)
    {
        // Finds the order by number through the "ponum" index and returns its IvPrinted and
        // IvEMDate, in that order.
        return recordFields(db(), "PORec", "ponum", "IvNum", number, {"IvPrinted", "IvEMDate"});
    }
    // An order of one line (unless without lines) to the vendor, dated so.
    void addOrder(const QString &number, const QString &vendNo, const QString &sortDate = "2024/03/07",
                  bool withLines = true)
    {
        // Totals of 12.00 match the single line of 2 at 6.00; IvPrinted "N" lets the batch count
        // the order as unprinted; only sortDate varies between orders, and it sets the place of
        // the order in the "podate" view that init() selects.
        addRecord(db(), "PORec",
                  {{"IvNum", number},
                   {"IvTran", "O"},
                   {"IvCustNo", vendNo},
                   {"IvDate", "03/07/2024"},
                   {"IvSortDt", sortDate},
                   {"IvNet", "12.00"},
                   {"IvTax", "0.00"},
                   {"IvTot", "12.00"},
                   {"IvPrinted", "N"},
                   {"POSig1", "Signed"}});
        // Without lines the order has a header only, which the "lines that did not load" row
        // relies on.
        if (withLines)
            addRecord(db(), "PODetRec",
                      {{"DtlPONum", number},
                       {"DtlType", "P"},
                       {"DtlIndexLine", number + "01"},
                       {"DtlPCode", "A"},
                       {"DtlQuan", "2"},
                       {"DtlDesc2", "Äpfel"},
                       {"DtlUnitPr", "6.00"},
                       {"DtlTaxFlag", "N"},
                       {"DtlExtend", "12.00"}});
    }
    QStringList workFiles() const
    {
        // Work files of a command land in the company's uls folder; every test expects this list
        // to be empty however the command ended.
        return QDir(m_company->dir->ulsPath(QString())).entryList({"*.txt", "*.pdf"}, QDir::Files);
    }
    // The printed flag of every order, in the order they were written.
    QString printedFlags()
    {
        qvn::db::Table t(&db(), QStringLiteral("PORec"));
        t.setIndexNumber(0);
        t.open();
        QString out;
        // One character per order, so "NNNNNNYYYY" means the last four orders written are printed.
        for (t.first(); !t.eof(); t.next())
            out += t.fieldByName("IvPrinted").asString();
        return out;
    }

    // IvNum, IvPrinted and IvEMDate of the manager's current row, trimmed, captured by runCommand
    // while the manager is still open; left empty when the table is not open.
    QStringList m_shownRow;
    // Rebuilt in each init() and reset in cleanup(), so records never carry over between tests.
    std::unique_ptr<ManagerTestCompany> m_company;
    // The URL opener as it was before a test replaced it; cleanup() puts it back.
    std::function<bool(const QUrl &)> m_savedOpener;
};

void TestPOMail::makeForms()
{
    // Creates the global forms that the manager's commands open; deleteForms() is the only place
    // that removes them.
    MyMsgBx = new TMyMsgBx;
    EmailSelect = new TEmailSelect;
    InvBatch = new TInvBatch;
    SetEmail = new TSetEmail;
    POManager = new TPOManager;
}

void TestPOMail::deleteForms()
{
    // Deleted in reverse order of creation, the manager first.
    for (QWidget *w : std::initializer_list<QWidget *>{POManager, SetEmail, InvBatch, EmailSelect, MyMsgBx})
        delete w;
    // Each global is reset after its form is deleted, so no global points at a deleted form when
    // makeForms() runs again or cleanup() repeats the deletion.
    POManager = nullptr;
    SetEmail = nullptr;
    InvBatch = nullptr;
    EmailSelect = nullptr;
    MyMsgBx = nullptr;
}

void TestPOMail::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    // The caption that the text body of an e-mailed order is checked for, as "PURCHASE ORDER
    // A1001".
    POFormSettings.poCaption = QStringLiteral("PURCHASE ORDER");
    POViewIndex = QStringLiteral("podate");
    // Saved before any test swaps it (emailThroughTheMailProgram does), so cleanup() can restore
    // it.
    m_savedOpener = qvn::sys::UrlOpener;
    makeForms();
    // Two addresses joined by "; " that must arrive as two separate recipients; V2 has no address
    // at all, and V3 has one.
    addVendor(db(), "V1", "Supply Co", {{"VEmailAdd", "ann@example.com; bob@example.org"}});
    addVendor(db(), "V2", "No Mail Ltd");
    addVendor(db(), "V3", "Carl", {{"VEmailAdd", "carl@example.com"}});
}

void TestPOMail::cleanup()
{
    // The mail connection is dropped before the SMTP settings are reset and before the forms that
    // used it are deleted.
    DisconnectMailServer();
    qvn::sys::UrlOpener = m_savedOpener;
    SmtpConfig = SmtpSettings{};
    DestroySharedPrinter();
    // Forms go before the company is reset, the same order batchRefusedWhileAnotherWorkstationIsIn
    // uses when it swaps companies.
    deleteForms();
    m_company.reset();
    FormSettings = {};
    POFormSettings = {};
    // Runs last, once every form of the test has been deleted.
    verifyNoTopLevelWindowsLeft();
}

QString TestPOMail::runCommand(DialogScript &script, const QString &command, const std::function<void()> &dialogs,
                               bool *closed)
{
    QString status;
    // Everything happens inside InManager's callback, so status and row are read while the manager
    // is open.
    InManager<TPOManager>(script, POManager, [&](TPOManager *form) {
        if (dialogs)
            dialogs();
        triggerCommand(form, command);
        // Panel 1 holds the command's outcome text; panel 0 is not read here.
        status = form->statusPanelText(1);
        m_shownRow.clear();
        if (qvn::db::Table *t = form->table(); t && t->isOpen()) {
            for (const char *f : {"IvNum", "IvPrinted", "IvEMDate"})
                m_shownRow << t->fieldByName(QString::fromLatin1(f)).asString().trimmed();
        }
        if (closed)
            *closed = !form->isVisible();
    });
    return status;
}

// ---- one order ------------------------------------------------------------------------------------------------

void TestPOMail::emailThroughSmtp_data()
{
    QTest::addColumn<QString>("vendNo");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("subject");
    // The "; " list of V1 yields two recipients; the subject typed with surrounding spaces arrives
    // trimmed.
    QTest::newRow("PDF only to a ; list") << "V1" << int(EmailType::PdfOnly) << QStringList{"ann@example.com", "bob@example.org"} << "Your order";
    // V2 has no address, so the mail goes to the return address under kReturned.
    QTest::newRow("both, bad address back to the user") << "V2" << int(EmailType::TextAndPdf) << QStringList{"office@example.com"} << kReturned;
}

void TestPOMail::emailThroughSmtp()
{
    QFETCH(QString, vendNo);
    QFETCH(int, type);
    SmtpServer server;
    START(server);
    useServer(server.port());
    addOrder("A1001", vendNo);

    DialogScript script;
    script.autoOk();
    // " Your order " is typed with spaces; the subject, the PDF-only body and the saved choice all
    // carry it trimmed.
    const QString status = runCommand(script, QStringLiteral("EmailInvoice1"), [&] {
        chooseEmail(script, true, EmailType(type), QStringLiteral(" Your order "));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"Email Purchase Order A1001 was sent."});
    QCOMPARE(status, QStringLiteral("Email Purchase Order A1001 was sent."));

    // Asks the server for one message; the count is still compared next so that a short list fails
    // cleanly.
    const QList<ReceivedMail> mails = server.messages(1);
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].from, QStringLiteral("office@example.com"));
    QTEST(mails[0].to, "to");
    QTEST(mails[0].subject, "subject");
    const QString body = QString::fromUtf8(partOfType(mails[0], QStringLiteral("text/plain"))->data);
    // A type with text carries the printed order (caption, number, line description); PDF-only
    // gets a one-line body naming the subject.
    if (EmailWithText(EmailType(type)))
        QVERIFY2(body.contains(QStringLiteral("PURCHASE ORDER A1001")) && body.contains(QStringLiteral("Äpfel")),
                 qPrintable(body));
    else
        QCOMPARE(body, QStringLiteral("Attached PDF for Your order"));
    const ReceivedPart *pdf = partOfType(mails[0], QStringLiteral("application/pdf"));
    QVERIFY(pdf);
    // The attachment is named PO-<number>.pdf.
    QCOMPARE(pdf->filename, QStringLiteral("PO-A1001.pdf"));
    QVERIFY(pdfText(pdf->data).contains(QStringLiteral("Äpfel")));
    // Marked once sent, also in the manager's view; the choice kept for the next time; no work file left.
    QCOMPARE(mark("A1001"), emailed());
    QCOMPARE(m_shownRow, QStringList{"A1001"} + emailed());
    QCOMPARE(LoadSingleEmailOptions(QStringLiteral("POemOP.qvs")),
             (SingleEmailChoice{false, EmailType(type), "Your order"}));
    QCOMPARE(workFiles(), QStringList());
}

void TestPOMail::emailNotSentIsNotMarked_data()
{
    QTest::addColumn<QString>("vendNo");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");
    // The port returned by closedPort() refuses connections while the test server keeps running,
    // so the test can still confirm that nothing arrived.
    QTest::newRow("closed port") << "V1" << true << "" << true << kMailConnectFailedText;
    QTest::newRow("552 refusal") << "V1" << true << "552 5.3.4 Message too big" << false << kPurchaseOrderMailTexts.sendFailure;
    // V9 is not among the vendors that init() adds.
    QTest::newRow("vendor not on file") << "V9" << true << "" << false << kPOVendorNotOnFileText;
    QTest::newRow("lines that did not load") << "V1" << false << "" << false << kNoPODetailLinesText;
}

void TestPOMail::emailNotSentIsNotMarked()
{
    QFETCH(QString, vendNo);
    QFETCH(bool, lines);
    QFETCH(QString, refuse);
    QFETCH(bool, closedPort);
    SmtpServer::Options options;
    options.refuseData = refuse;
    SmtpServer server(options);
    START(server);
    // For the closed-port row the server is started anyway and then left unused.
    useServer(closedPort ? SmtpServer::closedPort() : server.port());
    addOrder("A1001", vendNo, "2024/03/07", lines);
    // Preset so the V9 row can show that the command clears it when the vendor is not found.
    POEmailAddress = QStringLiteral("earlier@example.com");

    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("EmailInvoice1"),
               [&] { chooseEmail(script, true, EmailType::TextAndPdf, QStringLiteral("Your order")); });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts().value(0), "message");
    // Exactly one message per failure, whatever its cause.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(mark("A1001"), kUnmarked);
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(server.messages().isEmpty());
    if (vendNo == QLatin1String("V9"))
        QCOMPARE(POEmailAddress, QString());
}

void TestPOMail::emailThroughTheMailProgram()
{
    QList<QUrl> opened;
    // Records the link instead of opening a mail program, and reports success.
    qvn::sys::UrlOpener = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    addOrder("A7", "V3");

    DialogScript script;
    script.autoOk();
    const QString status = runCommand(script, QStringLiteral("Email1"), [&] {
        chooseEmail(script, false, EmailType::PlainText, QStringLiteral("Order & more"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(opened.size(), 1);
    const QString link = QString::fromLatin1(opened[0].toEncoded());
    // In the mailto link the "&" of the subject is written as "and", so "Order & more" becomes
    // Order%20and%20more.
    QVERIFY2(link.startsWith(QStringLiteral("mailto:carl@example.com?subject=Order%20and%20more&body=")),
             qPrintable(link));
    QCOMPARE(status, QStringLiteral("Document: A7 was loaded into your default email program."));
    // Loading the mail program counts as e-mailed and marks the order.
    QCOMPARE(mark("A7"), emailed());
    QCOMPARE(workFiles(), QStringList());
}

void TestPOMail::cancelledDialogLeavesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Email PO") << "EmailInvoice1";
    QTest::newRow("batch subject") << "BatchPrint1";
}

void TestPOMail::cancelledDialogLeavesNothing()
{
    QFETCH(QString, command);
    SmtpServer server;
    START(server);
    useServer(server.port());
    addOrder("A1", "V1");
    addOrder("A2", "V3");

    DialogScript script;
    script.autoOk();
    runCommand(script, command, [&] {
        if (command == QLatin1String("BatchPrint1")) {
            // For the batch the type is chosen first, then the subject dialog is answered through
            // chooseSubject with an empty subject.
            chooseBatch(script, EmailType::TextAndPdf, QString());
            chooseSubject(script, QString(), false);
        } else {
            // Email PO is ended at its first dialog.
            script.onModal<TEmailSelect>([](TEmailSelect *) { return int(qvn::ui::mrCancel); });
        }
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(mark("A1"), kUnmarked);
    QCOMPARE(mark("A2"), kUnmarked);
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(server.messages().isEmpty());
    // Both mode flags must be cleared after the command, whichever way it ended.
    QVERIFY(!POEmailMode && !POBatchMode);
}

// ---- the batch ------------------------------------------------------------------------------------------------

void TestPOMail::batchPrintsInTheViewsOrder()
{
    QTemporaryDir out;
    CreateSharedPrinter(nullptr);
    // Printing goes to a PDF in a temporary folder, so no real printer is needed and the status
    // can name the file.
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(out.filePath(QStringLiteral("print.pdf")));
    POFormSettings.fileDuplicateCopy = true;
    // Two copies with file duplicates on: Label3 reports the file copies, while the printer's own
    // copy count stays 1.
    POFormSettings.copies = QStringLiteral("2");
    // Written A01 to A10, dated the other way round: the date view starts at A10.
    for (int k = 1; k <= 10; ++k)
        addOrder(QStringLiteral("A%1").arg(k, 2, 10, QLatin1Char('0')), "V1",
                 QStringLiteral("2024/03/%1").arg(11 - k, 2, 10, QLatin1Char('0')));

    DialogScript script;
    script.autoOk();
    // "0" offers all ten but processes none: the status counts 0 and every flag stays "N".
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrint1"),
                        [&] { chooseBatch(script, std::nullopt, QStringLiteral("0")); }),
             QStringLiteral("Batch Print complete. 0 documents sent to the file \"%1\".").arg(out.filePath("print.pdf")));
    QCOMPARE(InvBatch->Label1->text(), QStringLiteral("There are 10 Purchase Order(s) to process."));
    QCOMPARE(InvBatch->Label3->text(), QStringLiteral("File Copies will be printed."));
    QCOMPARE(printedFlags(), QStringLiteral("NNNNNNNNNN"));

    // "4" takes the first four in view order (A10, A09, A08, A07), the last four written, hence
    // "NNNNNNYYYY".
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrint1"),
                        [&] { chooseBatch(script, std::nullopt, QStringLiteral("4")); }),
             QStringLiteral("Batch Print complete. 4 documents sent to the file \"%1\".").arg(out.filePath("print.pdf")));
    QCOMPARE(printedFlags(), QStringLiteral("NNNNNNYYYY"));
    QCOMPARE(SharedPrinter()->copyCount(), 1);

    // The next run offers the other six, and the one after finds nothing. The last run's file is replaced when
    // asked.
    script.answer(qvn::ui::mrYes);
    // An empty number processes all that remain: six.
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrint1"), [&] { chooseBatch(script, std::nullopt, QString()); }),
             QStringLiteral("Batch Print complete. 6 documents sent to the file \"%1\".").arg(out.filePath("print.pdf")));
    QCOMPARE(InvBatch->Label1->text(), QStringLiteral("There are 6 Purchase Order(s) to process."));
    QCOMPARE(printedFlags(), QStringLiteral("YYYYYYYYYY"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Forgets the earlier runs' messages, so only the fourth run's message is compared.
    script.clearRecorded();
    // No dialogs are scripted: with every order printed, the command stops at kNothingToBatchText.
    runCommand(script, QStringLiteral("BatchPrint1"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{kNothingToBatchText});
    QVERIFY(!POEmailMode && !POBatchMode);
}

void TestPOMail::batchEmails_data()
{
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<QString>("summary");
    // Without bypass, A2 (V2, no address) goes to the return address.
    QTest::newRow("bad address back to the user") << false << "Email POs complete. No POs were bypassed. Any bad vendor email addresses were sent to your return email address.";
    // With bypass A2 is skipped: one bypassed, two e-mailed.
    QTest::newRow("bypassed") << true << "Email POs complete. 1 POs were bypassed. 2 POs were emailed. You can PRINT any POs not emailed.";
}

void TestPOMail::batchEmails()
{
    QFETCH(bool, bypass);
    SmtpServer server;
    START(server);
    useServer(server.port());
    addOrder("A1", "V1");
    addOrder("A2", "V2");
    addOrder("A3.5", "V3");
    addOrder("A4", "V1");
    // A vendor not on file: nothing goes out for its order, which stays unmarked.
    addOrder("A0", "V9", "2024/03/01");

    DialogScript script;
    script.autoOk();
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrint1"),
                        [&] {
                            // "4" covers A0, A1, A2 and A3.5, so A4 is never reached and stays
                            // unmarked.
                            chooseBatch(script, EmailType::PdfOnly, QStringLiteral("4"));
                            chooseSubject(script, QStringLiteral("Your order"), bypass);
                        }),
             QStringLiteral("Batch email complete."));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts().value(0), QString::fromLatin1(kPOVendorNotFoundText));
    QTEST(script.messageTexts().value(1), "summary");
    QCOMPARE(SetEmail->Label8->text(), QStringLiteral("There are 3 POs to email..."));

    const QList<ReceivedMail> mails = server.messages(bypass ? 2 : 3);
    // Every message of the run goes over one SMTP connection.
    QCOMPARE(server.connections(), 1);
    QStringList seen;
    for (const ReceivedMail &m : mails) {
        QCOMPARE(QString::fromUtf8(partOfType(m, "text/plain")->data), QStringLiteral("Attached PDF for Your order"));
        seen << m.to.join(QLatin1Char(',')) + " | " + m.subject + " | " + partOfType(m, "application/pdf")->filename;
    }
    QStringList expected = {"ann@example.com,bob@example.org | Your order | PO-A1.pdf"};
    if (!bypass)
        expected << "office@example.com | " + kReturned + " | PO-A2.pdf";
    // The dot of "A3.5" is dropped from the attachment name.
    expected << "carl@example.com | Your order | PO-A35.pdf";
    QCOMPARE(seen, expected);

    QCOMPARE(mark("A0"), kUnmarked);
    QCOMPARE(mark("A1"), emailed());
    QCOMPARE(mark("A2"), bypass ? kUnmarked : emailed());
    QCOMPARE(mark("A3.5"), emailed());
    QCOMPARE(mark("A4"), kUnmarked);
    // The batch subject and the bypass choice are saved to SetBPO.qvs.
    QCOMPARE(LoadBatchEmailOptions(QStringLiteral("SetBPO.qvs")).value(), (BatchEmailChoice{"Your order", bypass}));
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!POEmailMode && !POBatchMode);
}

void TestPOMail::batchRefusedPartWay()
{
    SmtpServer::Options options;
    // Only V3's address is refused, so A2 fails after A1 has gone and A3 is never tried.
    options.refuseRecipients = QStringList{"carl@example.com"};
    SmtpServer server(options);
    START(server);
    useServer(server.port());
    addOrder("A1", "V1");
    addOrder("A2", "V3");
    addOrder("A3", "V1");

    DialogScript script;
    script.autoOk();
    bool closed = false;
    runCommand(
        script, QStringLiteral("BatchPrint1"),
        [&] {
            chooseBatch(script, EmailType::TextAndPdf, QString());
            chooseSubject(script, QStringLiteral("Your order"), false);
        },
        &closed);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{kPurchaseOrderBatchMailTexts.sendFailure});
    // The SMTP server broke the run off: what went stays marked, the manager closes.
    QVERIFY(closed);
    QCOMPARE(mark("A1"), emailed());
    QCOMPARE(mark("A2"), kUnmarked);
    QCOMPARE(mark("A3"), kUnmarked);
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!POEmailMode && !POBatchMode);
}

void TestPOMail::batchPrintRefusedInReceiptMode()
{
    FormSettings.receiptPrinterMode = QStringLiteral("Y");
    // The printer dialog is turned on so that the checks below would see it if it were shown.
    FormSettings.showPrinterDialog = QStringLiteral("Y");
    addOrder(QStringLiteral("A01"), "V1");
    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("BatchPrint1"), [&] { chooseBatch(script, std::nullopt, QStringLiteral("1")); });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Refused before the printer is asked for, nothing printed or marked.
    QCOMPARE(script.messageTexts(), QStringList{kPOReceiptModeText});
    // No QPrintDialog was opened, which proves the refusal came before the printer was asked for.
    for (const qvn::ui::RecordedForm &f : script.forms())
        QVERIFY2(f.className != QLatin1String("QPrintDialog"), qPrintable(f.className));
    QCOMPARE(printedFlags(), QStringLiteral("N"));
    // Only the batch flag is checked; this run never took the e-mail path.
    QVERIFY(!POBatchMode);
}

void TestPOMail::batchRefusedWhileAnotherWorkstationIsIn()
{
    // The company from init() is torn down, forms first, because this test works on a
    // server-backed data folder instead.
    deleteForms();
    m_company.reset();
    DataFolder data;
    TwoWorkstations workstations(data.path());
    QVERIFY2(workstations.start(), qPrintable(workstations.why()));
    std::unique_ptr<TDataModule1> &first = workstations.first;
    std::unique_ptr<TDataModule1> &second = workstations.second;
    // The order is written from the first workstation, so it is on file when the second one asks.
    addRecord(*first->ThisDB, "PORec", {{"IvNum", "A1"}, {"IvTran", "O"}, {"IvCustNo", "V1"}, {"IvPrinted", "N"}});
    // The manager now works through the second workstation, while the first stays logged in.
    DataModule1 = second.get();
    makeForms();

    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("BatchPrint1"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{kExclusiveUseText});
    // The refusal uses the caption of the batch command.
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Batch Print/Email Invoices"));
    // Refused before the batch dialog or any message box form is shown.
    for (const qvn::ui::RecordedForm &f : script.forms())
        QVERIFY2(f.className != QLatin1String("TInvBatch") && f.className != QLatin1String("TMyMsgBx"),
                 qPrintable(f.className));
    // The order is read back through the first workstation: still unprinted.
    QCOMPARE(recordFields(*first->ThisDB, "PORec", "ponum", "IvNum", "A1", {"IvPrinted"}), QStringList{"N"});

    // Forms go before the modules they were bound to; then a fresh company and fresh forms give
    // cleanup() the state it expects.
    deleteForms();
    DataModule1 = nullptr;
    second.reset();
    first.reset();
    m_company = std::make_unique<ManagerTestCompany>();
    makeForms();
}

QTEST_MAIN(TestPOMail)
#include "tst_pomail.moc"

// The invoice manager's Email and Batch Print/Email commands driven through its menu, with the dialogs scripted,
// against a real SMTP server (aiosmtpd on 127.0.0.1): what reaches the server (";" lists, a bad address, the text
// and the PDF read back, STARTTLS and a login), the e-mailed marks, and the work files, which are gone however a
// command ends; the batch's selection, its lowered number, bypassed rows, a number holding ".", printing, the
// product codes left without a bar code named once a run, and the refusal while a second workstation is logged in
// on a real qvnserver.

#include "invoicing/documents/DocumentTest.h"
#include "support/DataFolder.h"
#include "support/ScriptedLogin.h"
#include "support/MailDialogs.h"
#include "support/SmtpServer.h"
#include "support/TestPdf.h"
#include "support/TestFiles.h"
#include "support/Tools.h"
#include "support/WindowChecks.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentMail.h"
#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "invoicing/documents/InvoiceText.h"
#include "invoicing/windows/InvManager.h"
#include "invoicing/windows/InvoiceBatch.h"
#include "invoicing/windows/InvoiceEmail.h"
#include "platform/sys/UrlOpener.h"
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

// Fails the test with the server's own reason when it cannot start. QVERIFY2 returns from the
// calling function, so the macro belongs directly in a test slot.
#define START(server) QVERIFY2((server).start(), qPrintable((server).why()))

// The subject of a mail sent to the return address in place of a customer with no usable address,
// as for C2, who has none.
const QString kReturned = QStringLiteral("INVOICE RETURNED: Bad Customer Email Address");

// The same yyyy/MM/dd form in which the e-mailed date is read back.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

// Each test gets a new company, new forms and new settings from init. cleanup puts back every
// global a test may change, then fails if any window is still open.
class TestInvoiceMail : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emailThroughSmtp_data();
    void emailThroughSmtp();
    void emailNotSentIsNotMarked_data();
    void emailNotSentIsNotMarked();
    void emailThroughTheMailProgram_data();
    void emailThroughTheMailProgram();
    void repeatMasterIsNotEmailed();

    void batchPrints();
    void cancelledPrinterSetupPrintsNothing();
    void batchEmails_data();
    void batchEmails();
    void batchSendsEachDocumentItsOwnPdf();
    void batchEmailBrokenOff_data();
    void batchEmailBrokenOff();
    void batchNamesCodesLeftOutOnce_data();
    void batchNamesCodesLeftOutOnce();
    void batchRefusedWhileAnotherWorkstationIsIn();

private:
    qvn::db::Database &db() { return m_company->db(); }
    void makeForms();
    void deleteForms();
    // Shows the manager, queues the command's dialogs and runs the command of that name in it; returns status
    // panel 1.
    QString runCommand(DialogScript &script, const QString &command, const std::function<void()> &dialogs = {},
                       bool *closed = nullptr);
    // Reads IvPrinted and IvEMDate of the document with this number, looked up through the ino
    // index.
    QStringList mark(const QString &number)
    {
        return recordFields(db(), "Invs", "ino", "IvNum", number, {"IvPrinted", "IvEMDate"});
    }
    // Number, type and printed flag of every row, in the order they were written.
    QStringList rowMarks()
    {
        // Index 0 gives the order in which rows were written. Each entry joins the trimmed number,
        // the type and the printed flag, as in "A1IY".
        qvn::db::Table t(&db(), QStringLiteral("Invs"));
        t.setIndexNumber(0);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("IvNum").asString().trimmed() + t.fieldByName("IvTran").asString() +
                       t.fieldByName("IvPrinted").asString();
        return out;
    }
    // Documents (number, type, customer) of one line each.
    void addDocuments(const QList<QStringList> &documents)
    {
        for (const QStringList &d : documents) {
            addDocument(db(), d[0], d[1], d[2]);
            addLines(db(), d[0], {{"A", "1", "Apple", "6.00", "N", "6.00"}});
        }
    }
    // Lists the .txt and .pdf files in the company's uls folder; every command must leave none
    // behind, however it ends.
    QStringList workFiles() const
    {
        return QDir(m_company->dir->ulsPath(QString())).entryList({"*.txt", "*.pdf"}, QDir::Files);
    }

    // The manager's current row after the last command: number, type and the two marks as its view shows them.
    QStringList m_shownRow;
    // The company's database backs db(), so the company is made before anything else in init and
    // reset only after the forms in cleanup.
    std::unique_ptr<ManagerTestCompany> m_company;
    // init saves qvn::sys::UrlOpener here and cleanup restores it, because
    // emailThroughTheMailProgram replaces it.
    std::function<bool(const QUrl &)> m_savedOpener;
};

// Makes the global forms that the manager's commands show. They are made after the company, and
// again whenever the data module is replaced.
void TestInvoiceMail::makeForms()
{
    MyMsgBx = new TMyMsgBx;
    EmailSelect = new TEmailSelect;
    InvBatch = new TInvBatch;
    SetEmail = new TSetEmail;
    InvManager = new TInvManager;
}

void TestInvoiceMail::deleteForms()
{
    // Deleting a null pointer does nothing, so this works even after some forms are already gone.
    // Nulling each global afterwards keeps later code from reaching a deleted form.
    for (QWidget *w : std::initializer_list<QWidget *>{InvManager, SetEmail, InvBatch, EmailSelect, MyMsgBx})
        delete w;
    InvManager = nullptr;
    SetEmail = nullptr;
    InvBatch = nullptr;
    EmailSelect = nullptr;
    MyMsgBx = nullptr;
}

void TestInvoiceMail::init()
{
    // The company comes first, since the settings, forms and customers below all work in it.
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    InvIndexName = QStringLiteral("ino");
    m_savedOpener = qvn::sys::UrlOpener;
    makeForms();
    // C1's address box holds two addresses joined by ";", C2 has none, and C3 has one.
    addCustomer(db(), "C1", "Müller & Söhne", {{"CEmailAdd", "ann@example.com; bob@example.org"}});
    addCustomer(db(), "C2", "No Mail Ltd");
    addCustomer(db(), "C3", "Carl", {{"CEmailAdd", "carl@example.com"}});
}

void TestInvoiceMail::cleanup()
{
    // Undoes what init and the test changed. The mail connection, trusted certificate, URL opener,
    // SMTP and form settings, and shared printer are reset, and the forms go before the company
    // they read.
    DisconnectMailServer();
    qvn::mail::testing::setTrustedCertificates(QString());
    qvn::sys::UrlOpener = m_savedOpener;
    SmtpConfig = SmtpSettings{};
    DestroySharedPrinter();
    deleteForms();
    m_company.reset();
    FormSettings = {};
    // A dialog left open by a command fails the test here.
    verifyNoTopLevelWindowsLeft();
}

// The dialogs are queued before the command is triggered, because the command opens them modally
// and the script answers each one as it appears. The status and the row are read inside the
// callback, while the manager is still shown.
QString TestInvoiceMail::runCommand(DialogScript &script, const QString &command, const std::function<void()> &dialogs,
                                    bool *closed)
{
    QString status;
    InManager<TInvManager>(script, InvManager, [&](TInvManager *form) {
        if (dialogs)
            dialogs();
        triggerCommand(form, command);
        status = form->statusPanelText(1);
        m_shownRow.clear();
        // If the command closed the manager, its table may be gone or closed, and m_shownRow is
        // then left empty.
        if (qvn::db::Table *t = form->table(); t && t->isOpen()) {
            for (const char *f : {"IvNum", "IvTran", "IvPrinted", "IvEMDate"})
                m_shownRow << t->fieldByName(QString::fromLatin1(f)).asString().trimmed();
        }
        // closed reports whether the manager hid itself during the command.
        if (closed)
            *closed = !form->isVisible();
    });
    return status;
}

// ---- one document ---------------------------------------------------------------------------------------------

void TestInvoiceMail::emailThroughSmtp_data()
{
    // One row per mail type. C2 has no address, so its mail goes to the sender's own address under
    // kReturned.
    QTest::addColumn<QString>("custNo");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("startTls");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("subject");
    QTest::newRow("text to a ; list") << "C1" << int(EmailType::PlainText) << false << QStringList{"ann@example.com", "bob@example.org"} << "Your invoice";
    QTest::newRow("PDF only, STARTTLS and a login") << "C3" << int(EmailType::PdfOnly) << true << QStringList{"carl@example.com"} << "Your invoice";
    QTest::newRow("both, bad address back to the user") << "C2" << int(EmailType::TextAndPdf) << false << QStringList{"office@example.com"} << kReturned;
}

void TestInvoiceMail::emailThroughSmtp()
{
    QFETCH(QString, custNo);
    QFETCH(int, type);
    QFETCH(bool, startTls);
    SmtpServer::Options options;
    // The STARTTLS row also requires a login, so the mail only arrives if the client upgrades the
    // connection and then authenticates.
    if (startTls) {
        options = SmtpServer::withLogin(QStringLiteral("ann"), QStringLiteral("s3cret"));
        options.startTls = true;
    }
    SmtpServer server(options);
    START(server);
    // Trusting the test server's certificate lets the TLS handshake succeed against it.
    qvn::mail::testing::setTrustedCertificates(server.certificateFile());
    useServer(server.port(), startTls);
    addDocument(db(), "A1001", "I", custNo, {{"IvTot", "12.00"}});
    // Äpfel checks that non-ASCII text reaches both the text part and the PDF.
    addLines(db(), "A1001", {{"A", "2", "Äpfel", "6.00", "N", "12.00"}});

    DialogScript script;
    script.autoOk();
    const QString status = runCommand(script, QStringLiteral("EmailInvoice1"), [&] {
        // true sends through the SMTP server. The subject's surrounding spaces are trimmed before
        // it is used and saved.
        chooseEmail(script, true, EmailType(type), QStringLiteral(" Your invoice "));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{"Email Invoice A1001 was sent."});
    QCOMPARE(status, QStringLiteral("Email Invoice A1001 was sent."));

    // Asks the server for the one message it should have received.
    const QList<ReceivedMail> mails = server.messages(1);
    QCOMPARE(mails.size(), 1);
    const ReceivedMail &mail = mails[0];
    QCOMPARE(mail.from, QStringLiteral("office@example.com"));
    QTEST(mail.to, "to");
    QTEST(mail.subject, "subject");
    QCOMPARE(mail.tls, startTls);
    QCOMPARE(mail.login, startTls ? QStringLiteral("ann") : QString());
    const ReceivedPart *text = partOfType(mail, QStringLiteral("text/plain"));
    QVERIFY(text);
    // The text part is sent as UTF-8.
    QCOMPARE(text->charset, QStringLiteral("utf-8"));
    const QString body = QString::fromUtf8(text->data);
    if (EmailWithText(EmailType(type))) {
        QVERIFY2(body.contains(QStringLiteral("A1001")) && body.contains(QStringLiteral("Äpfel")), qPrintable(body));
        // The text body uses CRLF line ends.
        QVERIFY(body.contains(QStringLiteral("\r\n")));
    } else {
        // A PDF-only mail still carries a short text part naming the subject.
        QCOMPARE(body, QStringLiteral("Attached PDF for Your invoice"));
    }
    const ReceivedPart *pdf = partOfType(mail, QStringLiteral("application/pdf"));
    QCOMPARE(pdf != nullptr, EmailWithPdf(EmailType(type)));
    if (pdf) {
        QCOMPARE(pdf->filename, QStringLiteral("Invoice-A1001.pdf"));
        const QString shown = pdfText(pdf->data);
        QVERIFY2(shown.contains(QStringLiteral("A1001")) && shown.contains(QStringLiteral("Äpfel")), qPrintable(shown));
    }
    // Marked once sent, also in the manager's view; the choice kept for the next time; no work file left.
    QCOMPARE(mark("A1001"), (QStringList{"Y", today()}));
    QCOMPARE(m_shownRow, (QStringList{"A1001", "I", "Y", today()}));
    // The saved choice holds the chosen type and the trimmed subject.
    QCOMPARE(LoadSingleEmailOptions(QStringLiteral("SetOpsEM.qvs")),
             (SingleEmailChoice{false, EmailType(type), "Your invoice"}));
    QCOMPARE(workFiles(), QStringList());
}

// Each row makes the send fail in a different way: nothing listens on the port, the server refuses
// the message with 552, the customer is not on file, or the document has no lines. Each must show
// exactly one message, leave the marks N and empty, and leave no work file.
void TestInvoiceMail::emailNotSentIsNotMarked_data()
{
    QTest::addColumn<QString>("custNo");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");
    QTest::newRow("closed port") << "C1" << true << "" << true << kMailConnectFailedText;
    QTest::newRow("552 refusal") << "C1" << true << "552 5.3.4 Message too big" << false << kInvoiceMailTexts.sendFailure;
    QTest::newRow("customer not on file") << "C9" << true << "" << false << kCustomerNotOnFileText;
    QTest::newRow("lines that did not load") << "C1" << false << "" << false << kNoDetailLinesText;
}

void TestInvoiceMail::emailNotSentIsNotMarked()
{
    QFETCH(QString, custNo);
    QFETCH(bool, lines);
    QFETCH(QString, refuse);
    QFETCH(bool, closedPort);
    SmtpServer::Options options;
    options.refuseData = refuse;
    SmtpServer server(options);
    START(server);
    useServer(closedPort ? SmtpServer::closedPort() : server.port());
    addDocument(db(), "A1001", "I", custNo);
    if (lines)
        addLines(db(), "A1001", {{"A", "2", "Apple", "6.00", "N", "12.00"}});

    DialogScript script;
    script.autoOk();
    const QString status = runCommand(script, QStringLiteral("EmailInvoice1"), [&] {
        chooseEmail(script, true, EmailType::TextAndPdf, QStringLiteral("Your invoice"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts().value(0), "message");
    QCOMPARE(script.messages().size(), 1);
    // The status panel shows a single space when nothing was sent.
    QCOMPARE(status, QStringLiteral(" "));
    QCOMPARE(mark("A1001"), (QStringList{"N", ""}));
    QCOMPARE(workFiles(), QStringList());
    // The server holds no message in any row, including the 552 row, where it refused the data.
    QVERIFY(server.messages().isEmpty());
}

void TestInvoiceMail::emailThroughTheMailProgram_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("the desktop takes the link") << true;
    QTest::newRow("no mail program") << false;
}

// The desktop's opener is replaced by one that records the link and reports whether it was taken,
// so no mail program starts.
void TestInvoiceMail::emailThroughTheMailProgram()
{
    QFETCH(bool, taken);
    QList<QUrl> opened;
    qvn::sys::UrlOpener = [&](const QUrl &url) {
        opened << url;
        return taken;
    };
    addDocument(db(), "Q7", "Q", "C1");
    addLines(db(), "Q7", {{"A", "2", "Tom & Jerry", "6.00", "N", "12.00"}});

    DialogScript script;
    script.autoOk();
    const QString status = runCommand(script, QStringLiteral("EmailInvoice1"), [&] {
        // false sends through the mail program as a mailto link rather than over SMTP.
        chooseEmail(script, false, EmailType::PlainText, QStringLiteral("Quote & offer"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(opened.size(), 1);
    const QString link = QString::fromLatin1(opened[0].toEncoded());
    // The ";" list stays in the address with its space encoded, and the "&" in the subject comes
    // through as "and".
    QVERIFY2(
        link.startsWith(QStringLiteral("mailto:ann@example.com;%20bob@example.org?subject=Quote%20and%20offer&body=")),
        qPrintable(link));
    // Line breaks in the body go into the link as encoded CRLF, never as a raw newline.
    QVERIFY2(link.contains(QStringLiteral("%0D%0A")) && !link.contains(QLatin1Char('\n')), qPrintable(link));
    // The document is marked only when the opener took the link.
    QCOMPARE(mark("Q7"), taken ? (QStringList{"Y", today()}) : (QStringList{"N", ""}));
    QCOMPARE(m_shownRow, (QStringList{"Q7", "Q"} + mark("Q7")));
    QCOMPARE(status,
             taken ? QStringLiteral("Document: Q7 was loaded into your default email program.") : QStringLiteral(" "));
    QCOMPARE(script.messageTexts(), taken ? QStringList() : QStringList{kMailProgramNotStartedText});
    QCOMPARE(workFiles(), QStringList());
}

// A repeat master (type R) is refused with one message before any dialog opens, so no dialogs are
// queued.
void TestInvoiceMail::repeatMasterIsNotEmailed()
{
    addDocument(db(), "R1", "R", "C1");
    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("EmailInvoice1"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{kEmailTypeRText});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("EMail Invoice"));
}

// ---- the batch ------------------------------------------------------------------------------------------------

void TestInvoiceMail::batchPrints()
{
    // Output goes to a PDF file. Of the seven documents, A3 (type R) is skipped and A5 is already
    // printed, which leaves five. Choosing 3 prints A1, A2 and A4 (type G) in that order. Slips,
    // file copies and two invoice copies are turned on, yet the printer's copy count stays 1.
    QTemporaryDir out;
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(out.filePath(QStringLiteral("print.pdf")));
    FormSettings.packingSlip = true;
    FormSettings.fileCopy = true;
    FormSettings.invoiceCopies = QStringLiteral("2");
    addDocuments({{"A1", "I", "C1"},
                  {"A2", "Q", "C1"},
                  {"A3", "R", "C1"},
                  {"A4", "G", "C1"},
                  {"A5", "I", "C1"},
                  {"A6", "Z", "C1"},
                  {"A7.5", "I", "C1"}});
    editRecord(db(), "Invs", "ino", "IvNum", "A5", {{"IvPrinted", "Y"}});
    // A partial payment and a deposit never take part.
    addDocument(db(), "A4", "X", "C1");
    addDocument(db(), "A0", "D", "C1");

    DialogScript script;
    script.autoOk();
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrintEmail1"),
                        [&] { chooseBatch(script, std::nullopt, QStringLiteral("3")); }),
             QStringLiteral("Batch Print complete. 3 documents sent to the file \"%1\".").arg(out.filePath("print.pdf")));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(InvBatch->Label1->text(), QStringLiteral("There are 5 invoice(s) to process."));
    QCOMPARE(SharedPrinter()->copyCount(), 1);
    QCOMPARE(rowMarks(), (QStringList{"A1IY", "A2QY", "A3RN", "A4GY", "A5IY", "A6ZN", "A7.5IN", "A4XN", "A0DN"}));

    // The next run takes the rest, and the one after finds nothing. The first run's file is replaced when asked.
    script.answer(qvn::ui::mrYes);
    // An empty number takes every document left: A6, and A7.5, whose number holds a ".".
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrintEmail1"), [&] { chooseBatch(script, std::nullopt, QString()); }),
             QStringLiteral("Batch Print complete. 2 documents sent to the file \"%1\".").arg(out.filePath("print.pdf")));
    QCOMPARE(rowMarks(), (QStringList{"A1IY", "A2QY", "A3RN", "A4GY", "A5IY", "A6ZY", "A7.5IY", "A4XN", "A0DN"}));
    // Cleared so that only the third run's message is checked.
    script.clearRecorded();
    runCommand(script, QStringLiteral("BatchPrintEmail1"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // No unprinted document is left to batch.
    QCOMPARE(script.messageTexts(), QStringList{kNothingToBatchText});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Batch Print"));
}

// With the printer dialog turned on, cancelling it ends the run before anything is printed or
// marked.
void TestInvoiceMail::cancelledPrinterSetupPrintsNothing()
{
    CreateSharedPrinter(nullptr);
    FormSettings.showPrinterDialog = QStringLiteral("Y");
    addDocuments({{"A1", "I", "C1"}});
    DialogScript script;
    script.autoOk();
    const QString status = runCommand(script, QStringLiteral("BatchPrintEmail1"), [&] {
        chooseBatch(script, std::nullopt, QString());
        script.onModal([](QWidget *) { return int(qvn::ui::mrCancel); }, QStringLiteral("PrinSet1"));
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(status, QStringLiteral(" "));
    QCOMPARE(rowMarks(), QStringList{"A1IN"});
    // The run must also clear the global e-mail and batch modes it set.
    QVERIFY(!DocEmailMode && !DocBatchMode);
}

// With bypass off, A2 for C2 (no address) goes to the return address, and the summary says so.
// With bypass on, A2 is bypassed and only two invoices are e-mailed.
void TestInvoiceMail::batchEmails_data()
{
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<QString>("summary");
    QTest::newRow("bad address back to the user") << false << "Email invoices complete. No invoices were bypassed. Any bad customer email addresses were sent to your return email address.";
    QTest::newRow("bypassed") << true << "Email invoices complete. 1 invoices were bypassed. 2 invoices were emailed. You can PRINT any invoices not emailed.";
}

void TestInvoiceMail::batchEmails()
{
    QFETCH(bool, bypass);
    SmtpServer server;
    START(server);
    useServer(server.port());
    // A3.5 is a G document, and choosing 3 leaves A4 out of the run.
    addDocuments({{"A1", "I", "C1"}, {"A2", "Q", "C2"}, {"A3.5", "G", "C3"}, {"A4", "I", "C1"}});
    // A partial payment that repeats A1's number is not A1.
    addDocument(db(), "A1", "X", "C1");

    DialogScript script;
    script.autoOk();
    QCOMPARE(runCommand(script, QStringLiteral("BatchPrintEmail1"),
                        [&] {
                            chooseBatch(script, EmailType::TextAndPdf, QStringLiteral("3"));
                            chooseSubject(script, QStringLiteral("Your invoice"), bypass);
                        }),
             QStringLiteral("Batch email complete."));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts().value(0), "summary");
    QCOMPARE(SetEmail->Label8->text(), QStringLiteral("There are 3 invoices to email..."));

    const QList<ReceivedMail> mails = server.messages(bypass ? 2 : 3);
    // The whole batch goes over one SMTP connection.
    QCOMPARE(server.connections(), 1);
    QStringList seen;
    for (const ReceivedMail &m : mails)
        seen << m.to.join(QLatin1Char(',')) + " | " + m.subject + " | " + partOfType(m, "application/pdf")->filename;
    QStringList expected = {"ann@example.com,bob@example.org | Your invoice | Invoice-A1.pdf"};
    if (!bypass)
        expected << "office@example.com | " + kReturned + " | Quote-A2.pdf";
    // The "." is dropped from A3.5 in the PDF's file name, while its text keeps it, as the next
    // check shows.
    expected << "carl@example.com | Your invoice | Invoice-A35.pdf";
    QCOMPARE(seen, expected);
    QVERIFY(QString::fromUtf8(partOfType(mails.last(), "text/plain")->data).contains(QStringLiteral("A3.5")));

    QCOMPARE(mark("A1"), (QStringList{"Y", today()}));
    QCOMPARE(mark("A2"), bypass ? (QStringList{"N", ""}) : (QStringList{"Y", today()}));
    QCOMPARE(mark("A3.5"), (QStringList{"Y", today()}));
    // A4 lay past the chosen count.
    QCOMPARE(mark("A4"), (QStringList{"N", ""}));
    // The X row that shares A1's number stays unprinted.
    QCOMPARE(rowMarks().last(), QStringLiteral("A1XN"));
    // The batch's subject and bypass choice are saved to SetBInv.qvs.
    QCOMPARE(LoadBatchEmailOptions(QStringLiteral("SetBInv.qvs")).value(), (BatchEmailChoice{"Your invoice", bypass}));
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!DocEmailMode && !DocBatchMode);
}

// Two numbers that give the same PDF file name must still each send their own PDF: only the mail
// to C3, which is for A3.5, may show "A3.5".
void TestInvoiceMail::batchSendsEachDocumentItsOwnPdf()
{
    SmtpServer server;
    START(server);
    useServer(server.port());
    // Both numbers make "Invoice-A35.pdf".
    addDocuments({{"A35", "I", "C1"}, {"A3.5", "I", "C3"}});

    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("BatchPrintEmail1"), [&] {
        chooseBatch(script, EmailType::TextAndPdf, QString());
        chooseSubject(script, QStringLiteral("Your invoice"), false);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);

    const QList<ReceivedMail> mails = server.messages(2);
    QCOMPARE(mails.size(), 2);
    for (const ReceivedMail &m : mails) {
        const QString shown = pdfText(partOfType(m, "application/pdf")->data);
        const bool toC3 = m.to == QStringList{"carl@example.com"};
        QVERIFY2(shown.contains(QStringLiteral("A3.5")) == toC3, qPrintable(m.to.join(',') + ": " + shown));
    }
    QCOMPARE(mark("A35"), (QStringList{"Y", today()}));
    QCOMPARE(mark("A3.5"), (QStringList{"Y", today()}));
    // After the run, the manager's current row is A35.
    QCOMPARE(m_shownRow, (QStringList{"A35", "I", "Y", today()}));
    QCOMPARE(workFiles(), QStringList());
}

// A closed port fails before any mail, so nothing is marked and the manager stays open. With carl
// refused as a recipient, the second mail (A2 to C3) fails after A1 was sent: A1 stays marked and
// A3 is never tried.
void TestInvoiceMail::batchEmailBrokenOff_data()
{
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("firstMarked");
    QTest::newRow("closed port") << true << kMailConnectFailedText << false;
    QTest::newRow("second message refused") << false << kInvoiceBatchMailTexts.sendFailure << true;
}

void TestInvoiceMail::batchEmailBrokenOff()
{
    QFETCH(bool, closedPort);
    QFETCH(bool, firstMarked);
    SmtpServer::Options options;
    // Refusing carl only makes A2 fail, since A2 is the one document for C3.
    options.refuseRecipients = QStringList{"carl@example.com"};
    SmtpServer server(options);
    START(server);
    useServer(closedPort ? SmtpServer::closedPort() : server.port());
    addDocuments({{"A1", "I", "C1"}, {"A2", "I", "C3"}, {"A3", "I", "C1"}});

    DialogScript script;
    script.autoOk();
    bool closed = false;
    runCommand(
        script, QStringLiteral("BatchPrintEmail1"),
        [&] {
            chooseBatch(script, EmailType::TextAndPdf, QString());
            chooseSubject(script, QStringLiteral("Your invoice"), false);
        },
        &closed);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts().value(0), "message");
    QCOMPARE(script.messages().size(), 1);
    // The SMTP server broke the run off: the manager closes.
    QCOMPARE(closed, !closedPort);
    QCOMPARE(mark("A1"), firstMarked ? (QStringList{"Y", today()}) : (QStringList{"N", ""}));
    QCOMPARE(mark("A2"), (QStringList{"N", ""}));
    QCOMPARE(mark("A3"), (QStringList{"N", ""}));
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!DocEmailMode && !DocBatchMode);
}

// The bar-code message appears once, whether the run prints or e-mails. When e-mailing, the
// connect failure follows it, because the port is closed.
void TestInvoiceMail::batchNamesCodesLeftOutOnce_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<QStringList>("messages");
    const QString leftOut = "Invalid bar code type defined for this product code. Product Code: bc_1";
    QTest::newRow("printed with slips and copies") << false << QStringList{leftOut};
    // Named once the PDFs are made, before the server is reached (here it is not).
    QTest::newRow("e-mailed as PDF") << true << QStringList{leftOut, kMailConnectFailedText};
}

// A product code its type cannot carry, on two documents of the run and their slips and copies: one message names
// it once, when the run's documents are all printed or made.
void TestInvoiceMail::batchNamesCodesLeftOutOnce()
{
    QFETCH(bool, email);
    QTemporaryDir out;
    CreateSharedPrinter(nullptr);
    SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
    SharedPrinter()->setOutputFileName(out.filePath(QStringLiteral("print.pdf")));
    FormSettings.packingSlip = FormSettings.fileCopy = true;
    // With bar codes on invoices, bc_1 draws the invalid bar-code message named in the data rows,
    // while BC5 does not.
    BarCodesOnInv = QStringLiteral("Y");
    useServer(SmtpServer::closedPort());
    // Both documents carry bc_1, and slips and file copies are on, so the code appears on several
    // forms yet must be named only once.
    for (const char *number : {"A1", "A2"}) {
        addDocument(db(), number, "I", "C1");
        addLines(db(), number,
                 {{"bc_1", "1", "Bad code", "6.00", "N", "6.00"}, {"BC5", "1", "Good", "1.00", "N", "1.00"}});
    }

    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("BatchPrintEmail1"), [&] {
        chooseBatch(script, email ? std::optional(EmailType::PdfOnly) : std::nullopt, QString());
        if (email)
            chooseSubject(script, QStringLiteral("Your invoice"), false);
    });
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QTEST(script.messageTexts(), "messages");
    QCOMPARE(workFiles(), QStringList());
}

// A second workstation logged in on the same data makes the batch refuse with the exclusive-use
// text before the batch form or the message-box form is shown. The usual company is torn down
// first, because this test works on its own data folder through two workstations.
void TestInvoiceMail::batchRefusedWhileAnotherWorkstationIsIn()
{
    deleteForms();
    m_company.reset();
    DataFolder data;
    TwoWorkstations workstations(data.path());
    QVERIFY2(workstations.start(), qPrintable(workstations.why()));
    std::unique_ptr<TDataModule1> &first = workstations.first;
    std::unique_ptr<TDataModule1> &second = workstations.second;
    // The document is written through the first workstation.
    addRecord(*first->ThisDB, "Invs", {{"IvNum", "A1"}, {"IvTran", "I"}, {"IvCustNo", "C1"}, {"IvPrinted", "N"}});
    // The forms made next, and the command, work through the second workstation.
    DataModule1 = second.get();
    makeForms();

    DialogScript script;
    script.autoOk();
    runCommand(script, QStringLiteral("BatchPrintEmail1"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{kExclusiveUseText});
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Batch Print/Email Invoices"));
    // Neither the batch form nor TMyMsgBx may have appeared.
    for (const qvn::ui::RecordedForm &f : script.forms())
        QVERIFY2(f.className != QLatin1String("TInvBatch") && f.className != QLatin1String("TMyMsgBx"),
                 qPrintable(f.className));

    // The tables of the remote modules close before their modules go.
    deleteForms();
    // DataModule1 is cleared before the module it points to is freed.
    DataModule1 = nullptr;
    second.reset();
    first.reset();
    // A new company and new forms leave cleanup what it expects to tear down.
    m_company = std::make_unique<ManagerTestCompany>();
    makeForms();
}

// QTEST_MAIN makes a QApplication, which the manager's widgets and dialogs need.
QTEST_MAIN(TestInvoiceMail)
#include "tst_invoicemail.moc"

// The batch statement run's e-mail phase with scripted dialogs against a real SMTP server (aiosmtpd on 127.0.0.1):
// text only, PDF only and both, read back from what the server took; a customer without a usable address to the
// return address, or bypassed; two customers of one name, each with their own statement; a run broken off at the
// connection or by a 552 refusal part-way (the date stays, what was sent stays sent); a PDF that cannot be written.
// However the run ends, no text or PDF file of it is left, and the lists of the run are whole.

#include "invoicing/documents/DocumentTest.h"
#include "support/MailDialogs.h"
#include "support/SmtpServer.h"
#include "support/TestPdf.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include "documents/DocumentMail.h"
#include "documents/EmailTextFiles.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/settings/SmtpSettings.h"
#include "statements/Statement.h"
#include "statements/StatementPage.h"
#include "statements/windows/SelStmnt.h"
#include "statements/windows/StatementBatch.h"
#include "statements/windows/Stment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;
using qvn::ui::DialogScript;

namespace {

// QVERIFY2 returns from the calling function on failure, so this macro only works inside a void
// test slot, and it prints the server's own reason.
#define START(server) QVERIFY2((server).start(), qPrintable((server).why()))

// Subject a mail carries when its statement went to the return address instead of the customer.
const QString kReturned = QStringLiteral("STATEMENT RETURNED: Bad Customer Email Address");
// Written as the last batch date in init, so a run that must not date itself can be told from one
// that writes today's date.
const QString kEarlierRun = QStringLiteral("01/02/2024");

// The run's dialogs answered: every customer with a balance, e-mail of that type, the subject and the bypass box.
void chooseEmail(DialogScript &script, EmailType type, bool bypass)
{
    script.onModal<TSelStmnt>([](TSelStmnt *) { return int(qvn::ui::mrOk); });
    // Ticks e-mail output and the chosen type, then clicks Button1 as the user would, and the
    // form's own result ends the dialog.
    script.onModal<TInvBatch>([type](TInvBatch *d) {
        d->RBtoEmail->setChecked(true);
        QRadioButton *types[] = {d->RBPlain, d->RBPdf, d->RBBoth};
        types[int(type)]->setChecked(true);
        d->Button1Click();
        return DialogScript::FormResult;
    });
    // The subject typed here is what the customer's mail and the PDF-only body are checked against
    // in emailed().
    script.onModal<TSetEmail>([bypass](TSetEmail *d) {
        d->Edit4->setText(QStringLiteral("Your statement"));
        d->CheckBox2->setChecked(bypass);
        d->Button1Click();
        return DialogScript::FormResult;
    });
}

} // namespace

class TestStatementMail : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emailed_data();
    void emailed();
    void twoCustomersOfOneName();
    void brokenOff_data();
    void brokenOff();
    void pdfThatCannotBeWritten();

private:
    qvn::db::Database &db() { return m_company->db(); }
    // A customer with one open invoice of that amount.
    void addCustomerOwing(const QString &no, const QString &name, const QString &email, const QString &amount);
    QString lastRun();
    QStringList workFiles() const
    {
        return QDir(UlsFolder()).entryList({QStringLiteral("*.txt"), QStringLiteral("*.pdf")}, QDir::Files);
    }
    // The three lists of the run, as "text | address | pdf" per statement; each list whole.
    QStringList runLists();

    std::unique_ptr<ManagerTestCompany> m_company;
};

// Each test gets a fresh company, and new instances of the global forms the batch run opens.
void TestStatementMail::init()
{
    m_company = std::make_unique<ManagerTestCompany>();
    SetDocumentSettings();
    FormSettings.statementCaption = QStringLiteral("STATEMENT");
    AgingDays1 = QStringLiteral("30");
    AgingDays2 = QStringLiteral("60");
    AgingDays3 = QStringLiteral("90");
    StmtUnpaidOnly = false;
    // Overwrites TcLstBchStmnt in the first Global row with kEarlierRun.
    qvn::db::Table global(&db(), QStringLiteral("Global"));
    global.open();
    global.first();
    global.edit();
    global.fieldByName(QStringLiteral("TcLstBchStmnt")).setAsString(kEarlierRun);
    global.post();
    Stment = new TStment;
    SelStmnt = new TSelStmnt;
    BatchStWin = new TBatchStWin;
    InvBatch = new TInvBatch;
    SetEmail = new TSetEmail;
    MyMsgBx = new TMyMsgBx;
}

// Forms are deleted and their globals nulled before the company is reset, so no global pointer is
// left dangling into the next test's init.
void TestStatementMail::cleanup()
{
    DisconnectMailServer();
    // Clears the SMTP settings that useServer set, so the next test starts without a server.
    SmtpConfig = SmtpSettings{};
    for (QWidget *w : std::initializer_list<QWidget *>{Stment, SelStmnt, BatchStWin, InvBatch, SetEmail, MyMsgBx})
        delete w;
    Stment = nullptr;
    SelStmnt = nullptr;
    BatchStWin = nullptr;
    InvBatch = nullptr;
    SetEmail = nullptr;
    MyMsgBx = nullptr;
    m_company.reset();
    FormSettings = {};
}

void TestStatementMail::addCustomerOwing(const QString &no, const QString &name, const QString &email,
                                         const QString &amount)
{
    addRecord(db(), QStringLiteral("Customer"), {{"CustNo", no}, {"CustName", name}, {"CEmailAdd", email}});
    addDocument(db(), QStringLiteral("A-") + no, "I", no, {{"IvTot", amount}, {"IvBalDue", amount}});
}

// Reads back the batch date the run writes, in MM/dd/yyyy form, trimmed.
QString TestStatementMail::lastRun()
{
    qvn::db::Table g(&db(), QStringLiteral("Global"));
    g.open();
    g.first();
    return g.fieldByName(QStringLiteral("TcLstBchStmnt")).asString().trimmed();
}

// The three lists are read in a fixed order: text file, address, PDF file.
QStringList TestStatementMail::runLists()
{
    QList<QStringList> lists;
    for (const char *name : {"ZZZZCSSL.TXT", "ZZZZCSSL2.TXT", "ZZZZCPDF.TXT"}) {
        const QString path = QDir::current().filePath(QString::fromLatin1(name));
        // A list that group or others may read yields a single failure line, so the QCOMPARE in
        // the caller prints which file it was.
        if (QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
            return {QStringLiteral("%1 readable by others").arg(QString::fromLatin1(name))};
        // Lines end in CRLF, so the final separator leaves an empty last entry that is dropped.
        QStringList lines = ReadEmailTextFile(path).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        lists << lines;
    }
    QStringList out;
    for (qsizetype k = 0; k < lists[0].size(); ++k)
        out << QFileInfo(lists[0][k]).fileName() + " | " + lists[1].value(k) + " | " +
                   QFileInfo(lists[2].value(k)).fileName();
    // An extra line flags lists that differ in length, so a short list cannot pass by padding with
    // empty strings.
    if (lists[1].size() != lists[0].size() || lists[2].size() != lists[0].size())
        out << QStringLiteral("lists of different lengths");
    return out;
}

void TestStatementMail::emailed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QString>("summary");
    const QString complete = QStringLiteral("Email Statements Complete. No statements were bypassed. Any bad customer "
                                            "email addresses were sent to your return email address.");
    QTest::newRow("text only") << int(EmailType::PlainText) << false << QStringList{"YYYC1.txt | ann@example.com | 999999999", "YYYC2.txt | bob | 999999999", "YYYC3.txt |  | 999999999"} << complete;
    QTest::newRow("PDF only") << int(EmailType::PdfOnly) << false << QStringList{"999999999 | ann@example.com | Statement-Ann Able.pdf", "999999999 | bob | Statement-Bob Baker.pdf", "999999999 |  | Statement-Cy Nomail.pdf"} << complete;
    QTest::newRow("both") << int(EmailType::TextAndPdf) << false << QStringList{"YYYC1.txt | ann@example.com | Statement-Ann Able.pdf", "YYYC2.txt | bob | Statement-Bob Baker.pdf", "YYYC3.txt |  | Statement-Cy Nomail.pdf"} << complete;
    // With bypass ticked, Cy Nomail has no address and is left out of every list, giving 1
    // bypassed and 2 emailed in the summary.
    QTest::newRow("both, no address bypassed") << int(EmailType::TextAndPdf) << true << QStringList{"YYYC1.txt | ann@example.com | Statement-Ann Able.pdf", "YYYC2.txt | bob | Statement-Bob Baker.pdf"} << "Email Statements Complete. 1 statements were bypassed. 2 statements were emailed.";
}

void TestStatementMail::emailed()
{
    QFETCH(int, type);
    QFETCH(bool, bypass);
    QFETCH(QString, summary);
    SmtpServer server;
    START(server);
    useServer(server.port());
    addCustomerOwing("C1", "Ann Able", "ann@example.com", "11.00");
    addCustomerOwing("C2", "Bob Baker", "bob", "22.00"); // not usable: back to the return address
    addCustomerOwing("C3", "Cy Nomail", "", "33.00");    // bypassed when asked

    DialogScript script;
    script.autoOk();
    chooseEmail(script, EmailType(type), bypass);
    // The only message the run may raise is the completion summary; any other text fails the
    // comparison two lines down.
    const StatementBatchResult result = RunStatementBatch(nullptr);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{summary});
    QVERIFY(result.closeManager);

    const QList<ReceivedMail> mails = server.messages(bypass ? 2 : 3);
    QCOMPARE(mails.size(), bypass ? 2 : 3);
    // All the statements of one run go over a single SMTP connection.
    QCOMPARE(server.connections(), 1);
    const QStringList names{"Ann Able", "Bob Baker", "Cy Nomail"};
    const QStringList amounts{"11.00", "22.00", "33.00"};
    for (int k = 0; k < mails.size(); ++k) {
        const ReceivedMail &m = mails[k];
        QCOMPARE(m.from, QStringLiteral("office@example.com"));
        QCOMPARE(m.to, QStringList{k == 0 ? "ann@example.com" : "office@example.com"});
        QCOMPARE(m.subject, k == 0 ? QStringLiteral("Your statement") : kReturned);
        const QString body = QString::fromUtf8(partOfType(m, QStringLiteral("text/plain"))->data);
        // Text types carry the statement in the text part. PDF only sends a one-line body naming
        // the subject instead.
        if (EmailWithText(EmailType(type))) {
            QVERIFY2(body.contains(QStringLiteral("Account Number: C%1").arg(k + 1)) &&
                         body.contains(QStringLiteral("Total Account Balance Due: ") + amounts[k]),
                     qPrintable(body));
        } else {
            QCOMPARE(body, QStringLiteral("PDF attached for Your statement"));
        }
        const ReceivedPart *pdf = partOfType(m, QStringLiteral("application/pdf"));
        QCOMPARE(pdf != nullptr, EmailWithPdf(EmailType(type)));
        if (pdf) {
            // The attachment name is "Statement-" plus the customer name, and the PDF's text must
            // show that customer's name and amount.
            QCOMPARE(pdf->filename, QStringLiteral("Statement-%1.pdf").arg(names[k]));
            const QString shown = pdfText(pdf->data);
            QVERIFY2(shown.contains(names[k]) && shown.contains(amounts[k]), qPrintable(shown));
        }
    }
    QFETCH(QStringList, lists);
    QCOMPARE(runLists(), lists);
    // A completed run stamps today's date over kEarlierRun.
    QCOMPARE(lastRun(), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
    // The working .txt and .pdf files in the uls folder are gone once the run ends.
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!StmtBatchMode);
}

void TestStatementMail::twoCustomersOfOneName()
{
    SmtpServer server;
    START(server);
    useServer(server.port());
    // Both customers are named Acme, so their PDF names would clash.
    addCustomerOwing("C1", "Acme", "one@example.com", "11.00");
    addCustomerOwing("C2", "Acme", "two@example.com", "22.00");

    DialogScript script;
    script.autoOk();
    chooseEmail(script, EmailType::PdfOnly, false);
    RunStatementBatch(nullptr);
    QVN_VERIFY_DIALOG_SCRIPT(script);

    const QList<ReceivedMail> mails = server.messages(2);
    QCOMPARE(mails.size(), 2);
    QStringList seen;
    for (const ReceivedMail &m : mails) {
        const ReceivedPart *pdf = partOfType(m, QStringLiteral("application/pdf"));
        QVERIFY(pdf);
        const QString shown = pdfText(pdf->data);
        // Each mail reduces to "recipients | attachment name | amounts found in the PDF", so a PDF
        // holding both amounts or the wrong one shows in the comparison.
        seen << m.to.join(',') + " | " + pdf->filename + " | " + (shown.contains("11.00") ? "11.00" : "") +
                    (shown.contains("22.00") ? "22.00" : "");
    }
    // The second customer's file gets "-C2" appended, and each PDF carries only its own customer's
    // balance.
    QCOMPARE(seen, (QStringList{"one@example.com | Statement-Acme.pdf | 11.00",
                                "two@example.com | Statement-Acme-C2.pdf | 22.00"}));
    QCOMPARE(workFiles(), QStringList());
}

void TestStatementMail::brokenOff_data()
{
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("sent");
    // When the connection fails outright, nothing reaches the server.
    QTest::newRow("no connection") << true << QString::fromLatin1(kMailConnectFailedText) << QStringList();
    // The second customer's address is refused: the first message stays sent, the third is not sent.
    QTest::newRow("552 part-way") << false << QString::fromLatin1(kStatementBatchMailTexts.sendFailure) << QStringList{"ann@example.com"};
}

void TestStatementMail::brokenOff()
{
    QFETCH(bool, closedPort);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);
    SmtpServer::Options options;
    options.refuseRecipients = QStringList{"bob@example.com"};
    SmtpServer server(options);
    START(server);
    useServer(closedPort ? SmtpServer::closedPort() : server.port());
    addCustomerOwing("C1", "Ann Able", "ann@example.com", "11.00");
    addCustomerOwing("C2", "Bob Baker", "bob@example.com", "22.00");
    addCustomerOwing("C3", "Cy Able", "cy@example.com", "33.00");

    DialogScript script;
    script.autoOk();
    chooseEmail(script, EmailType::TextAndPdf, false);
    const StatementBatchResult result = RunStatementBatch(nullptr);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{message});
    QVERIFY(result.closeManager);
    QStringList to;
    // Asks the server for the expected number of messages and gathers their recipients in arrival
    // order.
    for (const ReceivedMail &m : server.messages(int(sent.size()), 2000))
        to << m.to;
    QCOMPARE(to, sent);
    // Made again whole next time: the date stays, and no file of the run is left half used.
    QCOMPARE(lastRun(), kEarlierRun);
    QCOMPARE(workFiles(), QStringList());
    // Three entries means one row per customer, with no length-mismatch line, even though sending
    // stopped part-way.
    QCOMPARE(runLists().size(), 3);
    QVERIFY(!StmtBatchMode);
    // No message box is left open after the run returns.
    QVERIFY(!MyMsgBx->isVisible());
}

void TestStatementMail::pdfThatCannotBeWritten()
{
    SmtpServer server;
    START(server);
    useServer(server.port());
    addCustomerOwing("C1", "Ann Able", "ann@example.com", "11.00");
    addCustomerOwing("C2", "Bob Baker", "bob@example.com", "22.00");
    // A folder where the second statement's PDF should go.
    QVERIFY(QDir().mkpath(StatementPdfFileName(QStringLiteral("Bob Baker"))));
    // The guard removes the folder even when a QVERIFY below returns early, so it cannot break
    // later tests.
    const auto folderGoes = qScopeGuard(
        [] { QDir(StatementPdfFileName(QStringLiteral("Bob Baker"))).removeRecursively(); });

    DialogScript script;
    script.autoOk();
    chooseEmail(script, EmailType::TextAndPdf, false);
    bool failed = false;
    try {
        // The write failure must come out of RunStatementBatch as a std::exception rather than as
        // a message.
        RunStatementBatch(nullptr);
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY(!MyMsgBx->isVisible());
    // No mail goes out at all, not even Ann's, whose PDF could be written.
    QCOMPARE(server.messages(0, 500).size(), 0);
    QCOMPARE(lastRun(), kEarlierRun);
    QCOMPARE(workFiles(), QStringList());
    QVERIFY(!StmtBatchMode);
}

QTEST_MAIN(TestStatementMail)
#include "tst_statementmail.moc"

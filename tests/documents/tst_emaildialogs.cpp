// The e-mail and batch option dialogs driven as the user drives them: the batch dialog's modes and their texts by
// BatchMode, its checks, the subject dialog and the single e-mail dialog with their option files written byte
// for byte and read back, the records that name odd choices, and the help topics.

#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/FormsOptions.h"
#include "support/CompanyFolder.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace qvn::test;
using namespace qvn::ui;

namespace {

// An e-mail settings record built by hand from its layout.
QByteArray emailRecord(const QByteArray &subject, const QList<QByteArray> &flags = {}, bool blanks = false)
{
    // The single e-mail dialog's file holds one space in each unused text field, while the subject
    // dialog and the statement bypass file leave them empty; callers choose which with blanks. The
    // field widths are 60, 5, 60, then 70 for the subject, then 60 and 60.
    const QByteArray blank = blanks ? QByteArray(" ") : QByteArray();
    QByteArray b = shortText(blank, 60) + shortText(blank, 5) + shortText(blank, 60) + shortText(subject, 70) +
                   shortText(blank, 60) + shortText(blank, 60);
    // QList::value gives an empty array past the end of the list, so a short list such as {"Y"}
    // fills only the first flag and leaves the other four empty.
    for (int i = 0; i < 5; ++i)
        b += shortText(flags.value(i), 1);
    return b;
}

// Only the return address and the server are set here; every other field keeps its default, so the
// check results depend on these two values alone.
SmtpSettings smtp(const QString &returnAddress, const QString &server)
{
    SmtpSettings s;
    s.returnAddress = returnAddress;
    s.server = server;
    return s;
}

// This pair is accepted as defined by both CheckBatchOptions and CheckEmailSelect, and the dialog
// tests assign it to SmtpConfig once they have seen the refusal.
const SmtpSettings kDefinedSmtp = smtp(QStringLiteral("me@example.com"), QStringLiteral("mail.example.com"));

// Reports whether the widget is enabled, not whether it is visible or checked.
QString onOff(const QWidget *w)
{
    return w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
}

// The batch dialog as the user sees it: texts, mode, and which controls work.
QString batchState(const TInvBatch *d)
{
    // Joining the fields into one string lets a single QCOMPARE show every difference in the
    // dialog state at once.
    return QStringList{d->windowTitle(),
                       d->Label2->text(),
                       d->Label3->text(),
                       d->Button1->text(),
                       d->RBtoPrin->isChecked() ? "printing" : "e-mail",
                       "printer " + onOff(d->BtnPrn),
                       "smtp " + onOff(d->Btnsmtp),
                       "types " + onOff(d->RBPlain) + onOff(d->RBPdf) + onOff(d->RBBoth)}
        .join(QLatin1String(" | "));
}

// Builds the string the dialog form should give once it shows these texts. In e-mail mode the
// printer button is off and the SMTP and type buttons are on; in printing mode each of these is
// reversed.
QString batchState(const BatchModeTexts &t, bool email)
{
    const QString on = email ? QStringLiteral("on") : QStringLiteral("off");
    return QStringList{t.caption,
                       t.label2,
                       t.label3,
                       t.button1,
                       email ? "e-mail" : "printing",
                       "printer " + QString(email ? "off" : "on"),
                       "smtp " + on,
                       "types " + on + on + on}
        .join(QLatin1String(" | "));
}

// The single e-mail dialog: the way, the type, which controls work and the subject.
QString selectState(const TEmailSelect *d)
{
    // The first checked button wins, in the order both, PDF, plain; "none" means no type button is
    // checked.
    const QString type = d->RBBoth->isChecked()    ? "both"
                         : d->RBPdf->isChecked()   ? "PDF"
                         : d->RBPlain->isChecked() ? "plain"
                                                   : "none";
    // A checked SMTP box takes precedence over the mail-program box; "no way" appears only when
    // neither is checked.
    return QStringList{d->CBsmtp->isChecked()    ? "SMTP"
                       : d->CBDefEM->isChecked() ? "mail program"
                                                 : "no way",
                       type, "types " + onOff(d->RBPlain) + onOff(d->RBPdf) + onOff(d->RBBoth),
                       "settings " + onOff(d->Button1), d->EMSubject->text()}
        .join(QLatin1String(" | "));
}

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the library's own types in data rows.
Q_DECLARE_METATYPE(SmtpSettings)
Q_DECLARE_METATYPE(BatchOptionsRefusal)
Q_DECLARE_METATYPE(EmailSelectRefusal)
Q_DECLARE_METATYPE(EmailType)
Q_DECLARE_METATYPE(BatchModeTexts)

class TestEmailDialogs : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each one starts with its own folder, reset globals and
    // fresh dialogs.
    void init();
    // Runs after every test function, even a failed one, and undoes what init set up.
    void cleanup();

    void modeTexts_data();
    void modeTexts();
    void batchOptionsChecks_data();
    void batchOptionsChecks();
    void emailSelectChecks_data();
    void emailSelectChecks();
    void singleChoiceOfRecord_data();
    void singleChoiceOfRecord();

    void batchDialogSwitchesModes_data();
    void batchDialogSwitchesModes();
    void batchDialogRefusesAndConfirms();
    void batchDialogHelpTopic_data();
    void batchDialogHelpTopic();
    void otherHelpTopics();
    void subjectDialogSavesAndReloadsByteExact_data();
    void subjectDialogSavesAndReloadsByteExact();
    void singleEmailDialogSavesAndReloadsByteExact_data();
    void singleEmailDialogSavesAndReloadsByteExact();
    void mailProgramMeansPlainText();
    void statementPrintBypassFile();
    void unreadableOptionsFileRaises();

private:
    // Resolves an options file name inside the company folder of the current test.
    QString uls(const QString &name) const { return m_dir->ulsPath(name); }
    // Created in init and deleted in cleanup, so it is null between tests.
    CompanyFolder *m_dir = nullptr;
};

void TestEmailDialogs::init()
{
    m_dir = new CompanyFolder(CompanyFolder::Uls);
    // The dialogs resolve their option files under StartFolder, so pointing it at the new folder
    // keeps each test's files apart.
    StartFolder = m_dir->path();
    // SMTP and form settings are globals that the dialogs read. Resetting them stops a value set
    // by one test, such as kDefinedSmtp, from reaching the next.
    SmtpConfig = SmtpSettings{};
    FormSettings = qvn::FormSettingsRecord{};
    // The global dialog pointers are recreated for each test, so widget state from one test cannot
    // show up in another.
    InvBatch = new TInvBatch;
    SetEmail = new TSetEmail;
    EmailSelect = new TEmailSelect;
}

void TestEmailDialogs::cleanup()
{
    // The dialogs are deleted before the folder, and the pointers are reset so that no later code
    // reaches a freed dialog.
    delete InvBatch;
    delete SetEmail;
    delete EmailSelect;
    InvBatch = nullptr;
    SetEmail = nullptr;
    EmailSelect = nullptr;
    // Tests set BatchMode, and the batch dialog reads it, for example to pick its help topic.
    BatchMode.clear();
    StartFolder.clear();
    delete m_dir;
    m_dir = nullptr;
    // Called only after the dialogs are deleted and the pointers reset.
    verifyNoTopLevelWindowsLeft();
}

void TestEmailDialogs::modeTexts_data()
{
    QTest::addColumn<QString>("batchMode");
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("packingSlip");
    QTest::addColumn<bool>("fileCopy");
    QTest::addColumn<BatchModeTexts>("texts");
    // The packing-slip and file-copy flags change the labels only for invoices in printing mode.
    // For example, "P print" passes both flags as true and still gets " " and "(No packing slips
    // or copies.)", and every e-mail row gets "* E-Mail Mode *" whatever the flags are.
    QTest::newRow("I print, both off") << "I" << false << false << false << BatchModeTexts{"Batch Print Invoices", "Packing Slips are turned off.", "File Copies are turned off.", "&Print"};
    QTest::newRow("I print, both on") << "I" << false << true << true << BatchModeTexts{"Batch Print Invoices", "Packing Slips will be printed.", "File Copies will be printed.", "&Print"};
    QTest::newRow("P print") << "P" << false << true << true << BatchModeTexts{"Batch Print Purchase Orders", " ", "(No packing slips or copies.)", "&Print"};
    QTest::newRow("S print") << "S" << false << true << true << BatchModeTexts{"Batch Print Customer Statements", " ", " ", "&Print"};
    QTest::newRow("I e-mail") << "I" << true << true << true << BatchModeTexts{"Batch E-Mail Invoices", "* E-Mail Mode *", "(No packing slips or copies.)", "&E-Mail"};
    QTest::newRow("P e-mail") << "P" << true << false << false << BatchModeTexts{"Batch E-Mail Purchase Orders", "* E-Mail Mode *", "(No packing slips or copies.)", "&E-Mail"};
    QTest::newRow("S e-mail") << "S" << true << false << false << BatchModeTexts{"Batch E-Mail Customer Statements", "* E-Mail Mode *", " ", "&E-Mail"};
}

void TestEmailDialogs::modeTexts()
{
    QFETCH(QString, batchMode);
    QFETCH(bool, email);
    QFETCH(bool, packingSlip);
    QFETCH(bool, fileCopy);
    QFETCH(BatchModeTexts, texts);
    QCOMPARE(InvBatchModeTexts(batchMode, email, packingSlip, fileCopy), texts);
}

void TestEmailDialogs::batchOptionsChecks_data()
{
    QTest::addColumn<QString>("batchNum");
    QTest::addColumn<bool>("email");
    QTest::addColumn<SmtpSettings>("settings");
    QTest::addColumn<BatchOptionsRefusal>("refusal");
    const SmtpSettings none;
    // A blank or all-space number is refused in both modes. A number larger than the document
    // count is accepted. The SMTP settings are checked only in e-mail mode.
    QTest::newRow("no number, printing") << "" << false << kDefinedSmtp << BatchOptionsRefusal::NoNumber;
    QTest::newRow("blank number, e-mail") << "  " << true << kDefinedSmtp << BatchOptionsRefusal::NoNumber;
    QTest::newRow("printing ignores SMTP") << "5" << false << none << BatchOptionsRefusal::None;
    QTest::newRow("more than there are") << "9999" << true << kDefinedSmtp << BatchOptionsRefusal::None;
    // The rows show "a@" and " mx " refused while "mx1" is accepted, so the server appears to be
    // counted without its surrounding spaces.
    QTest::newRow("return address of 2") << "5" << true << smtp("a@", "mail.example.com") << BatchOptionsRefusal::SmtpNotDefined;
    QTest::newRow("server of 2") << "5" << true << smtp("me@example.com", " mx ") << BatchOptionsRefusal::SmtpNotDefined;
    QTest::newRow("server of 3") << "5" << true << smtp("me@example.com", "mx1") << BatchOptionsRefusal::None;
    // A return address without an @, or with a control character, is refused even when the server
    // is valid.
    QTest::newRow("return address not usable: no @") << "5" << true << smtp("me.example", "mail.example.com") << BatchOptionsRefusal::SmtpNotDefined;
    QTest::newRow("return address not usable: control character") << "5" << true << smtp("me@exa\nmple.com", "mail.example.com") << BatchOptionsRefusal::SmtpNotDefined;
}

void TestEmailDialogs::batchOptionsChecks()
{
    QFETCH(QString, batchNum);
    QFETCH(bool, email);
    QFETCH(SmtpSettings, settings);
    QFETCH(BatchOptionsRefusal, refusal);
    QCOMPARE(CheckBatchOptions(batchNum, email, settings), refusal);
}

void TestEmailDialogs::emailSelectChecks_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("smtp");
    QTest::addColumn<SmtpSettings>("settings");
    QTest::addColumn<EmailSelectRefusal>("refusal");
    // The subject is checked first: an all-space subject is refused even though SMTP is off.
    QTest::newRow("blank subject") << "   " << false << kDefinedSmtp << EmailSelectRefusal::NoSubject;
    QTest::newRow("mail program ignores SMTP") << "Invoice" << false << SmtpSettings() << EmailSelectRefusal::None;
    // "mx" is too short a server, so it is refused as not defined, just as " mx " is in the batch
    // checks.
    QTest::newRow("SMTP not defined") << "Invoice" << true << smtp("me@example.com", "mx") << EmailSelectRefusal::SmtpNotDefined;
    QTest::newRow("SMTP defined") << "Invoice" << true << kDefinedSmtp << EmailSelectRefusal::None;
}

void TestEmailDialogs::emailSelectChecks()
{
    QFETCH(QString, subject);
    QFETCH(bool, smtp);
    QFETCH(SmtpSettings, settings);
    QFETCH(EmailSelectRefusal, refusal);
    QCOMPARE(CheckEmailSelect(subject, smtp, settings), refusal);
}

void TestEmailDialogs::singleChoiceOfRecord_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("defaultProgram");
    QTest::addColumn<EmailType>("type");
    // The flag order is mail program, SMTP, plain, PDF, both. The file written for SMTP with both
    // types holds N, Y, N, N, Y, which matches this order.
    QTest::newRow("mail program") << QStringList{"Y", "N", "Y", "N", "N"} << true << EmailType::PlainText;
    QTest::newRow("SMTP, PDF") << QStringList{"N", "Y", "N", "Y", "N"} << false << EmailType::PdfOnly;
    QTest::newRow("SMTP, both") << QStringList{"N", "Y", "N", "N", "Y"} << false << EmailType::TextAndPdf;
    // When both ways are set, SMTP wins. With the mail program, or with no way at all, the type is
    // always plain text, whatever the type flags say.
    QTest::newRow("both ways: the later wins") << QStringList{"Y", "Y", "N", "Y", "N"} << false << EmailType::PdfOnly;
    QTest::newRow("no way: the mail program") << QStringList{"N", "N", "N", "Y", "N"} << true << EmailType::PlainText;
    // An empty record falls back to the mail program with plain text.
    QTest::newRow("zeroed record: the mail program") << QStringList{"", "", "", "", ""} << true << EmailType::PlainText;
    QTest::newRow("SMTP, no type: plain") << QStringList{"N", "Y", "", "", ""} << false << EmailType::PlainText;
    QTest::newRow("mail program with a PDF flag: plain") << QStringList{"Y", "N", "N", "N", "Y"} << true << EmailType::PlainText;
}

void TestEmailDialogs::singleChoiceOfRecord()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, defaultProgram);
    QFETCH(EmailType, type);
    qvn::EmailSettingsRecord r;
    // The spaces around the subject check that SingleEmailChoiceOf trims it: "  Invoice  " becomes
    // "Invoice".
    r.subject = QStringLiteral("  Invoice  ");
    // Pointers to the five flag members let the loop fill them by index from the data row.
    QString *fields[] = {&r.flag1, &r.flag2, &r.flag3, &r.flag4, &r.flag5};
    for (int i = 0; i < 5; ++i)
        *fields[i] = flags[i];
    const SingleEmailChoice c = SingleEmailChoiceOf(r);
    QCOMPARE(c.defaultProgram, defaultProgram);
    QCOMPARE(c.type, type);
    QCOMPARE(c.subject, QStringLiteral("Invoice"));
}

void TestEmailDialogs::batchDialogSwitchesModes_data()
{
    QTest::addColumn<QString>("batchMode");
    QTest::newRow("invoices") << "I";
    QTest::newRow("purchase orders") << "P";
    QTest::newRow("statements") << "S";
}

void TestEmailDialogs::batchDialogSwitchesModes()
{
    QFETCH(QString, batchMode);
    // BatchMode and FormSettings are globals that the dialog reads while it shows.
    BatchMode = batchMode;
    FormSettings.packingSlip = true;
    // Both text sets use the same packing-slip and file-copy values, so they differ only by mode.
    // The test relies on the dialog switching between exactly these texts.
    const BatchModeTexts print = InvBatchModeTexts(batchMode, false, true, false);
    const BatchModeTexts email = InvBatchModeTexts(batchMode, true, true, false);
    // Prepared once for both showings. The second showing checks that a cancelled run, left in
    // e-mail mode with both types, does not carry over.
    InvBatch->prepare(print, QStringLiteral("There are 4 documents to process."), 4);

    DialogScript script;
    QStringList seen;
    for (int showing = 0; showing < 2; ++showing) {
        script.onModal<TInvBatch>([&](TInvBatch *d) {
            // Every showing starts printing, plain text, with the texts of printing and the focus on confirming.
            seen << batchState(d) << d->Label1->text()
                 << (d->RBPlain->isChecked() && d->focusWidget() == d->Button1 ? "plain, focus on Button1" : "other");
            // Clicking a radio button, rather than setting it, runs the dialog's own mode switch,
            // the same path a user's click would take.
            d->RBtoEmail->click();
            seen << batchState(d);
            d->RBtoPrin->click();
            seen << batchState(d);
            d->RBtoEmail->click();
            d->RBBoth->click();
            // Button2 cancels the batch dialog, so ShowModal returns mrCancel.
            d->Button2->click();
            return DialogScript::FormResult;
        });
        QCOMPARE(ShowModal(InvBatch), int(mrCancel));
    }
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QStringList once{batchState(print, false), "There are 4 documents to process.", "plain, focus on Button1",
                           batchState(email, true), batchState(print, false)};
    // The same five states must be seen in both showings.
    QCOMPARE(seen, once + once);
}

void TestEmailDialogs::batchDialogRefusesAndConfirms()
{
    BatchMode = QStringLiteral("I");
    // The count of 7 passed here is what the dialog first offers as the batch number.
    InvBatch->prepare(InvBatchModeTexts(BatchMode, false, false, false), QStringLiteral("There are 7 invoice(s)."), 7);
    DialogScript script;
    // autoOk answers each message box, so the refusals below do not block the script.
    script.autoOk();
    QStringList focus;
    bool stayedOpen = true;
    QString offered;
    script.onModal<TInvBatch>([&](TInvBatch *d) {
        offered = d->BatchNum->text();
        d->RBtoEmail->click();
        d->RBPdf->click();
        d->BatchNum->clear();
        // An empty number is refused with an information box captioned "Print Number", and the
        // focus moves to BatchNum. Only this refusal records the focus.
        d->Button1->click();
        focus << (d->focusWidget() ? d->focusWidget()->objectName() : QString());
        d->BatchNum->setText(QStringLiteral("3"));
        d->Button1->click(); // the SMTP settings are not defined yet
        // A refused confirm leaves the dialog open with no result, so the script can go on in the
        // same showing.
        stayedOpen = d->isVisible() && d->result() == mrNone;
        // The dialog reads the global SmtpConfig when Button1 is clicked, so setting it here is
        // enough for the next click to be accepted.
        SmtpConfig = kDefinedSmtp;
        d->Button1->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(InvBatch), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(offered, QStringLiteral("7"));
    QVERIFY(stayedOpen);
    QCOMPARE(focus, QStringList{"BatchNum"});
    // Exactly two messages are expected, one for each refusal, in the order they happened.
    QCOMPARE(script.messageTexts(), (QStringList{kNoBatchNumberText, kSmtpNotDefinedText}));
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Print Number"));
    QCOMPARE(script.messages().at(0).type, MsgType::Information);
    QCOMPARE(script.messages().at(1).type, MsgType::Custom);
    // The choices made before confirming are kept: e-mail mode, PDF only, and the number 3 typed
    // over the 7 that was offered.
    QVERIFY(InvBatch->emailMode());
    QCOMPARE(InvBatch->emailType(), EmailType::PdfOnly);
    QCOMPARE(InvBatch->batchNumber(), 3);
}

void TestEmailDialogs::batchDialogHelpTopic_data()
{
    QTest::addColumn<QString>("batchMode");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("topic");
    QTest::newRow("purchase orders") << "P" << "There are 2 Purchase Order(s) to process." << "Print / Batch Print PO";
    // An empty BatchMode still gives the purchase-order topic when Label1 names "PO(s)".
    // Statements share the invoice topic.
    QTest::newRow("a line naming PO(s)") << "" << "There are 2 PO(s) to process." << "Print / Batch Print PO";
    QTest::newRow("invoices") << "I" << "There are 2 invoice(s) to process." << "Print/Batch-Print Invoice";
    QTest::newRow("statements") << "S" << "There are 2 Customer Statements to process." << "Print/Batch-Print Invoice";
}

void TestEmailDialogs::batchDialogHelpTopic()
{
    QFETCH(QString, batchMode);
    QFETCH(QString, label1);
    QFETCH(QString, topic);
    BatchMode = batchMode;
    DialogScript script;
    script.autoOk();
    InvBatch->Label1->setText(label1);
    // The help button works without the dialog being shown. The expected message is the
    // not-installed text that names the topic, so comparing the texts checks which topic was
    // chosen.
    InvBatch->BPHelp->click();
    QCOMPARE(script.messageTexts(), QStringList{qvn::sys::HelpNotInstalledText(topic)});
}

void TestEmailDialogs::otherHelpTopics()
{
    DialogScript script;
    script.autoOk();
    // Each dialog asks for its own topic; the messages are compared in the order of the clicks.
    SetEmail->HlpBtn->click();
    EmailSelect->HlpBtn->click();
    QCOMPARE(script.messageTexts(), (QStringList{qvn::sys::HelpNotInstalledText(QStringLiteral("Email Statements")),
                                                 qvn::sys::HelpNotInstalledText(QStringLiteral("Email Invoice"))}));
}

void TestEmailDialogs::subjectDialogSavesAndReloadsByteExact_data()
{
    QTest::addColumn<QString>("file");
    // Each kind of document has its own file, but every file uses the same record layout.
    QTest::newRow("invoices") << "SetBInv.qvs";
    QTest::newRow("purchase orders") << "SetBPO.qvs";
    QTest::newRow("statements") << "SetBStmnt.qvs";
}

void TestEmailDialogs::subjectDialogSavesAndReloadsByteExact()
{
    QFETCH(QString, file);
    const SetEmailTexts texts{QStringLiteral("Batch Email Invoices"),
                              QStringLiteral("There are 3 invoices to email..."),
                              QStringLiteral("Packing Slips/File Copies will not be processed."),
                              QStringLiteral("Bypass Customers without an email address")};
    DialogScript script;
    script.autoOk();
    QString focused;
    QStringList shown;
    script.onModal<TSetEmail>([&](TSetEmail *d) {
        shown << d->windowTitle() << d->Label8->text() << d->Label7->text() << d->CheckBox2->text();
        // A subject of spaces alone is refused with kNoSubjectLineText, and the focus is moved to
        // Edit4.
        d->Edit4->setText(QStringLiteral("   "));
        d->Button1->click();
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        // The saved subject is trimmed. CheckBox2 starts unchecked when there is no file, so one
        // click turns the bypass on.
        d->Edit4->setText(QStringLiteral("  Your invoice from Acme  "));
        d->CheckBox2->click();
        d->Button1->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(AskBatchEmailOptions(file, texts), (BatchEmailChoice{"Your invoice from Acme", true}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, (QStringList{texts.caption, texts.label8, texts.label7, texts.checkBox2}));
    QCOMPARE(script.messageTexts(), QStringList{kNoSubjectLineText});
    QCOMPARE(focused, QStringLiteral("Edit4"));
    // The bypass is stored as a "Y" in the first flag, with empty text fields around the subject.
    const QByteArray expected = emailRecord("Your invoice from Acme", {"Y"});
    QCOMPARE(readAll(uls(file)), expected);
    // The file may be read and written only by its owner.
    QCOMPARE(modeOf(uls(file)), mode_t(0600));

    // A fresh dialog shows what the file holds; confirmed unchanged, the file is the same to the byte.
    delete SetEmail;
    SetEmail = new TSetEmail;
    QString reloaded;
    script.onModal<TSetEmail>([&](TSetEmail *d) {
        reloaded = d->Edit4->text() + (d->CheckBox2->isChecked() ? " | bypass" : " | no bypass");
        d->Button1->click();
        return DialogScript::FormResult;
    });
    QVERIFY(AskBatchEmailOptions(file, texts));
    QCOMPARE(reloaded, QStringLiteral("Your invoice from Acme | bypass"));
    QCOMPARE(readAll(uls(file)), expected);

    // Cancelled: nothing, and the file as it was.
    script.onModal<TSetEmail>([](TSetEmail *d) {
        d->Edit4->setText(QStringLiteral("Other"));
        d->Button2->click();
        return DialogScript::FormResult;
    });
    QVERIFY(!AskBatchEmailOptions(file, texts));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(readAll(uls(file)), expected);
}

void TestEmailDialogs::singleEmailDialogSavesAndReloadsByteExact_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::newRow("invoice") << "SetOpsEM.qvs" << "Email Invoice I1001";
    QTest::newRow("purchase order") << "POemOP.qvs" << "Email Purchase Order P2002";
}

void TestEmailDialogs::singleEmailDialogSavesAndReloadsByteExact()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    DialogScript script;
    script.autoOk();
    QStringList seen;
    script.onModal<TEmailSelect>([&](TEmailSelect *d) {
        seen << d->windowTitle() << selectState(d);
        // In this dialog Button2 confirms and Button3 cancels.
        d->Button2->click(); // no subject
        // Turning on SMTP enables all three type buttons and the settings button; the type stays
        // plain until another is clicked.
        d->CBsmtp->click();
        seen << selectState(d);
        d->RBBoth->click();
        d->EMSubject->setText(QStringLiteral(" Invoice & Co "));
        d->Button2->click(); // SMTP not defined
        // The dialog reads the global SmtpConfig at confirm time, as the batch dialog does, so the
        // third click is accepted.
        SmtpConfig = kDefinedSmtp;
        d->Button2->click();
        return DialogScript::FormResult;
    });
    // The subject " Invoice & Co " comes back trimmed.
    QCOMPARE(AskSingleEmailOptions(file, caption), (SingleEmailChoice{false, EmailType::TextAndPdf, "Invoice & Co"}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Without a file: the mail program, plain text, no subject.
    QCOMPARE(seen, (QStringList{caption, "mail program | plain | types onoffoff | settings off | ",
                                "SMTP | plain | types ononon | settings on | "}));
    QCOMPARE(script.messageTexts(), (QStringList{kNoEmailSubjectText, kSmtpNotDefinedText}));
    // The record holds SMTP and both types as N, Y, N, N, Y, and one space in each unused text
    // field.
    const QByteArray expected = emailRecord("Invoice & Co", {"N", "Y", "N", "N", "Y"}, true);
    QCOMPARE(readAll(uls(file)), expected);

    // A new dialog makes the reload below show only what the file holds.
    delete EmailSelect;
    EmailSelect = new TEmailSelect;
    QString reloaded;
    script.onModal<TEmailSelect>([&](TEmailSelect *d) {
        reloaded = selectState(d);
        d->Button2->click();
        return DialogScript::FormResult;
    });
    QVERIFY(AskSingleEmailOptions(file, caption));
    QCOMPARE(reloaded, QStringLiteral("SMTP | both | types ononon | settings on | Invoice & Co"));
    QCOMPARE(readAll(uls(file)), expected);

    script.onModal<TEmailSelect>([](TEmailSelect *d) {
        // The choice changed before cancelling must not reach the file.
        d->CBDefEM->click();
        d->Button3->click();
        return DialogScript::FormResult;
    });
    QVERIFY(!AskSingleEmailOptions(file, caption));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(readAll(uls(file)), expected);
}

void TestEmailDialogs::mailProgramMeansPlainText()
{
    // The file starts as SMTP with PDF only, so the dialog opens in that state.
    writeAll(uls(QStringLiteral("SetOpsEM.qvs")), emailRecord("Quote", {"N", "Y", "N", "Y", "N"}, true));
    DialogScript script;
    QStringList seen;
    script.onModal<TEmailSelect>([&](TEmailSelect *d) {
        seen << selectState(d);
        // Choosing the mail program forces plain text and disables the PDF, both and settings
        // buttons.
        d->CBDefEM->click();
        seen << selectState(d);
        d->Button2->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(AskSingleEmailOptions(QStringLiteral("SetOpsEM.qvs"), QStringLiteral("Email Quote Q1")),
             (SingleEmailChoice{true, EmailType::PlainText, "Quote"}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(seen, (QStringList{"SMTP | PDF | types ononon | settings on | Quote",
                                "mail program | plain | types onoffoff | settings off | Quote"}));
    // The PDF flag is cleared in the saved record and the plain flag is set, so the file agrees
    // with the returned choice.
    QCOMPARE(readAll(uls(QStringLiteral("SetOpsEM.qvs"))), emailRecord("Quote", {"Y", "N", "Y", "N", "N"}, true));
}

void TestEmailDialogs::statementPrintBypassFile()
{
    // With no SetBSP.qvs the load returns an empty result, not false.
    QVERIFY(!LoadStatementPrintBypass());
    SaveStatementPrintBypass(true);
    // The bypass is stored as "Y" in the second flag. The first flag and every text field are left
    // empty.
    QCOMPARE(readAll(uls(QStringLiteral("SetBSP.qvs"))), emailRecord("", {"", "Y"}));
    QCOMPARE(LoadStatementPrintBypass(), std::optional<bool>(true));
    SaveStatementPrintBypass(false);
    // A saved false reads back as false, not as an empty result.
    QCOMPARE(LoadStatementPrintBypass(), std::optional<bool>(false));
}

void TestEmailDialogs::unreadableOptionsFileRaises()
{
    // A directory with the option file's name makes reading and writing that file fail.
    QVERIFY(QDir(m_dir->ulsPath()).mkdir(QStringLiteral("SetOpsEM.qvs")));
    // Both load and save must throw instead of falling back to defaults.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, LoadSingleEmailOptions(QStringLiteral("SetOpsEM.qvs")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             SaveSingleEmailOptions(QStringLiteral("SetOpsEM.qvs"), SingleEmailChoice{}));
}

// QTEST_MAIN provides main() and the application object that the widgets need. The moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestEmailDialogs)
#include "tst_emaildialogs.moc"

// The workstation's SMTP settings: the checks of the dialog, the loading rules (trimmed texts, authentication
// from the login), "SetEM.qvs" written byte for byte and owner-only through the dialog, Cancel and the close box,
// and a failed write that leaves the old file whole.

#include "app/MainForm.h"
#include "platform/files/AtomicFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Colors.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/SmtpSettings.h"
#include "support/CompanyFolder.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;
using namespace qvn::ui;

namespace {

// Builds the expected SetEM.qvs bytes. There are six fixed-width text fields, in file order server
// 60, port 5, return address 60, subject 70, password 60, login 60, each made by shortText,
// followed by ten zero bytes.
QByteArray smtpBytes(const QByteArray &server, const QByteArray &port, const QByteArray &from,
                     const QByteArray &password, const QByteArray &login, const QByteArray &subject = " ")
{
    QByteArray b = shortText(server, 60) + shortText(port, 5) + shortText(from, 60) + shortText(subject, 70) +
                   shortText(password, 60) + shortText(login, 60);
    b += QByteArray(10, '\0'); // the five flags, empty
    return b;
}

// Arguments come in the order return address, server, port, which differs from smtpBytes where the
// server is first.
SmtpSettings settings(const QString &from, const QString &server, const QString &port, bool auth,
                      const QString &login = QString(), const QString &password = QString())
{
    SmtpSettings s;
    s.returnAddress = from;
    s.server = server;
    s.port = port;
    s.authenticate = auth;
    s.userLogin = login;
    s.password = password;
    return s;
}

} // namespace

// Both types become QFETCH columns in checks_data.
Q_DECLARE_METATYPE(SmtpSettings)
Q_DECLARE_METATYPE(SmtpBox)

class TestEmailConfig : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void loadTrimsAndTicksFromTheLogin_data();
    void loadTrimsAndTicksFromTheLogin();
    void missingFileKeepsWhatIsHeld();

    void startLoadsTheSettingsTheDialogShowsAndMasksThePassword();
    void dialogSavesByteExactOwnerOnlyAndReloads();
    void dialogRefusesAndFocusesTheBox_data();
    void dialogRefusesAndFocusesTheBox();
    void cancelWritesNothingAndKeepsTheSendersSettings();
    void closeBoxSavesOnlyWhatOkWouldTake();
    void closeBoxWithoutChangesAlwaysCloses();
    void untickedLoginIsKeptAndTicksAgain();
    void failedWriteKeepsTheOldFileAndTheDialogOpen();
    void showingReloadsAndFocusesHelp();
    void menuItemOpensTheDialog();

private:
    // Path of a file inside the company folder's uls area, where SetEM.qvs is read and written.
    QString uls(const QString &name) const { return m_dir->ulsPath(name); }
    CompanyFolder *m_dir = nullptr;
};

void TestEmailConfig::init()
{
    // Each test gets a fresh folder, the default SmtpConfig and EmailConfigSave off, so nothing
    // carries over from an earlier test.
    m_dir = new CompanyFolder(CompanyFolder::Uls);
    StartFolder = m_dir->path();
    SmtpConfig = SmtpSettings{};
    EmailConfigSave = false;
}

void TestEmailConfig::cleanup()
{
    // Drops any injected rename failure before the next test.
    qvn::testing::setBeforeRenameHook({});
    StartFolder.clear();
    delete m_dir;
    m_dir = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestEmailConfig::checks_data()
{
    // The rows show the order of checks: return address, then server, port, login, password, with
    // only the first failing box reported. The return address is trimmed first, must not start
    // with "@" or ".", and needs a dot somewhere ("a.b@c" passes). The server must be longer than
    // one character after trimming. The port is refused only when blank. Login and password, each
    // at least two characters, are checked only when authentication is ticked.
    QTest::addColumn<SmtpSettings>("input");
    QTest::addColumn<SmtpBox>("box");
    QTest::addColumn<QString>("message");
    const QString badFrom = QString::fromLatin1(kBadReturnAddressText);
    const QString badServer = QString::fromLatin1(kBadSmtpServerText);
    const QString noLogin = QString::fromLatin1(kLoginMissingText);
    const QString noPassword = QString::fromLatin1(kPasswordMissingText);
    QTest::newRow("all good") << settings("me@example.com", "smtp.example.com", "25", false) << SmtpBox::None << QString();
    QTest::newRow("@ in position 2") << settings("a@bc.d", "mx", "25", false) << SmtpBox::None << QString();
    QTest::newRow("starts with @") << settings("@a.b", "mx", "25", false) << SmtpBox::ReturnAddress << badFrom;
    QTest::newRow("blanks before @ are cut first") << settings("  @a.b", "mx", "25", false) << SmtpBox::ReturnAddress << badFrom;
    QTest::newRow("only dot before @") << settings("a.b@c", "mx", "25", false) << SmtpBox::None << QString();
    QTest::newRow("no dot") << settings("ab@cd", "mx", "25", false) << SmtpBox::ReturnAddress << badFrom;
    QTest::newRow("dot first") << settings(".a@b.c", "mx", "25", false) << SmtpBox::ReturnAddress << badFrom;
    QTest::newRow("address before server") << settings("", "", "", false) << SmtpBox::ReturnAddress << badFrom;
    QTest::newRow("server of one character") << settings("a@b.c", " x ", "25", false) << SmtpBox::Server << badServer;
    QTest::newRow("port blank") << settings("a@b.c", "mx", "  ", false) << SmtpBox::Port << QString::fromLatin1(kBadPortText);
    QTest::newRow("port of letters passes") << settings("a@b.c", "mx", "ab", false) << SmtpBox::None << QString();
    QTest::newRow("login needed") << settings("a@b.c", "mx", "25", true, " a ", "pw") << SmtpBox::UserLogin << noLogin;
    QTest::newRow("password needed") << settings("a@b.c", "mx", "25", true, "me", "p") << SmtpBox::Password << noPassword;
    QTest::newRow("login before password") << settings("a@b.c", "mx", "25", true) << SmtpBox::UserLogin << noLogin;
    QTest::newRow("no authentication, no login") << settings("a@b.c", "mx", "25", false, "", "") << SmtpBox::None << QString();
}

void TestEmailConfig::checks()
{
    QFETCH(SmtpSettings, input);
    QFETCH(SmtpBox, box);
    QFETCH(QString, message);
    // An accepted input yields box None and an empty message.
    const SmtpCheck check = CheckSmtpSettings(input);
    QCOMPARE(check.box, box);
    QCOMPARE(check.message, message);
}

void TestEmailConfig::loadTrimsAndTicksFromTheLogin_data()
{
    // Authentication is ticked on load only when the trimmed login has at least two characters; a
    // tab counts as blank.
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<bool>("authenticate");
    QTest::newRow("two characters") << QByteArray("ab") << true;
    QTest::newRow("one character") << QByteArray("a") << false;
    QTest::newRow("one character in blanks") << QByteArray(" a\t") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestEmailConfig::loadTrimsAndTicksFromTheLogin()
{
    QFETCH(QByteArray, login);
    QFETCH(bool, authenticate);
    // Every stored text is padded, and loading trims each one.
    writeAll(uls(QStringLiteral("SetEM.qvs")),
             smtpBytes(" mail.example.com ", " 587", "me@example.com ", " pw ", login));
    SmtpSettings s;
    QVERIFY(LoadSmtpSettings(UlsFolder(), &s).complete());
    QCOMPARE(s.server, QStringLiteral("mail.example.com"));
    QCOMPARE(s.port, QStringLiteral("587"));
    QCOMPARE(s.returnAddress, QStringLiteral("me@example.com"));
    QCOMPARE(s.password, QStringLiteral("pw"));
    QCOMPARE(s.userLogin, QString::fromLatin1(login).trimmed());
    QCOMPARE(s.authenticate, authenticate);
}

void TestEmailConfig::missingFileKeepsWhatIsHeld()
{
    SmtpSettings s;
    // A missing file reports exists as false and leaves the settings at their defaults.
    QVERIFY(!LoadSmtpSettings(UlsFolder(), &s).exists);
    QCOMPARE(s, SmtpSettings{}); // the port "25", the rest empty
    QCOMPARE(s.port, QStringLiteral("25"));
    // The held settings are made with authentication off, and come back with it on because of the
    // login "me".
    s = settings("a@b.c", "mx", "26", false, "me", "pw");
    LoadSmtpSettings(UlsFolder(), &s);
    QCOMPARE(s.server, QStringLiteral("mx"));
    QVERIFY(s.authenticate); // the rule applies to what the boxes hold
}

// ---------------------------------------------------------------------------------------------------------------

void TestEmailConfig::startLoadsTheSettingsTheDialogShowsAndMasksThePassword()
{
    writeAll(uls(QStringLiteral("SetEM.qvs")), smtpBytes("mail.example.com", "25", "me@example.com", "s3cret", "me"));
    // Fills the SmtpConfig global from the file.
    LoadSmtpSettingsAtStart();
    // The senders have the settings before the dialog is ever made.
    QCOMPARE(SmtpConfig, settings("me@example.com", "mail.example.com", "25", true, "me", "s3cret"));
    TEmailConfig dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("SMTP Email Settings"));
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("mail.example.com"));
    QVERIFY(dlg.CheckBox1->isChecked());
    QVERIFY(dlg.Edit5->isEnabled() && dlg.Edit6->isEnabled());
    QCOMPARE(dlg.Edit6->echoMode(), QLineEdit::Password);
    // The password character is '@', so the six characters of "s3cret" show as six '@'.
    QCOMPARE(dlg.Edit6->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dlg.Edit6), int('@'));
    QCOMPARE(dlg.Edit6->displayText(), QStringLiteral("@@@@@@"));
    // The box lengths match the field widths of the file: 60 each, and 5 for the port.
    for (QLineEdit *e : {dlg.Edit1, dlg.Edit3, dlg.Edit5, dlg.Edit6})
        QCOMPARE(e->maxLength(), 60);
    QCOMPARE(dlg.Edit2->maxLength(), 5);

    // Unticking authentication disables the login and password boxes and Label6.
    dlg.CheckBox1->click();
    QVERIFY(!dlg.Edit5->isEnabled() && !dlg.Edit6->isEnabled());
    QVERIFY(!dlg.findChild<QLabel *>(QStringLiteral("Label6"))->isEnabled());
}

void TestEmailConfig::dialogSavesByteExactOwnerOnlyAndReloads()
{
    // The shipped default, readable by everybody and spelled as shipped.
    writeAll(uls(QStringLiteral("SetEm.qvs")), smtpBytes("", "25", "", "", ""));
    // The file is readable by group and others before the save.
    QVERIFY(QFile::setPermissions(uls(QStringLiteral("SetEm.qvs")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Server and port are trimmed in the file, while the inner blank of "pa ss" survives.
    const QByteArray expected = smtpBytes("smtp.example.com", "2525", "me@example.com", "pa ss", "login");
    {
        LoadSmtpSettingsAtStart();
        TEmailConfig dlg;
        DialogScript script;
        script.onModal<TEmailConfig>([](TEmailConfig *d) {
            d->Edit1->setText(QStringLiteral("  smtp.example.com "));
            d->Edit2->setText(QStringLiteral(" 2525"));
            d->Edit3->setText(QStringLiteral("me@example.com"));
            // Ticks authentication, which the shipped default with an empty login leaves off.
            d->CheckBox1->click();
            d->Edit5->setText(QStringLiteral("login"));
            d->Edit6->setText(QStringLiteral(" pa ss "));
            d->OKBtn->click();
            return DialogScript::FormResult;
        });
        QCOMPARE(ShowModal(&dlg), int(mrOk));
        QVN_VERIFY_DIALOG_SCRIPT(script);
        // After OK the box shows its trimmed text.
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("smtp.example.com"));
    }
    // Only the existing spelling "SetEm.qvs" remains: the save reuses that name, and the folder
    // holds no second file or leftover temporary file.
    QCOMPARE(QDir(m_dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"SetEm.qvs"});
    QCOMPARE(readAll(uls(QStringLiteral("SetEm.qvs"))), expected);
    // The save leaves the file readable and writable by its owner only.
    QCOMPARE(modeOf(uls(QStringLiteral("SetEm.qvs"))), mode_t(0600));
    QCOMPARE(SmtpConfig, settings("me@example.com", "smtp.example.com", "2525", true, "login", "pa ss"));

    // Loaded again and confirmed unchanged: the same bytes.
    SmtpConfig = SmtpSettings{};
    LoadSmtpSettingsAtStart();
    TEmailConfig again;
    QCOMPARE(again.Edit6->text(), QStringLiteral("pa ss"));
    DialogScript script;
    script.onModal<TEmailConfig>([](TEmailConfig *d) {
        d->OKBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&again), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // A second OK without changes writes the same bytes.
    QCOMPARE(readAll(uls(QStringLiteral("SetEm.qvs"))), expected);
}

void TestEmailConfig::dialogRefusesAndFocusesTheBox_data()
{
    // Each row names a box, a value that makes it fail, and the expected message.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("return address") << "Edit3" << "nobody" << QString::fromLatin1(kBadReturnAddressText);
    QTest::newRow("server") << "Edit1" << "x" << QString::fromLatin1(kBadSmtpServerText);
    QTest::newRow("port") << "Edit2" << "" << QString::fromLatin1(kBadPortText);
    QTest::newRow("login") << "Edit5" << "" << QString::fromLatin1(kLoginMissingText);
    QTest::newRow("password") << "Edit6" << "" << QString::fromLatin1(kPasswordMissingText);
}

void TestEmailConfig::dialogRefusesAndFocusesTheBox()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, message);
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    DialogScript script;
    script.autoOk();
    QString focused;
    bool stayedOpen = false;
    // Fills every box with good values and ticks authentication, then breaks one box. The refusal
    // must be a Custom message with focus on the broken box and the dialog still open; Cancel then
    // ends it.
    script.onModal<TEmailConfig>([&](TEmailConfig *d) {
        d->Edit1->setText(QStringLiteral("mx.example.com"));
        d->Edit3->setText(QStringLiteral("me@example.com"));
        d->CheckBox1->click();
        d->Edit5->setText(QStringLiteral("me"));
        d->Edit6->setText(QStringLiteral("pw"));
        d->findChild<QLineEdit *>(box)->setText(value);
        d->OKBtn->click();
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        stayedOpen = d->isVisible() && d->result() == mrNone;
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.messageTexts(), QStringList{message});
    QCOMPARE(script.messages().at(0).type, MsgType::Custom);
    QCOMPARE(focused, box);
    QVERIFY(stayedOpen);
    // A refused OK followed by Cancel writes no file.
    QCOMPARE(QDir(m_dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestEmailConfig::cancelWritesNothingAndKeepsTheSendersSettings()
{
    const QByteArray stored = smtpBytes("mail.example.com", "25", "me@example.com", "pw", "me");
    writeAll(uls(QStringLiteral("SetEM.qvs")), stored);
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    const SmtpSettings loaded = SmtpConfig;
    DialogScript script;
    script.onModal<TEmailConfig>([](TEmailConfig *d) {
        d->Edit1->setText(QStringLiteral("typed.example.com"));
        d->Edit6->setText(QStringLiteral("typed"));
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Cancel leaves the file, SmtpConfig and EmailConfigSave untouched, and the boxes return to
    // the loaded values the next time the dialog is read.
    QVERIFY(!EmailConfigSave);
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))), stored);
    QCOMPARE(SmtpConfig, loaded);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("mail.example.com"));
    QCOMPARE(dlg.Edit6->text(), QStringLiteral("pw"));

    // Esc is "&Cancel".
    script.onModal<TEmailConfig>([](TEmailConfig *d) {
        d->Edit1->setText(QStringLiteral("typed.example.com"));
        // Escape ends the dialog as Cancel does, with the same untouched file.
        QTest::keyClick(d, Qt::Key_Escape);
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))), stored);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("mail.example.com"));
}

void TestEmailConfig::closeBoxSavesOnlyWhatOkWouldTake()
{
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    DialogScript script;
    script.autoOk();
    bool refusedOpen = false;
    script.onModal<TEmailConfig>([&](TEmailConfig *d) {
        // Pressing the close box runs the same check as OK. The message is about the empty return
        // address, since that is checked before the server.
        d->Edit1->setText(QStringLiteral("x")); // refused: the old settings stay
        refusedOpen = !d->close() && d->isVisible();
        d->Edit1->setText(QStringLiteral("mx.example.com"));
        d->Edit3->setText(QStringLiteral("me@example.com"));
        d->close();
        return DialogScript::FormResult;
    });
    ShowModal(&dlg);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(refusedOpen);
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kBadReturnAddressText)});
    // Closing with good values saves them, with the port at its default "25" and no login or
    // password.
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))), smtpBytes("mx.example.com", "25", "me@example.com", "", ""));
}

// Settings on file without a return address (never completed) must not hold the user who only looked at them.
void TestEmailConfig::closeBoxWithoutChangesAlwaysCloses()
{
    // The stored return address is empty and would fail the check, yet closing without changes
    // shows no message and leaves the file as it was.
    const QByteArray stored = smtpBytes("mx.example.com", "25", "", "", "");
    writeAll(uls(QStringLiteral("SetEM.qvs")), stored);
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    DialogScript script;
    bool closed = false;
    script.onModal<TEmailConfig>([&](TEmailConfig *d) {
        closed = d->close();
        return DialogScript::FormResult;
    });
    ShowModal(&dlg);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(closed);
    QCOMPARE(script.messageTexts(), QStringList{});
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))), stored);
}

void TestEmailConfig::untickedLoginIsKeptAndTicksAgain()
{
    writeAll(uls(QStringLiteral("SetEM.qvs")), smtpBytes("mx.example.com", "25", "me@example.com", "pw", "me"));
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    DialogScript script;
    script.onModal<TEmailConfig>([](TEmailConfig *d) {
        d->CheckBox1->click();
        d->OKBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // This run sends without a login; the file keeps it, so the next load asks for authentication again.
    QVERIFY(!SmtpConfig.authenticate);
    // Unticking changes neither the file's login nor its password, so the bytes stay as written.
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))),
             smtpBytes("mx.example.com", "25", "me@example.com", "pw", "me"));
    SmtpSettings next;
    LoadSmtpSettings(UlsFolder(), &next);
    QVERIFY(next.authenticate);
}

void TestEmailConfig::failedWriteKeepsTheOldFileAndTheDialogOpen()
{
    const QByteArray stored = smtpBytes("mail.example.com", "25", "me@example.com", "oldpw", "me");
    writeAll(uls(QStringLiteral("SetEM.qvs")), stored);
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    // The rename hook returns false, so the write fails before the old file is replaced.
    qvn::testing::setBeforeRenameHook([](const QString &, const QString &) { return false; });
    DialogScript script;
    script.autoOk();
    bool stayedOpen = false;
    script.onModal<TEmailConfig>([&](TEmailConfig *d) {
        d->Edit6->setText(QStringLiteral("newpw"));
        d->OKBtn->click();
        stayedOpen = d->isVisible() && d->result() == mrNone;
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    ShowModal(&dlg);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(stayedOpen);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).type, MsgType::Error);
    // One Error message names the file but never quotes the typed password.
    QVERIFY(script.messages().at(0).text.contains(QStringLiteral("SetEM.qvs")));
    QVERIFY(!script.messages().at(0).text.contains(QStringLiteral("newpw")));
    QCOMPARE(readAll(uls(QStringLiteral("SetEM.qvs"))), stored);
    // No temporary file is left beside the old one.
    QCOMPARE(QDir(m_dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"SetEM.qvs"});
    // What was confirmed is used for this run, though the file could not take it.
    QCOMPARE(SmtpConfig.password, QStringLiteral("newpw"));
}

void TestEmailConfig::showingReloadsAndFocusesHelp()
{
    LoadSmtpSettingsAtStart();
    TEmailConfig dlg;
    // The dialog was made before the file existed, so it shows the default port.
    QCOMPARE(dlg.Edit2->text(), QStringLiteral("25"));
    // Written after the creation: the showing reads it.
    writeAll(uls(QStringLiteral("SetEM.qvs")), smtpBytes("mx.example.com", "25", "me@example.com", "", ""));
    // The stored colour 0x00336699 shows as red 0x99, green 0x66, blue 0x33, so the low byte
    // becomes red.
    HeaderColor = 0x00336699u;
    DialogScript script;
    QString focused;
    QColor background;
    bool saving = false;
    script.onModal<TEmailConfig>([&](TEmailConfig *d) {
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        background = d->palette().color(QPalette::Window);
        saving = EmailConfigSave;
        return int(mrCancel);
    });
    ShowModal(&dlg);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The colour is restored before the comparisons, so a failing check cannot leave it changed
    // for later tests.
    HeaderColor = kColorBtnFace;
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("mx.example.com"));
    QCOMPARE(focused, QStringLiteral("HelpBtn"));
    QCOMPARE(background, QColor(0x99, 0x66, 0x33));
    // EmailConfigSave is on while the dialog is showing.
    QVERIFY(saving);

    script.autoOk();
    dlg.HelpBtn->click();
    // Without installed help, the Help button shows a message naming its topic.
    QCOMPARE(script.messageTexts(),
             QStringList{QStringLiteral("Help is not installed on this computer. Topic: Email Connection Setup")});
}

void TestEmailConfig::menuItemOpensTheDialog()
{
    CompanyFolder start(CompanyFolder::Uls | CompanyFolder::ShippedDefaults);
    start.enter();
    TMainForm form;
    // The dialog is parented on the form, and the global is cleared before the form goes out of
    // scope so it never points at a deleted dialog.
    EmailConfig = new TEmailConfig(&form);
    DialogScript script;
    script.onModal<TEmailConfig>([](TEmailConfig *) { return int(mrCancel); });
    form.EmailSetupLocal1->trigger();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // Triggering the menu item opened exactly one modal form.
    QCOMPARE(script.forms().size(), 1);
    QCOMPARE(form.EmailSetupLocal1->text(), QStringLiteral("SMTP &Email Setup (Local) ..."));
    EmailConfig = nullptr;
}

QTEST_MAIN(TestEmailConfig)
#include "tst_emailconfig.moc"

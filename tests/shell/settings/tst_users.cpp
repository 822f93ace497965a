// The users of the company: the level strings, the user dialog's checks, adding, editing and deleting users
// with their passwords hashed and never shown, the no-password switch, and the user list through its windows.

#include "support/DataFolder.h"
#include "support/WindowChecks.h"

#include "platform/db/Database.h"
#include "platform/db/PasswordHash.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"
#include "shell/session/ServerClientCount.h"
#include "shell/session/Users.h"
#include "shell/settings/PWSetup.h"
#include "shell/settings/SetupPW.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using qvn::ui::DialogScript;

namespace {

// Turns a string of ticked boxes into SecurityBoxes: 'A' sets ownInvoicesOnly, and each other
// character is read as a digit d that sets rights[d - 1]. So "135A" sets rights 0, 2 and 4 plus
// own invoices only. Callers pass only 'A' and the digits 1 to 9.
SecurityBoxes boxes(const QString &ticked)
{
    SecurityBoxes b;
    for (QChar c : ticked) {
        if (c == QLatin1Char('A'))
            b.ownInvoicesOnly = true;
        else
            b.rights[std::size_t(c.digitValue() - 1)] = true;
    }
    return b;
}

} // namespace

// Each test runs against a fresh data folder and data module made in init. Cleanup takes them down
// and checks that no window was left open.
class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levelString_data();
    void levelString();
    void checks_data();
    void checks();
    void addAndEditStoreUpperCaseAndHashes();
    void editAndDeleteRules();
    void noPasswordSwitch();
    void userCountText();
    void listThroughItsWindows();

private:
    void addRow(const QString &login, const QString &uid, const QString &plogged = QStringLiteral("N"));
    QStringList row(const QString &login, const QStringList &fields);

    std::unique_ptr<qvn::test::DataFolder> m_data;
    std::unique_ptr<TDataModule1> m_module;
};

// Besides opening the database and the user table, init points the global DataModule1 at this
// module. It also sets the session globals to a logged-in ADMIN with user id A, all nine rights
// and the no-password flag off, so each test starts from the same session.
void TestUsers::init()
{
    m_data = std::make_unique<qvn::test::DataFolder>();
    m_module = std::make_unique<TDataModule1>(m_data->engine());
    m_module->ThisDB->open();
    m_module->PWTbl->open();
    DataModule1 = m_module.get();
    LoginID = QStringLiteral("ADMIN");
    UserID = QStringLiteral("A");
    SecurityLevel = QStringLiteral("123456789");
    NoPasswordFlag = QStringLiteral("N");
}

void TestUsers::cleanup()
{
    // The global is cleared before the module it points at is destroyed, and the module goes
    // before the folder whose engine it uses.
    DataModule1 = nullptr;
    m_module.reset();
    m_data.reset();
    qvn::test::verifyNoTopLevelWindowsLeft();
}

// Appends a user through the module's own table: name "<login> Name", level "1", password
// "pw-<login>" stored only as its hash, and plogged "N" unless told otherwise.
void TestUsers::addRow(const QString &login, const QString &uid, const QString &plogged)
{
    qvn::db::Table &t = *m_module->PWTbl;
    t.append();
    t.fieldByName("plogin").setAsString(login);
    t.fieldByName("pname").setAsString(login + " Name");
    t.fieldByName("UID").setAsString(uid);
    t.fieldByName("plevel").setAsString("1");
    t.fieldByName("plogged").setAsString(plogged);
    t.fieldByName("plword").setAsString(qvn::db::hashPassword("pw-" + login));
    t.post();
}

QStringList TestUsers::row(const QString &login, const QStringList &fields)
{
    // Reads through its own Database and Table on the same engine rather than PWTbl, so the check
    // neither moves PWTbl's cursor nor needs PWTbl open. PWTbl is closed in listThroughItsWindows.
    // A login that is not found gives an empty list.
    qvn::db::Database db(m_data->engine());
    qvn::db::Table t(&db, "pwords");
    t.open();
    t.setIndexName("plog");
    t.setKey();
    t.fieldByName("plogin").setAsString(login);
    if (!t.gotoKey())
        return {};
    QStringList values;
    for (const QString &f : fields)
        values << t.fieldByName(f).asString();
    return values;
}

// The rows show the rule: digits come in ascending order with A last, ticking 9 gives all nine
// digits ("29A" becomes "123456789A"), and nothing ticked gives "Not Set".
void TestUsers::levelString_data()
{
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("level");
    QTest::newRow("1, 3, 5 and A") << "135A" << "135A";
    QTest::newRow("9 with 2 and A") << "29A" << "123456789A";
    QTest::newRow("nothing") << "" << "Not Set";
    QTest::newRow("one to eight") << "87654321" << "12345678";
    QTest::newRow("A alone") << "A" << "A";
}

void TestUsers::levelString()
{
    QFETCH(QString, ticked);
    QFETCH(QString, level);
    QCOMPARE(SecurityLevelString(boxes(ticked)), level);
    // The way back is checked only without 9, since a level holding 9 lists every digit:
    // "123456789A" would tick all nine boxes, not just 2, 9 and A.
    if (!ticked.contains('9'))
        QCOMPARE(SecurityBoxesFromLevel(level), boxes(ticked));
}

// Empty caption and focus mean CheckUser accepts; otherwise focus names the edit box to return to.
// The clashes are with the BOB/B row each run adds, found in either case. A blank password is
// refused only for a new user, that is when editedLogin is empty.
void TestUsers::checks_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("editedLogin"); // empty: a new user
    QTest::addColumn<QString>("editedUid");
    QTest::addColumn<QString>("caption"); // empty: accepted
    QTest::addColumn<QString>("focus");

    QTest::newRow("new, all there") << "carl" << "Carl" << "pw" << "c" << "" << "" << "" << "";
    QTest::newRow("no login") << " " << "Carl" << "pw" << "C" << "" << "" << "Your Login ID" << "Edit1";
    QTest::newRow("no name") << "carl" << "" << "pw" << "C" << "" << "" << "Your Name" << "Edit2";
    QTest::newRow("new without password") << "carl" << "Carl" << "  " << "C" << "" << "" << "Password" << "Edit3";
    QTest::newRow("no user id") << "carl" << "Carl" << "pw" << " " << "" << "" << "User ID" << "Edit4";
    QTest::newRow("user id of another") << "carl" << "Carl" << "pw" << "b" << "" << "" << "User ID" << "Edit4";
    QTest::newRow("login of another, other case") << "bob" << "Bob" << "pw" << "C" << "" << "" << "Login ID" << "Edit1";
    QTest::newRow("edit keeps its letter") << "BOB" << "Bob" << "" << "B" << "BOB" << "B" << "" << "";
    QTest::newRow("edit keeps its login in lower case") << "bob" << "Bob" << "" << "B" << "BOB" << "B" << "" << "";
    QTest::newRow("edit takes another's letter") << "BOB" << "Bob" << "" << "A" << "BOB" << "B" << "User ID" << "Edit4";
}

void TestUsers::checks()
{
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, uid);
    QFETCH(QString, editedLogin);
    QFETCH(QString, editedUid);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    addRow("BOB", "B");
    qvn::db::Table &t = *m_module->PWTbl;
    t.first();
    // The bookmark lets the test check that CheckUser's lookups leave the list's current row where
    // it was.
    const qvn::db::Bookmark before = t.bookmark();
    UserInput in{login, name, password, uid, {}};
    const std::optional<UserRefusal> r = CheckUser(in, EditedUser{editedUid, editedLogin}, t);
    QCOMPARE(r ? r->caption : QString(), caption);
    QCOMPARE(r ? r->focus : QString(), focus);
    // The user id is written back trimmed and upper-cased whether or not the user is refused: "c"
    // becomes "C" and " " becomes "".
    QCOMPARE(in.userId, uid.trimmed().toUpper());
    QCOMPARE(t.bookmark().id, before.id); // the list's row is where it was
}

void TestUsers::addAndEditStoreUpperCaseAndHashes()
{
    qvn::db::Table &t = *m_module->PWTbl;
    // The login " bob " is stored as "BOB", and the password " Secret-1 " is trimmed before
    // hashing, so it verifies as "Secret-1". The level comes from the boxes as "135A", and plogged
    // starts at "N".
    AddUser(t, UserInput{" bob ", "Bob Smith", " Secret-1 ", "B", boxes("135A")});
    QStringList r = row("BOB", {"plogin", "pname", "UID", "plevel", "plogged", "plword"});
    QCOMPARE(r.mid(0, 5), (QStringList{"BOB", "Bob Smith", "B", "135A", "N"}));
    QVERIFY(qvn::db::isPasswordHash(r.at(5)));
    QVERIFY(qvn::db::verifyPassword("Secret-1", r.at(5)));

    // Edited without a password: the stored one stays; the login id typed in lower case is stored so the login
    // finds it.
    t.setIndexName("plog");
    // EditUser changes the table's current row, so the cursor is first put on BOB through the plog
    // index.
    t.setKey();
    t.fieldByName("plogin").setAsString("BOB");
    QVERIFY(t.gotoKey());
    EditUser(t, UserInput{"rob", "Robert Smith", "", "R", boxes("12")});
    r = row("ROB", {"plogin", "UID", "plevel", "plword"});
    QCOMPARE(r.mid(0, 3), (QStringList{"ROB", "R", "12"}));
    QVERIFY(qvn::db::verifyPassword("Secret-1", r.at(3)));

    EditUser(t, UserInput{"rob", "Robert Smith", "New-Pass", "R", boxes("12")});
    QVERIFY(qvn::db::verifyPassword("New-Pass", row("ROB", {"plword"}).value(0)));
}

void TestUsers::editAndDeleteRules()
{
    // BOB is marked as logged in ("Y"); SYSOP is not, and the ADMIN row is one the data folder
    // already holds.
    addRow("BOB", "B", "Y");
    addRow("SYSOP", "S");
    qvn::db::Table &t = *m_module->PWTbl;
    auto go = [&](const char *login) {
        t.setIndexName("plog");
        t.setKey();
        t.fieldByName("plogin").setAsString(login);
        return t.gotoKey();
    };
    QVERIFY(go("BOB"));
    // Editing a user who is logged in is refused when the editor's login is a different one.
    QCOMPARE(EditRefusal(t, "ADMIN")->caption, QStringLiteral("User Active"));
    QVERIFY(!EditRefusal(t, "bob")); // one's own row, while logged in with it
    // Being logged in does not stop a delete: user A may delete BOB.
    QVERIFY(!DeleteRefusal(t, "A"));
    QVERIFY(go("SYSOP"));
    QCOMPARE(DeleteRefusal(t, "A")->caption, QStringLiteral("SYSOP"));
    QVERIFY(go("ADMIN"));
    // Deleting the row of the user doing the delete, ADMIN as user A, is refused with a text that
    // says so.
    const std::optional<UserRefusal> own = DeleteRefusal(t, "A");
    QVERIFY(own);
    QVERIFY(own->text.contains(QLatin1String("your own")));
}

void TestUsers::noPasswordSwitch()
{
    // The switch lands in two places: the dcprininv field of VarTbl's first row, and the global
    // NoPasswordFlag. Both become "Y" for true and "N" for false.
    qvn::db::Table &g = *m_module->VarTbl;
    g.open();
    ApplyNoPasswordSwitch(g, true);
    QCOMPARE(NoPasswordFlag, QStringLiteral("Y"));
    g.first();
    QCOMPARE(g.fieldByName("dcprininv").asString(), QStringLiteral("Y"));
    ApplyNoPasswordSwitch(g, false);
    g.first();
    QCOMPARE(g.fieldByName("dcprininv").asString(), QStringLiteral("N"));
    QCOMPARE(NoPasswordFlag, QStringLiteral("N"));
}

void TestUsers::userCountText()
{
    QCOMPARE(UserCountText(3), QStringLiteral("There is 3 user(s) currently logged into the system."));
    // When the count could not be had, the text shows no number rather than the failure value.
    QVERIFY(!UserCountText(FailedServerClientCount).contains(QString::number(FailedServerClientCount)));
}

void TestUsers::listThroughItsWindows()
{
    // The user table is closed first so the list window opens it itself; the last check shows it
    // is closed again once the window is done.
    m_module->PWTbl->close();
    PWSetup = new TPWSetup;
    SetupPW = new TSetupPW;
    // The guard deletes both windows and clears the global pointers even when a check fails part
    // way.
    auto done = qScopeGuard([] {
        delete PWSetup;
        delete SetupPW;
        PWSetup = nullptr;
        SetupPW = nullptr;
    });

    // The handlers are used in order: the list window first, then, from inside it, the new-user
    // dialog opened by NewBtn and the edit dialog opened by SpeedButton2Click.
    DialogScript script;
    script.onModal<TPWSetup>([](TPWSetup *list) {
        // Ticking CheckBox1 turns the no-password switch on, which is why NoPasswordFlag ends as
        // "Y".
        list->CheckBox1->setChecked(true);
        list->NewBtn->click();
        DataModule1->PWTbl->first();
        list->SpeedButton2Click(); // the own row, ADMIN, the first
        list->Button2Click();      // deleting it is refused with its reason
        return int(qvn::ui::mrCancel);
    });
    script.onModal<TSetupPW>([](TSetupPW *d) {
        d->Edit1->setText("dana");
        d->Edit2->setText("Dana");
        d->Edit3->setText("Dana-Pass");
        d->Edit4->setText("d");
        // S.at(2) is box 3 and S.at(9) is box A, which gives the level "3A" checked at the end.
        d->S.at(2)->setChecked(true);
        d->S.at(9)->setChecked(true);
        d->Button1->click();
        return DialogScript::FormResult;
    });
    // The checks sit in a lambda called at once because a failing QCOMPARE or QVERIFY returns from
    // its function with no value, while this handler must return one.
    script.onModal<TSetupPW>([](TSetupPW *d) {
        // Editing shows no password; a new one typed replaces the stored one.
        [&] {
            QCOMPARE(d->Edit1->text(), QStringLiteral("ADMIN"));
            QVERIFY(d->Edit3->text().isEmpty());
            QCOMPARE(d->Edit3->echoMode(), QLineEdit::Password);
        }();
        d->Edit3->setText("Changed-1");
        d->Button1->click();
        return DialogScript::FormResult;
    });
    script.autoOk();
    ShowUserSetup();

    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The one message is the refused delete of ADMIN; neither dialog's checks showed anything.
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages().at(0).caption, QStringLiteral("Delete User ID"));
    QCOMPARE(row("DANA", {"plogin", "UID", "plevel"}), (QStringList{"DANA", "D", "3A"}));
    QVERIFY(qvn::db::verifyPassword("Dana-Pass", row("DANA", {"plword"}).value(0)));
    QVERIFY(qvn::db::verifyPassword("Changed-1", row("ADMIN", {"plword"}).value(0)));
    QCOMPARE(NoPasswordFlag, QStringLiteral("Y"));
    QVERIFY(!m_module->PWTbl->isOpen());
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"

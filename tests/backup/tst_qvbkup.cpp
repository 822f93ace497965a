// The backup program's window: what it shows, the refusals that leave it open, and a backup and a restore
// through its buttons, each of which ends the program after its message, unless a restore failed.

#include "backup/BackupRules.h"
#include "backup/QVBkUp.h"
#include "platform/ui/Dialogs.h"
#include "platform/zip/ZipArchive.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using qvn::test::readAll;
using qvn::test::writeAll;
using qvn::ui::DialogScript;
using qvn::ui::MsgType;

// Registering MsgType lets restore_data use it as a column type and restore read it back with
// QFETCH.
Q_DECLARE_METATYPE(MsgType)

namespace {

// The status text of a freshly opened window; the restore row without an archive expects it to
// stay unchanged after the refusal.
const QString kReady = QStringLiteral("Ready. Select backup or restore button...");

} // namespace

// Each test slot gets new database and volume folders from init and loses them in cleanup, so no
// archive or table file carries over between tests or data rows.
class TestQVBkUp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheTableFilesAndTheDrives();
    void outsideADatabaseFolder_data();
    void outsideADatabaseFolder();
    void cancelledConfirmationsTouchNothing();
    void backupEndsTheProgram();
    void restore_data();
    void restore();

private:
    // The window on the database folder, with the one other volume.
    void open(const QString &startFolder = QString());
    // A refusal or a cancelled confirmation must leave all four controls enabled; the restore rows
    // expect them all disabled once a restore has begun.
    bool controlsEnabled() const;
    // Picks the other volume, clicks the button, confirms: the message boxes shown.
    QList<qvn::ui::RecordedMessage> confirmAndClick(QAbstractButton *button);

    // The database folder, which init seeds with two table files; pwords.FF2 is the users table
    // whose absence outsideADatabaseFolder relies on.
    std::unique_ptr<QTemporaryDir> m_db;
    // The one other volume offered in the drive list, where QVSTKS5.zip is written by a backup and
    // looked for by a restore.
    std::unique_ptr<QTemporaryDir> m_volume;
    std::unique_ptr<TQVBkUp> m_form;
};

void TestQVBkUp::init()
{
    m_db = std::make_unique<QTemporaryDir>();
    m_volume = std::make_unique<QTemporaryDir>();
    QVERIFY(m_db->isValid() && m_volume->isValid());
    // The contents "users" are compared after each restore to tell whether the users table was
    // overwritten.
    writeAll(m_db->filePath(QStringLiteral("pwords.FF2")), "users");
    writeAll(m_db->filePath(QStringLiteral("Invs.FF2")), "invoices");
}

void TestQVBkUp::cleanup()
{
    // The window is destroyed before the folders it points at, and the check after it fails if any
    // window or message box outlived the test.
    m_form.reset();
    m_db.reset();
    m_volume.reset();
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestQVBkUp::open(const QString &startFolder)
{
    const QString volume = m_volume->path();
    // The volume lambda captures the path by value and reports only that one volume, labelled
    // STICK; with the database folder's own volume this gives the drive list its two entries.
    m_form = std::make_unique<TQVBkUp>(startFolder.isEmpty() ? m_db->path() : startFolder, m_db->path(), [volume] {
        return QList<qvn::sys::Volume>{{volume, QStringLiteral("STICK"), QStringLiteral("vfat")}};
    });
    m_form->show();
}

bool TestQVBkUp::controlsEnabled() const
{
    return m_form->BkExit->isEnabled() && m_form->BackButn->isEnabled() && m_form->DriveComboBox1->isEnabled() &&
           m_form->RestBtn->isEnabled();
}

void TestQVBkUp::showsTheTableFilesAndTheDrives()
{
    // A file that is not a table, so the comparison below proves that only the .FF2 files are
    // listed.
    writeAll(m_db->filePath(QStringLiteral("notes.txt")), "not a table");
    open();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("QV Stockwright Summit Backup"));
    QCOMPARE(m_form->Label4->text(), kReady);
    QVERIFY(controlsEnabled());
    QVERIFY(m_form->SubBackup->isChecked());
    QVERIFY(m_form->size().width() >= 425 && m_form->size().height() >= 296);
    // The file list is filled but never shown; its items are still read below.
    QVERIFY(!m_form->FileListBox1->isVisible());
    QStringList listed;
    for (int i = 0; i < m_form->FileListBox1->count(); ++i)
        listed << m_form->FileListBox1->item(i)->text();
    // Invs.FF2 precedes pwords.FF2 in the expected order.
    QCOMPARE(listed, (QStringList{QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
    QCOMPARE(m_form->DriveComboBox1->count(), 2);
    QCOMPARE(m_form->DriveComboBox1->currentIndex(), 0); // the database folder's own volume
    // An entry is the volume's path, two spaces, then its label in brackets.
    QCOMPARE(m_form->DriveComboBox1->itemText(1), m_volume->path() + QStringLiteral("  [STICK]"));
}

void TestQVBkUp::outsideADatabaseFolder_data()
{
    QTest::addColumn<bool>("startedElsewhere");
    QTest::newRow("no users table in the folder") << false;
    QTest::newRow("started in another folder") << true;
}

void TestQVBkUp::outsideADatabaseFolder()
{
    QFETCH(bool, startedElsewhere);
    // Either way the start folder is not a database folder: with startedElsewhere it holds a users
    // table but is not the database path; otherwise the database folder lacks its users table.
    if (startedElsewhere)
        writeAll(m_volume->filePath(QStringLiteral("pwords.FF2")), "another company's users");
    else
        QFile::remove(m_db->filePath(QStringLiteral("pwords.FF2")));
    open(startedElsewhere ? m_volume->path() : QString());
    // A snapshot that includes hidden entries, so the comparison after the click catches any file
    // or folder the refused backup left behind.
    const QStringList before = QDir(m_db->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    DialogScript script;
    // Dismisses the single information box; a second box would make the size check below fail.
    script.autoOk();

    m_form->BackButn->click();

    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(script.messages()[0].text,
             QStringLiteral("I do not find the data files. This backup program MUST be in the same folder as your "
                            "database files (The *.FF2 files used by the FF Database Server)."));
    QCOMPARE(script.messages()[0].caption, QStringLiteral("File Backup"));
    QCOMPARE(script.messages()[0].type, MsgType::Information);
    QVERIFY(m_form->isVisible());
    QVERIFY(controlsEnabled());
    QCOMPARE(QDir(m_db->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(m_volume->filePath(QStringLiteral("QVSTKS5.zip"))));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestQVBkUp::cancelledConfirmationsTouchNothing()
{
    open();
    // An archive already on the chosen volume makes the restore confirmation appear, so it is the
    // cancel, not a missing archive, that stops the restore.
    m_form->DriveComboBox1->setCurrentIndex(1);
    writeAll(m_volume->filePath(QStringLiteral("QVSTKS5.zip")), "an archive");
    DialogScript script;
    // The answers are used in click order: the first cancels the backup confirmation, the second
    // the restore warning.
    script.answer(qvn::ui::mrCancel).answer(qvn::ui::mrCancel);

    m_form->BackButn->click();
    m_form->RestBtn->click();

    QCOMPARE(script.messageTexts(),
             (QStringList{QStringLiteral("Ready to backup files to drive %1?").arg(m_volume->path()),
                          QStringLiteral("Ready to RESTORE files from backup disk in drive %1. WARNING!! Your data "
                                         "files will be over-written by the backup files! Continue?")
                              .arg(m_volume->path())}));
    QCOMPARE(script.messages()[0].caption, QStringLiteral("Please Confirm"));
    QCOMPARE(script.messages()[1].caption, QStringLiteral("Restore"));
    QCOMPARE(script.messages()[1].buttons, qvn::ui::MsgButtons::OkCancel);
    QVERIFY(m_form->isVisible());
    QVERIFY(controlsEnabled());
    QCOMPARE(readAll(m_volume->filePath(QStringLiteral("QVSTKS5.zip"))), QByteArray("an archive"));
    QCOMPARE(readAll(m_db->filePath(QStringLiteral("pwords.FF2"))), QByteArray("users"));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

QList<qvn::ui::RecordedMessage> TestQVBkUp::confirmAndClick(QAbstractButton *button)
{
    m_form->DriveComboBox1->setCurrentIndex(1);
    DialogScript script;
    // OK answers the confirmation, and autoOk dismisses the result message that follows it.
    script.answer(qvn::ui::mrOk).autoOk();
    button->click();
    // QVERIFY returns on failure, which only compiles in a void function, so the check runs inside
    // a void lambda.
    [&] { QVN_VERIFY_DIALOG_SCRIPT(script); }();
    // Index 0 is the confirmation and index 1 the result message.
    return script.messages();
}

void TestQVBkUp::backupEndsTheProgram()
{
    open();
    // With SubBackup cleared, the test expects no Backup folder to appear in the database folder.
    m_form->SubBackup->setChecked(false);

    const QList<qvn::ui::RecordedMessage> shown = confirmAndClick(m_form->BackButn);

    QCOMPARE(shown.size(), 2);
    // Two files: the two tables init wrote.
    QCOMPARE(shown[1].text, QStringLiteral("Backup complete. 2 files were copied."));
    QCOMPARE(shown[1].caption, QStringLiteral("QV Backup"));
    // The hidden window is how the ended program shows here.
    QVERIFY(!m_form->isVisible());
    qvn::zip::ZipReader archive(m_volume->filePath(QStringLiteral("QVSTKS5.zip")));
    QCOMPARE(archive.count(), 2);
    QVERIFY(!QFileInfo::exists(m_db->filePath(QStringLiteral("Backup"))));
}

void TestQVBkUp::restore_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MsgType>("type");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("controlsOn");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("users");
    // With no archive, the window stays open, its controls on and its status at kReady.
    QTest::newRow("no archive on the drive") << "" << "Restore" << MsgType::Information << true << true << kReady << QByteArray("users");
    QTest::newRow("an archive") << "whole" << "Restore Complete" << MsgType::Information << false << false << "Restoring your files..." << QByteArray("users then");
    // An empty caption stands for applicationTitle(); the window stays open with its controls off
    // and the status at "Restoring your files...", and the users table is unchanged.
    QTest::newRow("a damaged archive: the error stays in view") << "damaged" << "" << MsgType::Error << true << false << "Restoring your files..." << QByteArray("users");
}

void TestQVBkUp::restore()
{
    QFETCH(QString, archive);
    QFETCH(QString, caption);
    QFETCH(MsgType, type);
    QFETCH(bool, staysOpen);
    QFETCH(bool, controlsOn);
    QFETCH(QString, status);
    QFETCH(QByteArray, users);
    const QString archivePath = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    QTemporaryDir inputs;
    if (archive == QLatin1String("whole")) {
        writeAll(inputs.filePath(QStringLiteral("p")), "users then");
        // The archive holds only pwords.FF2, so the test also expects Invs.FF2 to keep its
        // contents.
        qvn::zip::writeArchive(archivePath, {{QStringLiteral("pwords.FF2"), inputs.filePath(QStringLiteral("p"))}});
    } else if (archive == QLatin1String("damaged")) {
        // A plain text file under the archive's name, not a zip archive.
        writeAll(archivePath, "no archive, only text long enough to be read");
    }
    open();

    const QList<qvn::ui::RecordedMessage> shown = confirmAndClick(m_form->RestBtn);

    QCOMPARE(shown.size(), 2);
    // Only the missing-archive row has a message text fixed by the test.
    if (archive.isEmpty())
        QCOMPARE(shown[1].text, QStringLiteral("Unable to locate the backup files."));
    QCOMPARE(shown[1].caption, caption.isEmpty() ? qvn::ui::applicationTitle() : caption);
    QCOMPARE(shown[1].type, type);
    QCOMPARE(m_form->isVisible(), staysOpen);
    QCOMPARE(controlsEnabled(), controlsOn);
    QCOMPARE(m_form->Label4->text(), status);
    QCOMPARE(readAll(m_db->filePath(QStringLiteral("pwords.FF2"))), users);
    QCOMPARE(readAll(m_db->filePath(QStringLiteral("Invs.FF2"))), QByteArray("invoices"));
    // The window's close box ends the program in every state it is left in.
    QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
}

// The generated main runs every private slot, with init before and cleanup after each data row.
QTEST_MAIN(TestQVBkUp)
#include "tst_qvbkup.moc"

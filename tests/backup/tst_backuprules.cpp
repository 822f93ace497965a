// The backup and restore without their window: the database folder test, the table files and drives, the
// archive and the sub-folder copies, the refusals (files a running server holds, a commit it did not finish),
// an old archive that outlives a failed backup, restores from empty, damaged and hostile archives, a restore
// broken off after each file (the folder refused until a second restore finishes it) and the temporary files a
// broken-off backup or restore left behind.

#include "backup/BackupRules.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/zip/ZipArchive.h"
#include "support/DataFolder.h"
#include "support/ServerProcess.h"
#include "support/TestFiles.h"
#include "support/ZipContents.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using qvn::test::modeOf;
using qvn::test::readAll;
using qvn::test::writeAll;
using qvn::test::zipContents;
using qvn::ui::MsgType;

namespace {

// Expected text of a backup that copied two table files. The count follows the number of tables
// copied, as the `%1` form used in archiveHoldsExactlyTheTableFiles shows.
const QString kComplete2 = QStringLiteral("Backup complete. 2 files were copied.");
// Expected text of a backup refused because a running server holds the table files. The restore's
// refusal differs only in the word "restore" and has its own caption.
const QString kInUse = QStringLiteral(
    "One or more files are in use. Unable to backup. Make sure all other workstations are closed and try it again.");
// Expected text of every restore that finishes, including one from an archive with no entries.
const QString kRestored = QStringLiteral("Restore files operation complete. You should now run the \"rebuild data "
                                         "files\" option on the Tools Menu to update your data files.");

// Reads each named file of the folder into a map keyed by name, so a whole set of tables compares
// with one QCOMPARE. QMap keeps its keys sorted, so it matches zipContents' result entry for
// entry.
QMap<QString, QByteArray> filesOf(const QString &folder, const QStringList &names)
{
    QMap<QString, QByteArray> out;
    for (const QString &n : names)
        out.insert(n, readAll(QDir(folder).filePath(n)));
    return out;
}

// Lists every entry of the folder, including hidden files and folders but not `.` and `..`,
// sorted. Hidden entries must show, because staged files and work folders start with a dot; this
// lets a test prove nothing extra was left behind.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Test fixture. Qt Test runs each private slot as a test case and calls init before every one, so
// no case sees files left by another; each `_data` slot feeds rows to the slot of the same name
// without the suffix.
class TestBackupRules : public QObject {
    Q_OBJECT

private slots:
    void init();

    void databaseFolder_data();
    void databaseFolder();
    void tableFilesOfAFolder();
    void tableFileNames_data();
    void tableFileNames();
    void drives();

    void archiveHoldsExactlyTheTableFiles_data();
    void archiveHoldsExactlyTheTableFiles();
    void subFolderCopiesMadeAndOverwritten();
    void subFolderThatCannotTakeTheCopies_data();
    void subFolderThatCannotTakeTheCopies();
    void failedBackupKeepsTheOldArchive_data();
    void failedBackupKeepsTheOldArchive();
    void journalBesideATable_data();
    void journalBesideATable();

    void restoreReplacesTheTablesAndTheirStaleJournals();
    void restoreFromAnEmptyArchive();
    void restoreTakesOnlyPlainTableFileNames();
    void damagedArchiveRestoresNothing_data();
    void damagedArchiveRestoresNothing();
    void restoreBrokenOffIsFinishedByTheNext_data();
    void restoreBrokenOffIsFinishedByTheNext();
    void leftoversOfBrokenOffWorkRemoved();

    void filesHeldByARunningServer();

private:
    // A database folder of plain files named as table files.
    void lay(const QMap<QString, QByteArray> &files);
    BackupJob job(const QString &driveFolder, bool subFolder = false) const;

    // The database folder under test, recreated for every case.
    std::unique_ptr<QTemporaryDir> m_db;
    // Stands for the drive an archive is written to. In restoreTakesOnlyPlainTableFileNames it is
    // the outer folder that must stay empty.
    std::unique_ptr<QTemporaryDir> m_volume;
};

// Replacing the unique_ptrs destroys the previous case's QTemporaryDirs, which removes their
// files. A failed QVERIFY here stops the case before it runs.
void TestBackupRules::init()
{
    m_db = std::make_unique<QTemporaryDir>();
    m_volume = std::make_unique<QTemporaryDir>();
    QVERIFY(m_db->isValid() && m_volume->isValid());
}

// Writes each file at the top level of the database folder, replacing any file of the same name;
// sub-folders are never made here.
void TestBackupRules::lay(const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        writeAll(m_db->filePath(it.key()), it.value());
}

// Builds a backup of the current database folder. The table list is taken when job is called, so a
// case that wants the list to differ from the folder changes the folder or `j.tableFiles`
// afterwards.
BackupJob TestBackupRules::job(const QString &driveFolder, bool subFolder) const
{
    BackupJob j;
    j.databaseFolder = m_db->path();
    j.tableFiles = TableFileNames(m_db->path());
    j.driveFolder = driveFolder;
    j.subFolder = subFolder;
    return j;
}

// Rows: the users file's name and whether the program runs from the other temporary folder. A
// folder counts only when it holds pwords.FF2, matched in any case, and the program was started
// from that same folder.
void TestBackupRules::databaseFolder_data()
{
    QTest::addColumn<QString>("usersFile");
    QTest::addColumn<bool>("startedElsewhere");
    QTest::addColumn<bool>("expected");
    QTest::newRow("pwords.FF2 in its own folder") << "pwords.FF2" << false << true;
    QTest::newRow("the name in another case") << "PWORDS.ff2" << false << true;
    QTest::newRow("no users table") << "Invs.FF2" << false << false;
    QTest::newRow("started in a database folder it is not in") << "pwords.FF2" << true << false;
}

void TestBackupRules::databaseFolder()
{
    QFETCH(QString, usersFile);
    QFETCH(bool, startedElsewhere);
    QFETCH(bool, expected);
    writeAll(m_db->filePath(usersFile), "users");
    // With startedElsewhere the program folder is the drive folder, which holds no users table, so
    // the database folder must be refused even though it holds one.
    const QString programFolder = startedElsewhere ? m_volume->path() : m_db->path();
    QCOMPARE(IsDatabaseFolder(m_db->path(), programFolder), expected);
}

// Only top-level files ending in .FF2, in any case, are tables. The journal, the zip, notes.txt,
// files inside the hidden .qvnsys and Backup sub-folders, and the folder Folder.FF2 are all left
// out.
void TestBackupRules::tableFilesOfAFolder()
{
    lay({{"pwords.FF2", "p"},
         {"Invs.ff2", "i"},
         {"idetail.FF2", "d"},
         {"Invs.ff2-journal", "j"},
         {"QVSTKS5.zip", "z"},
         {"notes.txt", "t"}});
    QDir db(m_db->path());
    db.mkpath(QStringLiteral(".qvnsys"));
    writeAll(db.filePath(QStringLiteral(".qvnsys/commit.db")), "c");
    db.mkpath(QStringLiteral("Backup"));
    writeAll(db.filePath(QStringLiteral("Backup/Old.FF2")), "b");
    db.mkpath(QStringLiteral("Folder.FF2"));
    // The expected order is case-blind. In plain code order "I" comes before "i", which would put
    // Invs.ff2 ahead of idetail.FF2.
    QCOMPARE(TableFileNames(m_db->path()),
             (QStringList{QStringLiteral("idetail.FF2"), QStringLiteral("Invs.ff2"), QStringLiteral("pwords.FF2")}));
}

// Rows for names read from an archive. A name is taken only when it is a plain file name with no
// folder part in either slash style. It must not be hidden or empty, must have something before
// .FF2, and must hold no control character.
void TestBackupRules::tableFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("restored");
    QTest::newRow("table file") << "pwords.FF2" << true;
    QTest::newRow("any case") << "invs.ff2" << true;
    QTest::newRow("parent folder") << "../pwords.FF2" << false;
    QTest::newRow("sub-folder") << "sub/pwords.FF2" << false;
    QTest::newRow("absolute") << "/tmp/pwords.FF2" << false;
    QTest::newRow("DOS folder") << "..\\pwords.FF2" << false;
    QTest::newRow("hidden") << ".pwords.FF2" << false;
    QTest::newRow("only the extension") << ".FF2" << false;
    QTest::newRow("another file") << "notes.txt" << false;
    QTest::newRow("journal") << "pwords.FF2-journal" << false;
    QTest::newRow("folder entry") << "pwords.FF2/" << false;
    QTest::newRow("control character") << "pw\nords.FF2" << false;
    QTest::newRow("empty") << "" << false;
}

void TestBackupRules::tableFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, restored);
    QCOMPARE(IsTableFileName(name), restored);
}

// Three volumes go in and three drives come out. The volume holding the database folder is moved
// to the front, and its folder is the canonical database folder rather than the volume's root.
void TestBackupRules::drives()
{
    const QString ownRoot = QStorageInfo(m_db->path()).rootPath();
    const QList<qvn::sys::Volume> volumes{{m_volume->path(), QStringLiteral("STICK"), QStringLiteral("vfat")},
                                          {ownRoot, QString(), QStringLiteral("ext4")},
                                          {QStringLiteral("/mnt/share"), QString(), QStringLiteral("nfs")}};
    const QList<BackupDrive> drives = BackupDrives(m_db->path(), volumes);
    QCOMPARE(drives.size(), 3);
    // Compared with the canonical path, so links in the temporary path do not make the two differ.
    const QString own = QFileInfo(m_db->path()).canonicalFilePath();
    QCOMPARE(drives[0].folder, own); // the database folder's own volume: the archive goes into the folder
    QCOMPARE(drives[0].caption, own);
    QCOMPARE(drives[1].folder, m_volume->path());
    // A labelled volume's caption is its path, two spaces and the label in brackets. An unlabelled
    // one shows only its path.
    QCOMPARE(drives[1].caption, m_volume->path() + QStringLiteral("  [STICK]"));
    QCOMPARE(drives[2].caption, QStringLiteral("/mnt/share"));
}

// The same backup runs with the database folder itself as the drive and with the separate folder.
void TestBackupRules::archiveHoldsExactlyTheTableFiles_data()
{
    QTest::addColumn<bool>("ownVolume");
    QTest::newRow("the database folder's own volume") << true;
    QTest::newRow("another volume") << false;
}

void TestBackupRules::archiveHoldsExactlyTheTableFiles()
{
    QFETCH(bool, ownVolume);
    // makeCompany lays a full set of tables, more than ten as checked below. notes.txt is added to
    // prove a non-table stays out of the archive.
    qvn::test::makeCompany(m_db->path());
    writeAll(m_db->filePath(QStringLiteral("notes.txt")), "not a table");
    const QStringList tables = TableFileNames(m_db->path());
    QVERIFY(tables.size() > 10);
    // On the own volume the drive is the database folder, so driveBefore already holds the tables
    // and notes.txt, and the archive lands beside them.
    const QString drive = ownVolume ? m_db->path() : m_volume->path();
    const QStringList driveBefore = entriesOf(drive);
    QStringList told;

    // The status callback records each progress line; without a sub-folder it must never be
    // called.
    const BackupOutcome outcome = RunBackup(job(drive), [&](const QString &s) { told << s; });

    QVERIFY2(outcome.complete, qPrintable(outcome.text));
    // The count in the text equals the number of tables. For example, 14 tables give "14 files
    // were copied."
    QCOMPARE(outcome.text, QStringLiteral("Backup complete. %1 files were copied.").arg(tables.size()));
    QCOMPARE(outcome.caption, QStringLiteral("QV Backup"));
    QCOMPARE(outcome.type, MsgType::Information);
    QVERIFY(outcome.endsProgram);
    QVERIFY(told.isEmpty()); // no sub-folder step
    const QString archive = QDir(drive).filePath(QStringLiteral("QVSTKS5.zip"));
    // Each archive entry must match its table byte for byte, and no other entry may appear.
    QCOMPARE(zipContents(archive), filesOf(m_db->path(), tables));
    // Masking with 0777 keeps only the permission bits of st_mode, dropping the file-type bits.
    QCOMPARE(modeOf(archive) & 0777, mode_t(0600));
    // Nothing else is left on the drive: no temporary file or folder.
    QStringList expected = driveBefore + QStringList{QStringLiteral("QVSTKS5.zip")};
    expected.sort();
    QCOMPARE(entriesOf(drive), expected);
    // The Backup sub-folder is made only when the job asks for it.
    QVERIFY(!QFileInfo::exists(m_db->filePath(QStringLiteral("Backup"))));
}

// The first sub-folder backup makes Backup with copies at mode 0600 and one status line. The
// second, after the tables change, overwrites both copies in place.
void TestBackupRules::subFolderCopiesMadeAndOverwritten()
{
    lay({{"pwords.FF2", "users, first"}, {"Invs.FF2", "invoices, first"}});
    QStringList told;
    const auto status = [&](const QString &s) { told << s; };

    BackupOutcome outcome = RunBackup(job(m_volume->path(), true), status);
    QVERIFY2(outcome.complete, qPrintable(outcome.text));
    QCOMPARE(outcome.text, kComplete2);
    QCOMPARE(told, QStringList{QStringLiteral("Backing up to backup folder...")});
    const QString sub = m_db->filePath(QStringLiteral("Backup"));
    QCOMPARE(entriesOf(sub), (QStringList{QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
    QCOMPARE(readAll(sub + QStringLiteral("/pwords.FF2")), QByteArray("users, first"));
    QCOMPARE(modeOf(sub + QStringLiteral("/pwords.FF2")) & 0777, mode_t(0600));

    lay({{"pwords.FF2", "users, second"}, {"Invs.FF2", "invoices, second"}});
    outcome = RunBackup(job(m_volume->path(), true), status);
    QVERIFY2(outcome.complete, qPrintable(outcome.text));
    QCOMPARE(entriesOf(sub), (QStringList{QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
    QCOMPARE(readAll(sub + QStringLiteral("/pwords.FF2")), QByteArray("users, second"));
    QCOMPARE(readAll(sub + QStringLiteral("/Invs.FF2")), QByteArray("invoices, second"));
    // After two runs the database folder gains nothing but Backup: no staged copy survives.
    QCOMPARE(entriesOf(m_db->path()),
             (QStringList{QStringLiteral("Backup"), QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
}

// Rows: what blocks the sub-folder and the expected text, with `%1` standing for the database
// folder. A trailing slash means a folder is made, so the second row puts a folder where the
// pwords.FF2 copy must go.
void TestBackupRules::subFolderThatCannotTakeTheCopies_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<QString>("text");
    QTest::newRow("a file named Backup") << "Backup" << "Unable to make the backup folder %1/Backup.";
    QTest::newRow("a folder where a copy goes") << "Backup/pwords.FF2/" << "Unable to copy the table file pwords.FF2 into the backup folder (cannot replace the file: Is a directory).";
}

void TestBackupRules::subFolderThatCannotTakeTheCopies()
{
    QFETCH(QString, inTheWay);
    QFETCH(QString, text);
    lay({{"pwords.FF2", "users"}, {"Invs.FF2", "invoices"}});
    // mkpath also makes Backup itself for the second row; the first row leaves a plain file named
    // Backup.
    if (inTheWay.endsWith(QLatin1Char('/')))
        QDir(m_db->path()).mkpath(inTheWay);
    else
        writeAll(m_db->filePath(inTheWay), "in the way");

    // Called without a status callback, so RunBackup must accept none.
    const BackupOutcome outcome = RunBackup(job(m_volume->path(), true));

    QVERIFY(!outcome.complete);
    // QString::replace changes text in place and returns it; the second row has no `%1` and passes
    // unchanged.
    QCOMPARE(outcome.text, text.replace(QStringLiteral("%1"), m_db->path()));
    QCOMPARE(outcome.caption, QStringLiteral("Backup Error"));
    QCOMPARE(outcome.type, MsgType::Error);
    // The archive came first and is whole.
    QCOMPARE(zipContents(m_volume->filePath(QStringLiteral("QVSTKS5.zip"))).keys(),
             (QStringList{QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
}

// Rows: how the backup fails, the expected text, and the caption. An empty caption means the
// application title with a Custom message type; the others are Error.
void TestBackupRules::failedBackupKeepsTheOldArchive_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("a table file that cannot be read") << "unreadable" << "Unable to read the table file broken.FF2 (Read error: Is a directory). Nothing was backed up; an earlier backup on the drive is kept." << "Backup Error";
    QTest::newRow("a table file gone since the list") << "gone" << "Unable to read the table file Invs.FF2 (Cannot open %1/Invs.FF2: No such file or directory). Nothing was backed up; an earlier backup on the drive is kept." << "Backup Error";
    QTest::newRow("no volume at the drive") << "no volume" << "This drive is not ready/valid. It could be a CD or other drive that does not have any media. Check your selected drive letter and try again." << "";
}

void TestBackupRules::failedBackupKeepsTheOldArchive()
{
    QFETCH(QString, failure);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    lay({{"pwords.FF2", "users"}, {"Invs.FF2", "invoices"}});
    const QString archive = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    writeAll(archive, "the old archive");
    // The sub-folder is asked for, so the check at the end also proves no copy was started.
    BackupJob j = job(m_volume->path(), true);
    if (failure == QLatin1String("unreadable")) {
        // A folder opens and takes a hold like a file, and fails only when it is read for the archive.
        QDir(m_db->path()).mkdir(QStringLiteral("broken.FF2"));
        // Added to the list after job built it, because TableFileNames leaves folders out.
        j.tableFiles << QStringLiteral("broken.FF2");
    } else if (failure == QLatin1String("gone")) {
        // Removed after job took the list, so the list names a file that is gone.
        QFile::remove(m_db->filePath(QStringLiteral("Invs.FF2")));
    } else {
        // A drive path that does not exist gives the not-ready message.
        j.driveFolder = m_volume->filePath(QStringLiteral("unplugged"));
    }

    const BackupOutcome outcome = RunBackup(j);

    QVERIFY(!outcome.complete);
    // Unlike a damaged restore, a failed backup still ends the program.
    QVERIFY(outcome.endsProgram);
    QCOMPARE(outcome.text, text.replace(QStringLiteral("%1"), m_db->path()));
    QCOMPARE(outcome.caption, caption.isEmpty() ? qvn::ui::applicationTitle() : caption);
    QCOMPARE(outcome.type, caption.isEmpty() ? MsgType::Custom : MsgType::Error);
    QCOMPARE(readAll(archive), QByteArray("the old archive"));
    // The old archive is unchanged, and the drive holds no temporary file or folder.
    QCOMPARE(entriesOf(m_volume->path()), QStringList{QStringLiteral("QVSTKS5.zip")});
    QVERIFY(!QFileInfo::exists(m_db->filePath(QStringLiteral("Backup")))); // no copies either
}

// Rows: the journal's content and whether the backup is refused. A journal with any bytes stops
// the backup; an empty one does not.
void TestBackupRules::journalBesideATable_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a commit the server did not finish") << QByteArray("journal pages") << true;
    QTest::newRow("an empty journal holds nothing") << QByteArray() << false;
}

void TestBackupRules::journalBesideATable()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, refused);
    lay({{"pwords.FF2", "users"}, {"Invs.FF2", "invoices"}, {"Invs.FF2-journal", journal}});

    const BackupOutcome outcome = RunBackup(job(m_volume->path(), true));

    // A refusal comes before anything is written: with the journal pages neither the archive nor
    // the Backup folder exists.
    QCOMPARE(outcome.complete, !refused);
    if (refused) {
        QCOMPARE(outcome.text, QStringLiteral("The table file Invs.FF2 holds a change that the database server did "
                                              "not finish (it stopped without closing its files). Start the database "
                                              "server once on this folder, which settles the file, stop it, and try "
                                              "the backup again."));
        QCOMPARE(outcome.caption, QStringLiteral("Backup Error"));
    }
    QCOMPARE(QFileInfo::exists(m_volume->filePath(QStringLiteral("QVSTKS5.zip"))), !refused);
    QCOMPARE(QFileInfo::exists(m_db->filePath(QStringLiteral("Backup"))), !refused);
}

// A backup of a full company is taken before anything changes, and `saved` holds what it must
// restore.
void TestBackupRules::restoreReplacesTheTablesAndTheirStaleJournals()
{
    qvn::test::makeCompany(m_db->path());
    const QStringList tables = TableFileNames(m_db->path());
    const QMap<QString, QByteArray> saved = filesOf(m_db->path(), tables);
    QVERIFY(RunBackup(job(m_volume->path())).complete);

    // Since the backup: a table changed, with a journal of its own, and a table the backup does not hold.
    writeAll(m_db->filePath(QStringLiteral("pwords.FF2")), "changed since");
    writeAll(m_db->filePath(QStringLiteral("pwords.FF2-journal")), "a stale journal of the old file");
    writeAll(m_db->filePath(QStringLiteral("Later.FF2")), "later");
    writeAll(m_db->filePath(QStringLiteral("Later.FF2-journal")), "its own journal");
    // The entries here already include both journals and Later.FF2.
    const QStringList before = entriesOf(m_db->path());

    const BackupOutcome outcome = RunRestore(m_volume->filePath(QStringLiteral("QVSTKS5.zip")), m_db->path());

    QVERIFY2(outcome.complete, qPrintable(outcome.text));
    QCOMPARE(outcome.text, kRestored);
    QCOMPARE(outcome.caption, QStringLiteral("Restore Complete"));
    // Every table the archive holds comes back byte for byte at mode 0600.
    QCOMPARE(filesOf(m_db->path(), tables), saved);
    for (const QString &t : tables)
        QCOMPARE(modeOf(m_db->filePath(t)) & 0777, mode_t(0600));
    // Only the replaced table's journal is removed. Later.FF2 and its journal stay because the
    // archive has no entry for them, and no entry is added.
    QStringList after = before;
    after.removeOne(QStringLiteral("pwords.FF2-journal"));
    QCOMPARE(entriesOf(m_db->path()), after);
    QCOMPARE(readAll(m_db->filePath(QStringLiteral("Later.FF2-journal"))), QByteArray("its own journal"));
}

// An archive with no entries still restores successfully. Restore removes no table the archive
// lacks, so pwords.FF2 keeps its content.
void TestBackupRules::restoreFromAnEmptyArchive()
{
    lay({{"pwords.FF2", "users"}});
    const QString archive = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    qvn::zip::writeArchive(archive, {});

    const BackupOutcome outcome = RunRestore(archive, m_db->path());

    QVERIFY(outcome.complete);
    QCOMPARE(outcome.text, kRestored);
    QCOMPARE(entriesOf(m_db->path()), QStringList{QStringLiteral("pwords.FF2")});
    QCOMPARE(readAll(m_db->filePath(QStringLiteral("pwords.FF2"))), QByteArray("users"));
}

void TestBackupRules::restoreTakesOnlyPlainTableFileNames()
{
    // The database folder is a folder inside the test's own, so that nothing may land beside it unseen.
    QDir outer(m_volume->path());
    outer.mkdir(QStringLiteral("data"));
    // The database folder is `data` inside the drive folder, so anything written by a `../` name
    // would show beside it.
    const QString data = outer.filePath(QStringLiteral("data"));
    writeAll(QDir(data).filePath(QStringLiteral("PWORDS.ff2")), "users now");
    // The archive and its source file live in their own temporary folder, keeping the drive
    // folder's listing clean.
    QTemporaryDir inputs;
    const QString in = inputs.filePath(QStringLiteral("in"));
    writeAll(in, "from the archive");
    const QString archive = inputs.filePath(QStringLiteral("QVSTKS5.zip"));
    QList<qvn::zip::ZipInput> entries;
    // Every entry has the same content. Only pwords.FF2 passes IsTableFileName; the others are
    // rejected rows from tableFileNames_data.
    for (const char *name : {"../evil.FF2", "sub/inner.FF2", "..\\dos.FF2", "notes.txt", ".hidden.FF2",
                             "pwords.FF2-journal", "pwords.FF2"})
        entries.append({QString::fromLatin1(name), in});
    qvn::zip::writeArchive(archive, entries);

    const BackupOutcome outcome = RunRestore(archive, data);

    QVERIFY(outcome.complete);
    // The table's entry replaced the file of that name whatever its case; nothing else was written anywhere.
    QCOMPARE(entriesOf(data), QStringList{QStringLiteral("PWORDS.ff2")});
    QCOMPARE(readAll(QDir(data).filePath(QStringLiteral("PWORDS.ff2"))), QByteArray("from the archive"));
    // The drive folder holds only `data`, so no entry escaped the database folder.
    QCOMPARE(entriesOf(m_volume->path()), QStringList{QStringLiteral("data")});
}

// Rows: whether the archive's first entry is intact, and the reason expected in the message.
void TestBackupRules::damagedArchiveRestoresNothing_data()
{
    QTest::addColumn<bool>("firstEntryWhole");
    QTest::addColumn<QString>("why");
    QTest::newRow("not an archive") << false << "Not a zip archive";
    QTest::newRow("the second entry damaged") << true << "entry Invs.FF2: Zlib error: data error";
}

// A damaged archive must leave every table as it was, even when an intact entry comes before the
// damage. So pwords.FF2 must not be replaced from the first entry before the second is found
// broken.
void TestBackupRules::damagedArchiveRestoresNothing()
{
    QFETCH(bool, firstEntryWhole);
    QFETCH(QString, why);
    lay({{"pwords.FF2", "users now"}, {"Invs.FF2", "invoices now"}});
    const QString archive = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    if (firstEntryWhole) {
        QTemporaryDir inputs;
        writeAll(inputs.filePath(QStringLiteral("a")), "users then");
        writeAll(inputs.filePath(QStringLiteral("b")), QByteArray(4000, 'i'));
        qvn::zip::writeArchive(archive, {{QStringLiteral("pwords.FF2"), inputs.filePath(QStringLiteral("a"))},
                                         {QStringLiteral("Invs.FF2"), inputs.filePath(QStringLiteral("b"))}});
        QByteArray bytes = readAll(archive);
        // The first match is the name in the second entry's local header, ahead of the central
        // directory at the end. Adding 8, the name's length, lands just past it. For example, a
        // match at 100 leads to bytes 110 to 117 being flipped.
        const int second = int(bytes.indexOf("Invs.FF2")) + 8; // the second entry's data follows its name
        for (int i = second + 2; i < second + 10; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        writeAll(archive, bytes);
    } else {
        writeAll(archive, "no archive, only text that is long enough to be looked at");
    }

    const BackupOutcome outcome = RunRestore(archive, m_db->path());

    QVERIFY(!outcome.complete);
    QVERIFY(!outcome.endsProgram); // the error stays in view
    QCOMPARE(outcome.type, MsgType::Error);
    // arg with two strings fills `%1` with the archive's path and `%2` with the reason.
    QCOMPARE(outcome.text, QStringLiteral("Unable to restore from %1: %2. No file was restored.").arg(archive, why));
    QCOMPARE(filesOf(m_db->path(), {QStringLiteral("pwords.FF2"), QStringLiteral("Invs.FF2")}),
             (QMap<QString, QByteArray>{{QStringLiteral("pwords.FF2"), "users now"},
                                        {QStringLiteral("Invs.FF2"), "invoices now"}}));
    QCOMPARE(entriesOf(m_db->path()), (QStringList{QStringLiteral("Invs.FF2"), QStringLiteral("pwords.FF2")}));
}

// A good archive exists first, so the refusals can be shown to leave it unchanged. The server
// lives only inside the braces.
void TestBackupRules::filesHeldByARunningServer()
{
    qvn::test::makeCompany(m_db->path());
    QVERIFY(RunBackup(job(m_volume->path())).complete);
    const QString archive = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    const QByteArray archiveBefore = readAll(archive);
    const QStringList tables = TableFileNames(m_db->path());
    const QMap<QString, QByteArray> tablesBefore = filesOf(m_db->path(), tables);

    {
        qvn::test::ServerProcess server(m_db->path());
        QVERIFY2(server.start(), qPrintable(server.why()));

        const BackupOutcome backup = RunBackup(job(m_volume->path(), true));
        QVERIFY(!backup.complete);
        QCOMPARE(backup.text, kInUse);
        QCOMPARE(backup.caption, QStringLiteral("Backup Error"));
        // The refused backup left the old archive unchanged and made no sub-folder.
        QCOMPARE(readAll(archive), archiveBefore);
        QVERIFY(!QFileInfo::exists(m_db->filePath(QStringLiteral("Backup"))));

        const BackupOutcome restore = RunRestore(archive, m_db->path());
        QVERIFY(!restore.complete);
        QCOMPARE(restore.text, QStringLiteral("One or more files are in use. Unable to restore. Make sure all other "
                                              "workstations are closed and try it again."));
        QCOMPARE(restore.caption, QStringLiteral("Restore"));
        // The refused restore left every table as it was.
        QCOMPARE(filesOf(m_db->path(), tables), tablesBefore);
        // Stopped inside the block. Leaving the block also destroys the ServerProcess, so the last
        // backup sees files no server holds.
        QVERIFY(server.stop());
    }
    // Once the server is gone, the same files are backed up.
    const BackupOutcome again = RunBackup(job(m_volume->path(), true));
    QVERIFY2(again.complete, qPrintable(again.text));
}

// Rows: after how many replaced tables the restore is broken off. A negative count is taken from
// the end, so -1 means all tables but the last.
void TestBackupRules::restoreBrokenOffIsFinishedByTheNext_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("after the first table") << 1;
    QTest::newRow("after the second") << 2;
    QTest::newRow("after the last but one") << -1;
}

void TestBackupRules::restoreBrokenOffIsFinishedByTheNext()
{
    QFETCH(int, stopAfter);
    qvn::test::makeCompany(m_db->path());
    const QStringList tables = TableFileNames(m_db->path());
    const QMap<QString, QByteArray> saved = filesOf(m_db->path(), tables);
    QVERIFY(RunBackup(job(m_volume->path())).complete);
    // Taken after a backup without the sub-folder, so these are the entries a finished restore
    // must leave. The tables below change only in content, not in name.
    const QStringList entries = entriesOf(m_db->path());
    for (const QString &t : tables)
        writeAll(m_db->filePath(t), "changed since");
    const QString archive = m_volume->filePath(QStringLiteral("QVSTKS5.zip"));
    // For example, with 12 tables -1 gives 11, and a row of 2 stays 2.
    const int stop = stopAfter > 0 ? stopAfter : int(tables.size()) + stopAfter;

    int replaced = 0;
    RestoreHooks hooks;
    // The hook runs after each replaced table, and returning false breaks the restore off. With
    // stop 1, the first call makes replaced 1, `1 < 1` is false, and exactly one table is
    // replaced.
    hooks.replaced = [&](const QString &) { return ++replaced < stop; };
    QVERIFY(!RunRestore(archive, m_db->path(), hooks).complete);
    // The hook was not called again after it returned false.
    QCOMPARE(replaced, stop);
    // The marker stays while the restore is unfinished. The engine must refuse to open, with a
    // DbError whose message names the marker and restore, and the backup after it must be refused
    // too.
    const QString marker = m_db->filePath(QStringLiteral("QVNRESTORE.INCOMPLETE"));
    QVERIFY(QFileInfo::exists(marker));
    // Half the tables are from the archive: neither the server nor a backup takes the folder.
    try {
        qvn::db::LocalEngine engine(m_db->path());
        QFAIL("the engine opened a folder whose restore was broken off");
    } catch (const qvn::db::DbError &e) {
        QVERIFY2(e.message().contains(marker) && e.message().contains(QStringLiteral("restore")),
                 qPrintable(e.message()));
    }
    QVERIFY(!RunBackup(job(m_volume->path())).complete);

    // A second restore without hooks finishes the work. The tables equal the saved set, and the
    // listing equals the one before the changes, so the marker is gone.
    const BackupOutcome again = RunRestore(archive, m_db->path());
    QVERIFY2(again.complete, qPrintable(again.text));
    QCOMPARE(filesOf(m_db->path(), tables), saved);
    QCOMPARE(entriesOf(m_db->path()), entries);
    // The engine now opens; a throw from its constructor would fail the case.
    qvn::db::LocalEngine engine(m_db->path());
}

// A backup has already made Backup, so leftovers can be placed inside it. The names are a dot, a
// table or archive name, a dot and a six-character suffix, plus the restore's .qvnrestore work
// folder.
void TestBackupRules::leftoversOfBrokenOffWorkRemoved()
{
    lay({{"pwords.FF2", "users"}});
    QVERIFY(RunBackup(job(m_volume->path(), true)).complete);
    // What a backup and a restore killed on their way leave: staged tables, an archive being written, a restore's
    // work folder that never reached its marker.
    writeAll(m_db->filePath(QStringLiteral(".pwords.FF2.a1B2c3")), "staged");
    writeAll(m_db->filePath(QStringLiteral("Backup/.pwords.FF2.Zz9Yy8")), "staged copy");
    QDir(m_volume->path()).mkdir(QStringLiteral(".QVSTKS5.zip.q1W2e3"));
    writeAll(m_volume->filePath(QStringLiteral(".QVSTKS5.zip.q1W2e3/QVSTKS5.zip")), "half an archive");
    QDir(m_db->path()).mkdir(QStringLiteral(".qvnrestore"));
    writeAll(m_db->filePath(QStringLiteral(".qvnrestore/pwords.FF2")), "taken out");
    // Hidden files of others stay.
    writeAll(m_db->filePath(QStringLiteral(".keep.FF2")), "not ours");

    // The next backup removes every leftover in the database folder, in Backup and on the drive,
    // yet still finishes.
    QVERIFY(RunBackup(job(m_volume->path(), true)).complete);
    // Sorted listing: "." comes before "B", which comes before "p".
    QCOMPARE(entriesOf(m_db->path()), (QStringList{".keep.FF2", "Backup", "pwords.FF2"}));
    QCOMPARE(entriesOf(m_db->filePath(QStringLiteral("Backup"))), QStringList{"pwords.FF2"});
    QCOMPARE(entriesOf(m_volume->path()), QStringList{"QVSTKS5.zip"});

    // A restore also removes a staged table left in the database folder, and keeps .keep.FF2.
    writeAll(m_db->filePath(QStringLiteral(".pwords.FF2.b2C3d4")), "staged");
    QVERIFY(RunRestore(m_volume->filePath(QStringLiteral("QVSTKS5.zip")), m_db->path()).complete);
    QCOMPARE(entriesOf(m_db->path()), (QStringList{".keep.FF2", "Backup", "pwords.FF2"}));
}

// Builds a main that runs the slots with a QCoreApplication and no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBackupRules)
#include "tst_backuprules.moc"

/*
 * Checks the record file helpers. readRecordFile fills a buffer of fixed size from a file and
 * reports how the file's size compared with it. writeRecordFile and writeFileAtomically replace a
 * file by writing a complete temporary file in the same folder and renaming it over the target.
 * The no-case lookups find an existing file whatever its letter case. A hook set with
 * testing::setBeforeRenameHook runs just before the rename, so tests can inspect that moment or
 * veto it, and HookGuard clears it again however the test ends.
 */
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/files/RecordFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace qvn;
using namespace qvn::test;

namespace {
// Lists regular files, hidden and system ones included, sorted by name, so a left-over temporary
// file with a dot name would still show up.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
// Its destructor clears the hook, so a QVERIFY that returns early cannot leave the hook set for
// later tests in the same process.
struct HookGuard {
    ~HookGuard() { testing::setBeforeRenameHook({}); }
};
} // namespace

class TestRecordFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void readMissingAndFolder();
    void writeWholeRecord();
    void renameOverKeepsOldFileUntilSafe();
    void failedWriteLeavesOldFile();
    void ownerOnlyPermissions();
    void defaultPermissions();
    void lookupWithoutCase();
};

// read() always asks for a 6-byte record, and the rows cover a file that is equal to it, shorter,
// empty and longer.
void TestRecordFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<bool>("oversized");
    QTest::newRow("exact") << QByteArray("abcdef") << QByteArray("abcdef") << false << false;
    // A short file still reads ok: the missing tail of the buffer is filled with zeros and
    // truncated() is set.
    QTest::newRow("short") << QByteArray("abc") << QByteArray("abc\0\0\0", 6) << true << false;
    QTest::newRow("empty") << QByteArray() << QByteArray(6, '\0') << true << false;
    // Only the first 6 of the 9 bytes land in the buffer, oversized() is set, and fileSize still
    // reports 9.
    QTest::newRow("long") << QByteArray("abcdefXYZ") << QByteArray("abcdef") << false << true;
}

void TestRecordFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, record);
    QFETCH(bool, truncated);
    QFETCH(bool, oversized);
    QTemporaryDir dir;
    const QString path = dir.filePath("r.qvs");
    writeAll(path, content);
    // The buffer starts as "junk" to show that it is replaced and sized to the record length, not
    // appended to.
    QByteArray got("junk");
    const RecordFileResult r = readRecordFile(path, 6, &got);
    QVERIFY(r.exists);
    QVERIFY(r.ok);
    QCOMPARE(r.fileSize, qint64(content.size()));
    QCOMPARE(r.truncated(), truncated);
    QCOMPARE(r.oversized(), oversized);
    // A read is complete only when the file is neither truncated nor oversized.
    QCOMPARE(r.complete(), !truncated && !oversized);
    QCOMPARE(got, record);
}

void TestRecordFile::readMissingAndFolder()
{
    QTemporaryDir dir;
    QByteArray got("junk");
    // A missing file gives exists false and ok false, and the buffer is still zero-filled to the
    // record length.
    RecordFileResult r = readRecordFile(dir.filePath("none.qvs"), 4, &got);
    QVERIFY(!r.exists);
    QVERIFY(!r.ok);
    QCOMPARE(got, QByteArray(4, '\0'));
    // A folder under the file's name exists but cannot be read as a record, so exists is true, ok
    // is false and an error text is set.
    QVERIFY(QDir().mkpath(dir.filePath("sub.qvs")));
    got = "junk";
    r = readRecordFile(dir.filePath("sub.qvs"), 4, &got);
    QVERIFY(r.exists);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(got, QByteArray(4, '\0'));
}

void TestRecordFile::writeWholeRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.qvs");
    // The 6-byte record must be the whole file afterwards, with no left-over tail from the longer
    // old file.
    writeAll(path, QByteArray(100, 'x')); // a longer old file must not leave a tail behind
    // The literal is split after \x03 because a, b and c are hex digits and would otherwise be
    // read as part of the escape.
    const RecordFileResult r = writeRecordFile(path, QByteArray("\x03"
                                                                "abc\0\0",
                                                                6));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(readAll(path), QByteArray("\x03"
                                       "abc\0\0",
                                       6));
    // No temporary file is left beside the record.
    QCOMPARE(filesIn(dir.path()), QStringList{"r.qvs"});
}

void TestRecordFile::renameOverKeepsOldFileUntilSafe()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("forms1.qvs");
    writeAll(path, "old contents");
    // A second name for the old file: an in-place rewrite would change what it shows.
    const QString link = dir.filePath("link.keep");
    // A hard link gives the old file a second name. A rewrite in place would change what the link
    // shows, while a rename gives path a new file and leaves the link on the old one.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    HookGuard guard;
    bool called = false;
    // The hook receives the temporary path and the target path; returning false aborts the
    // replacement.
    testing::setBeforeRenameHook([&](const QString &temp, const QString &target) {
        called = true;
        // The old file is still there and whole, the new contents are complete in the same folder.
        if (readAll(path) != "old contents" || QFileInfo(temp).absolutePath() != QFileInfo(path).absolutePath() ||
            readAll(temp) != "new" || QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            return false;
        return true;
    });
    QVERIFY(writeFileAtomically(path, "new"));
    QVERIFY(called);
    QCOMPARE(readAll(path), QByteArray("new"));
    // The link still shows the old bytes, which proves the file was replaced by a rename and not
    // overwritten.
    QCOMPARE(readAll(link), QByteArray("old contents"));
    QCOMPARE(filesIn(dir.path()), (QStringList{"forms1.qvs", "link.keep"}));
}

void TestRecordFile::failedWriteLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SetEM.qvs");
    writeAll(path, "old");
    {
        HookGuard guard;
        // A hook that always refuses stands for a failure at the last step before the switch.
        testing::setBeforeRenameHook([](const QString &, const QString &) { return false; });
        const RecordFileResult r = writeRecordFile(path, "new record", FileAccess::OwnerOnly);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
    // After the failure the old file is intact and the temporary file has been removed.
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{"SetEM.qvs"}); // no temporary file left behind

    QString error;
    // In a folder that does not exist no temporary file can be created, so the call returns false
    // with an error text.
    QVERIFY(!writeFileAtomically(dir.filePath("missing/x.qvs"), "x", FileAccess::Default, &error));
    QVERIFY(!error.isEmpty());
}

void TestRecordFile::ownerOnlyPermissions()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("new.qvs");
    HookGuard guard;
    mode_t tempMode = 0;
    // The mode is recorded before the rename, so a permission that was applied only after the
    // rename would be caught.
    testing::setBeforeRenameHook([&](const QString &temp, const QString &) {
        tempMode = modeOf(temp);
        return true;
    });
    QVERIFY(writeRecordFile(fresh, "secret", FileAccess::OwnerOnly).ok);
    QCOMPARE(tempMode, mode_t(0600)); // never readable by others, not even for a moment
    QCOMPARE(modeOf(fresh), mode_t(0600));

    // An existing file readable by everybody becomes owner-only.
    const QString old = dir.filePath("old.qvs");
    writeAll(old, "x");
    // Mode 0644 here: readable by group and others.
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Owner-only access brings the replacement down to 0600 even over an existing file with
    // broader bits.
    QVERIFY(writeRecordFile(old, "secret", FileAccess::OwnerOnly).ok);
    QCOMPARE(modeOf(old), mode_t(0600));
}

void TestRecordFile::defaultPermissions()
{
    QTemporaryDir dir;
    // umask returns the previous mask, which is kept so it can be restored at the end.
    const mode_t mask = ::umask(022);
    ::umask(022);
    const QString fresh = dir.filePath("new.qvs");
    // A new file with default access gets 0666 minus the 022 mask, which is 0644.
    QVERIFY(writeRecordFile(fresh, "x").ok);
    QCOMPARE(modeOf(fresh), mode_t(0644));
    // An existing file keeps its permission bits.
    QVERIFY(QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    QVERIFY(writeRecordFile(fresh, "y").ok);
    // The replacement carries over the existing file's bits instead of taking them from the umask.
    QCOMPARE(modeOf(fresh), mode_t(0660));
    ::umask(mask);
}

void TestRecordFile::lookupWithoutCase()
{
    QTemporaryDir dir;
    writeAll(dir.filePath("SetEm.qvs"), "shipped");
    // The result uses the spelling that is on disk, not the spelling asked for.
    QCOMPARE(findExistingFileNoCase(dir.path(), "SetEM.qvs"), dir.filePath("SetEm.qvs"));
    QCOMPARE(resolveFileNoCase(dir.path(), "setem.QVS"), dir.filePath("SetEm.qvs"));
    QVERIFY(fileExistsNoCase(dir.path(), "SETEM.QVS"));
    // None there: the writer's spelling.
    QCOMPARE(findExistingFileNoCase(dir.path(), "SetBSP.qvs"), QString());
    // When no spelling exists, find returns an empty string and resolve falls back to the folder
    // plus the requested name.
    QCOMPARE(resolveFileNoCase(dir.path(), "SetBSP.qvs"), dir.filePath("SetBSP.qvs"));
    QVERIFY(!fileExistsNoCase(dir.path(), "SetBSP.qvs"));
    // The exact spelling wins when both spellings exist; a folder of that name is no file.
    writeAll(dir.filePath("SetEM.qvs"), "mine");
    // When several spellings exist, an exact match is preferred to a match without case.
    QCOMPARE(findExistingFileNoCase(dir.path(), "SetEM.qvs"), dir.filePath("SetEM.qvs"));
    QCOMPARE(findExistingFileNoCase(dir.path(), "SetEm.qvs"), dir.filePath("SetEm.qvs"));
    // A folder named Forms1.QVS matches without case but is no file, so the lookup returns empty.
    QVERIFY(QDir().mkpath(dir.filePath("Forms1.QVS")));
    QCOMPARE(findExistingFileNoCase(dir.path(), "forms1.qvs"), QString());
    // Writing through the resolved path keeps the existing spelling.
    QVERIFY(QFile::remove(dir.filePath("SetEM.qvs")));
    // With SetEM.qvs gone, resolve picks SetEm.qvs, and the write replaces that file under its own
    // spelling without creating a second one.
    QVERIFY(writeRecordFile(resolveFileNoCase(dir.path(), "setem.qvs"), "new").ok);
    QCOMPARE(readAll(dir.filePath("SetEm.qvs")), QByteArray("new"));
    QCOMPARE(filesIn(dir.path()), QStringList{"SetEm.qvs"});
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_RecordFile.moc"

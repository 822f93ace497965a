// Files replaced only by a complete new one: the old file stays whole until the rename, the temporary file is
// owner-only from its first moment, and nothing is left behind by a write that is abandoned or fails.

#include "platform/files/StagedFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using qvn::Durability;
using qvn::FileAccess;
using qvn::StagedFile;
using qvn::test::modeOf;
using qvn::test::readAll;
using qvn::test::writeAll;

// These declarations let the two enums be used as QTest column types.
Q_DECLARE_METATYPE(FileAccess)
Q_DECLARE_METATYPE(Durability)

class TestStagedFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each one starts in a fresh empty
    // folder and entries() sees only its own files.
    void init();
    void commitPutsTheNewFileInPlace_data();
    void commitPutsTheNewFileInPlace();
    void abandonedWriteLeavesTheOldFile();
    void copy();
    void copyOfAMissingFile();

private:
    // Hidden files are included so that a dot-named temporary file left behind would be listed.
    QStringList entries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStagedFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStagedFile::commitPutsTheNewFileInPlace_data()
{
    QTest::addColumn<FileAccess>("access");
    QTest::addColumn<Durability>("durability");
    QTest::addColumn<int>("oldMode"); // 0: no old file
    QTest::addColumn<int>("newMode");
    // In these rows owner-only access always ends at 0600, default access keeps the old file's
    // bits, and the durability setting does not change the final mode.
    QTest::newRow("owner-only, new") << FileAccess::OwnerOnly << Durability::Durable << 0 << 0600;
    QTest::newRow("owner-only over a readable file") << FileAccess::OwnerOnly << Durability::Durable << 0644 << 0600;
    QTest::newRow("default keeps the old file's bits") << FileAccess::Default << Durability::Durable << 0640 << 0640;
    QTest::newRow("regenerable, new") << FileAccess::OwnerOnly << Durability::Regenerable << 0 << 0600;
    QTest::newRow("regenerable over an old file") << FileAccess::Default << Durability::Regenerable << 0640 << 0640;
}

void TestStagedFile::commitPutsTheNewFileInPlace()
{
    QFETCH(FileAccess, access);
    QFETCH(Durability, durability);
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    const QString target = m_dir->filePath(QStringLiteral("pwords.FF2"));
    // chmod sets the exact bits regardless of the umask.
    if (oldMode) {
        writeAll(target, "old");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)) == 0);
    }
    StagedFile file(target, access, durability);
    QVERIFY(file.open());
    // Right after open the temporary file is already 0600, before any content and even for default
    // access; & 0777 drops the file-type bits.
    QCOMPARE(modeOf(file.tempPath()) & 0777, mode_t(0600));
    // Both a C string and a QByteArray are accepted, and each write appends to the temporary file.
    QVERIFY(file.write("new "));
    QVERIFY(file.write(QByteArray("contents")));
    // The target stays as it was until commit, and it reads empty when no old file exists.
    QCOMPARE(readAll(target), oldMode ? QByteArray("old") : QByteArray());
    QVERIFY2(file.commit(), qPrintable(file.error()));
    QCOMPARE(readAll(target), QByteArray("new contents"));
    QCOMPARE(modeOf(target) & 0777, mode_t(newMode));
    QCOMPARE(entries(), QStringList{QStringLiteral("pwords.FF2")});
}

void TestStagedFile::abandonedWriteLeavesTheOldFile()
{
    const QString target = m_dir->filePath(QStringLiteral("pwords.FF2"));
    writeAll(target, "old");
    {
        // There is no open call here: the first write opens the temporary file itself, and leaving
        // the scope without commit removes it.
        StagedFile file(target, FileAccess::OwnerOnly);
        QVERIFY(file.write("half of it"));
    }
    QCOMPARE(readAll(target), QByteArray("old"));
    QCOMPARE(entries(), QStringList{QStringLiteral("pwords.FF2")});

    // With the folder missing, open fails, and every later write and commit fails too.
    StagedFile nowhere(m_dir->filePath(QStringLiteral("no folder/pwords.FF2")));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.write("x"));
    QVERIFY(!nowhere.commit());
    QVERIFY2(nowhere.error().startsWith(QStringLiteral("cannot create a temporary file")), qPrintable(nowhere.error()));
}

void TestStagedFile::copy()
{
    // The data changes from byte to byte, so any dropped, repeated or reordered block would show
    // up in the comparison.
    QByteArray big(200000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    writeAll(m_dir->filePath(QStringLiteral("source")), big);
    writeAll(m_dir->filePath(QStringLiteral("target")), "old");
    QString error;
    // The source is copied through a staged file onto the target with owner-only access, so the
    // old target holds until the copy is complete.
    QVERIFY2(qvn::copyFileStaged(m_dir->filePath(QStringLiteral("source")), m_dir->filePath(QStringLiteral("target")),
                                 FileAccess::OwnerOnly, &error),
             qPrintable(error));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("target"))), big);
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("target"))) & 0777, mode_t(0600));
}

void TestStagedFile::copyOfAMissingFile()
{
    writeAll(m_dir->filePath(QStringLiteral("target")), "old");
    QString error;
    QVERIFY(!qvn::copyFileStaged(m_dir->filePath(QStringLiteral("gone")), m_dir->filePath(QStringLiteral("target")),
                                 FileAccess::OwnerOnly, &error));
    // The error text starts with the path of the missing source.
    QVERIFY2(error.startsWith(m_dir->filePath(QStringLiteral("gone"))), qPrintable(error));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("target"))), QByteArray("old"));
    // A failed copy leaves the old target and no temporary file.
    QCOMPARE(entries(), QStringList{QStringLiteral("target")});
}

QTEST_GUILESS_MAIN(TestStagedFile)
#include "tst_StagedFile.moc"

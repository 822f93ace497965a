// Zip archives: files stored under the names given and read back whole, an old archive replaced only by a
// complete new one, and what cannot be read named as such.

#include "platform/zip/ZipArchive.h"
#include "support/TestFiles.h"
#include "support/Tools.h"
#include "support/ZipContents.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using qvn::test::modeOf;
using qvn::test::readAll;
using qvn::test::writeAll;
using qvn::test::zipContents;
using qvn::zip::ZipError;
using qvn::zip::ZipInput;
using qvn::zip::ZipReader;

namespace {

// Builds deterministic pseudo-random bytes, so a test can compare what it reads back with a fresh
// copy from the same size and seed. Different seeds start the sequence from different states.
QByteArray someBytes(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // The seed is multiplied and then offset by one. A seed of 0 therefore still starts from state
    // 1.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (char &c : b) {
        // The state advances by a multiply-add in 32-bit unsigned arithmetic, which wraps modulo
        // 2^32. The stored byte is bits 16 to 23, since char() keeps only the low eight bits of
        // the shifted value.
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return b;
}

} // namespace

// Every test works in a fresh temporary folder made by init(), and builds its inputs and archives
// inside it.
class TestZip : public QObject {
    Q_OBJECT

private slots:
    void init();

    void storesEachFileUnderItsNameAndReadsItBack();
    void archiveIsAStandardZipFile();
    void archiveWithoutEntries();
    void unreadableInputKeepsTheOldArchive_data();
    void unreadableInputKeepsTheOldArchive();
    void archiveThatCannotBeWritten();
    void damagedArchive_data();
    void damagedArchive();

private:
    QString file(const QString &name, const QByteArray &bytes);
    QStringList folderEntries() const;

    // Replaced before every test, so no file from one test reaches the next. Assigning a new
    // folder destroys the previous QTemporaryDir, which removes its folder by default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Writes the bytes under the test folder and returns the full path. That path is the source an
// archive input reads from.
QString TestZip::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    writeAll(path, bytes);
    return path;
}

// Includes hidden entries and sorts by name. A test can then prove that nothing besides the
// expected files was left in the folder.
QStringList TestZip::folderEntries() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void TestZip::storesEachFileUnderItsNameAndReadsItBack()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("in"));
    const QByteArray big = someBytes(300000, 1); // several read pieces, and data that does not compress
    // Each input pairs the name stored in the archive with the path it is read from. The sources
    // sit under "in/" while the stored names carry no folder. The third input has zero bytes, to
    // check an empty entry.
    const QList<ZipInput> inputs{
        {QStringLiteral("pwords.FF2"), file(QStringLiteral("in/pwords.FF2"), big)},
        {QStringLiteral("Invs.ff2"), file(QStringLiteral("in/Invs.ff2"), QByteArray(5000, 'a'))},
        {QStringLiteral("empty.FF2"), file(QStringLiteral("in/empty.FF2"), QByteArray())}};
    const QString archive = m_dir->filePath(QStringLiteral("QVSTKS5.zip"));
    qvn::zip::writeArchive(archive, inputs);

    ZipReader reader(archive);
    QCOMPARE(reader.count(), 3);
    QCOMPARE(reader.name(0), QStringLiteral("pwords.FF2")); // the order given, the name given: no folder
    QCOMPARE(reader.name(1), QStringLiteral("Invs.ff2"));
    QCOMPARE(reader.name(2), QStringLiteral("empty.FF2"));
    const QMap<QString, QByteArray> back = zipContents(archive);
    QCOMPARE(back.value(QStringLiteral("pwords.FF2")), big);
    QCOMPARE(back.value(QStringLiteral("Invs.ff2")), QByteArray(5000, 'a'));
    QCOMPARE(back.value(QStringLiteral("empty.FF2")), QByteArray());
    // Only the permission bits are compared. Mode 0600 means the archive can be read and written
    // by its owner alone.
    QCOMPARE(modeOf(archive) & 0777, mode_t(0600));
    // With names sorted, the archive and the input folder are the only entries left.
    QCOMPARE(folderEntries(), (QStringList{QStringLiteral("QVSTKS5.zip"), QStringLiteral("in")}));
}

void TestZip::archiveIsAStandardZipFile()
{
    // Cross-checks the archive with an independent unzip program, and skips the test where none is
    // installed.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        QVN_SKIP_MISSING_TOOL("no unzip program here");
    const QString archive = m_dir->filePath(QStringLiteral("a.zip"));
    qvn::zip::writeArchive(archive, {{QStringLiteral("Global.FF2"), file(QStringLiteral("g"), "global record")}});
    QProcess p;
    // With "-p", unzip writes the named entry's bytes to standard output, so they can be compared
    // exactly.
    p.start(unzip, {QStringLiteral("-p"), archive, QStringLiteral("Global.FF2")});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("global record"));
}

void TestZip::archiveWithoutEntries()
{
    const QString archive = m_dir->filePath(QStringLiteral("QVSTKS5.zip"));
    // An empty input list still produces a file, and that file reads back with zero entries.
    qvn::zip::writeArchive(archive, {});
    QVERIFY(QFileInfo(archive).isFile());
    QCOMPARE(ZipReader(archive).count(), 0);
}

void TestZip::unreadableInputKeepsTheOldArchive_data()
{
    QTest::addColumn<QString>("bad");
    // Two ways an input can fail: it does not exist, or it is a folder that opens but cannot be
    // read as a file.
    QTest::newRow("missing file") << "gone.FF2";
    QTest::newRow("a folder, opened but not read") << "folder.FF2";
}

void TestZip::unreadableInputKeepsTheOldArchive()
{
    QFETCH(QString, bad);
    // The folder is made in both rows, so the final folder listing is the same for each.
    QDir(m_dir->path()).mkdir(QStringLiteral("folder.FF2"));
    const QString archive = file(QStringLiteral("QVSTKS5.zip"), "the old archive");
    const QString badPath = m_dir->filePath(bad);
    try {
        // The readable input comes first. The failure therefore arrives after part of the new
        // archive has been written.
        qvn::zip::writeArchive(archive,
                               {{QStringLiteral("a.FF2"), file(QStringLiteral("a.FF2"), "a")}, {bad, badPath}});
        QFAIL("an unreadable input was archived");
    } catch (const ZipError &e) {
        // The error names the failing input's path, not the archive's.
        QCOMPARE(e.kind(), ZipError::Kind::ReadInput);
        QCOMPARE(e.path(), badPath);
    }
    // The old archive's bytes are unchanged, and the listing shows that no partial new archive was
    // left beside it.
    QCOMPARE(readAll(archive), QByteArray("the old archive"));
    QCOMPARE(folderEntries(),
             (QStringList{QStringLiteral("QVSTKS5.zip"), QStringLiteral("a.FF2"), QStringLiteral("folder.FF2")}));
}

void TestZip::archiveThatCannotBeWritten()
{
    const QString input = file(QStringLiteral("a.FF2"), "a");
    // A file where the archive's folder should be: no volume there to write to.
    const QString archive = file(QStringLiteral("notafolder"), "x") + QStringLiteral("/QVSTKS5.zip");
    try {
        qvn::zip::writeArchive(archive, {{QStringLiteral("a.FF2"), input}});
        QFAIL("an archive was written where there is no folder");
    } catch (const ZipError &e) {
        // A failure to create the archive is a write error, and it names the archive path.
        QCOMPARE(e.kind(), ZipError::Kind::WriteArchive);
        QCOMPARE(e.path(), archive);
    }
}

void TestZip::damagedArchive_data()
{
    // Damage 0 writes plain text in place of an archive. Damage 1 writes nothing, so the file is
    // absent. Damage 2 writes a real archive and then corrupts it.
    QTest::addColumn<int>("damage");
    QTest::newRow("not a zip file") << 0;
    QTest::newRow("missing") << 1;
    QTest::newRow("entry data altered") << 2;
}

void TestZip::damagedArchive()
{
    QFETCH(int, damage);
    const QString archive = m_dir->filePath(QStringLiteral("QVSTKS5.zip"));
    const QByteArray stored(4000, 's');
    if (damage == 0)
        writeAll(archive, "this is no archive at all, just some text long enough");
    if (damage == 2) {
        qvn::zip::writeArchive(archive, {{QStringLiteral("a.FF2"), file(QStringLiteral("a.FF2"), stored)}});
        QByteArray bytes = readAll(archive);
        // Flip bytes inside the compressed data, past the 30-byte local header and the name.
        for (int i = 40; i < 48; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        writeAll(archive, bytes);
    }
    try {
        const QMap<QString, QByteArray> back = zipContents(archive);
        // Should the read return at all, the entry must differ from what was stored. The QFAIL
        // after it still requires that an error be thrown.
        QVERIFY2(back.value(QStringLiteral("a.FF2")) != stored || back.isEmpty(), "damaged data read as whole");
        QFAIL("a damaged archive read without an error");
    } catch (const ZipError &e) {
        // Each kind of damage, a missing file included, is reported as a read-archive error naming
        // the archive.
        QCOMPARE(e.kind(), ZipError::Kind::ReadArchive);
        QCOMPARE(e.path(), archive);
    }
}

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"

// flock holds as the server keeps its table files and the backup program asks for them: readers share a file,
// a writer excludes everyone, also inside one process, and a hold ends with its owner.

#include "platform/files/FileLock.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using qvn::FileLock;

// Lets QTest data columns carry FileLock::Mode values.
Q_DECLARE_METATYPE(FileLock::Mode)

class TestFileLock : public QObject {
    Q_OBJECT

private slots:
    void init();
    void holds_data();
    void holds();
    void holdEndsWithItsOwner();
    void missingFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// init runs before each test, so every test gets a fresh directory and file. Replacing m_dir
// destroys the previous QTemporaryDir, which removes its directory.
void TestFileLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("pwords.FF2"));
    qvn::test::writeAll(m_file, "users");
}

void TestFileLock::holds_data()
{
    QTest::addColumn<FileLock::Mode>("first");
    QTest::addColumn<FileLock::Mode>("second");
    QTest::addColumn<bool>("granted");
    QTest::newRow("two readers") << FileLock::Mode::Shared << FileLock::Mode::Shared << true;
    QTest::newRow("a writer while read") << FileLock::Mode::Shared << FileLock::Mode::Exclusive << false;
    QTest::newRow("a reader while written") << FileLock::Mode::Exclusive << FileLock::Mode::Shared << false;
    QTest::newRow("two writers") << FileLock::Mode::Exclusive << FileLock::Mode::Exclusive << false;
}

void TestFileLock::holds()
{
    QFETCH(FileLock::Mode, first);
    QFETCH(FileLock::Mode, second);
    QFETCH(bool, granted);
    FileLock a;
    FileLock b;
    QVERIFY(a.tryLock(m_file, first));
    // A refused tryLock returns false rather than throwing, and leaves b not held.
    QCOMPARE(b.tryLock(m_file, second), granted);
    QCOMPARE(b.isHeld(), granted);
    // Whether or not b was refused, a keeps the hold it already had.
    QVERIFY(a.isHeld());
}

void TestFileLock::holdEndsWithItsOwner()
{
    FileLock other;
    {
        FileLock a;
        QVERIFY(a.tryLock(m_file, FileLock::Mode::Exclusive));
        // Moving hands over the hold, and the moved-from object then reports not held.
        FileLock moved(std::move(a));
        QVERIFY(!a.isHeld());
        QVERIFY(!other.tryLock(m_file, FileLock::Mode::Shared)); // the hold moved, it did not end
        moved.release();
        QVERIFY(other.tryLock(m_file, FileLock::Mode::Shared));
        other.release();
        // moved still holds the file exclusively when the scope ends. Its destructor must end that
        // hold, or the last tryLock would fail.
        QVERIFY(moved.tryLock(m_file, FileLock::Mode::Exclusive));
    }
    QVERIFY(other.tryLock(m_file, FileLock::Mode::Exclusive));
}

void TestFileLock::missingFile()
{
    FileLock a;
    const QString missing = m_dir->filePath(QStringLiteral("gone.FF2"));
    try {
        // A missing file is not a refusal. tryLock throws std::runtime_error with the path in its
        // message instead of returning false.
        a.tryLock(missing, FileLock::Mode::Shared);
        QFAIL("a missing file was held");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(missing), e.what());
    }
    QVERIFY(!a.isHeld());
}

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_FileLock.moc"

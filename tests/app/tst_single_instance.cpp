// One QVNStock per user: the re-entrant start lock, its time-out, and a second program start that brings the
// running instance forward and ends.

#include "platform/sys/SingleInstance.h"
#include "support/WindowChecks.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The start lock as another start takes it: the same file, opened and locked on its own.
struct OtherStart {
    int fd = -1;
    bool tryLock()
    {
        if (fd < 0)
            fd = ::open(QFile::encodeName(qvn::sys::StartLockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherStart()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A second start of the real program, with the test's gate folder as its runtime folder.
struct SecondStart {
    QProcess process;
    QTemporaryDir work;

    explicit SecondStart(const QString &gateFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", gateFolder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.setProgram(QStringLiteral(QVN_QVNSTOCK));
    }
    ~SecondStart()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startLockIsReentrant();
    void gateTimesOutWhileAnotherStartHoldsTheLock();
    void aStartThatDiedLeavesTheLockFree();
    void gateFindsRunningInstance();
    void gateProceedsWhenNoInstanceRuns();
    void staleSocketOfDeadInstanceIsReplaced();
    void socketIsTheUsersOnly();
    void onlyOurRequestIsAnswered_data();
    void onlyOurRequestIsAnswered();
    void secondProgramStartRestoresMinimisedWindow();
    void secondStartDuringFirstStartWaitsForItsWindow();

private:
    QTemporaryDir *m_gate = nullptr;
};

void TestSingleInstance::init()
{
    m_gate = new QTemporaryDir;
    QVERIFY(m_gate->isValid());
    qvn::sys::SetStartGateProgram(QStringLiteral("QVNStock"));
    qvn::sys::SetStartGateFolder(m_gate->path());
}

void TestSingleInstance::cleanup()
{
    while (qvn::sys::StartMutexHeld())
        qvn::sys::ReleaseStartMutex();
    delete m_gate;
    m_gate = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestSingleInstance::startLockIsReentrant()
{
    QVERIFY(qvn::sys::AcquireStartMutex(1000));
    // The creation step waits again while the program entry holds the lock: at once.
    QVERIFY(qvn::sys::AcquireStartMutex(0));
    qvn::sys::ReleaseStartMutex();
    QVERIFY(qvn::sys::StartMutexHeld());
    OtherStart other;
    QVERIFY(!other.tryLock());
    qvn::sys::ReleaseStartMutex();
    QVERIFY(!qvn::sys::StartMutexHeld());
    QVERIFY(other.tryLock());
}

void TestSingleInstance::gateTimesOutWhileAnotherStartHoldsTheLock()
{
    OtherStart other;
    QVERIFY(other.tryLock());
    QCOMPARE(qvn::sys::PassStartGate(300), qvn::sys::StartGateResult::TimedOut);
    QVERIFY(!qvn::sys::StartMutexHeld());
}

void TestSingleInstance::aStartThatDiedLeavesTheLockFree()
{
    // A start killed while it held the lock, and the file it leaves behind: the next start takes the lock at once.
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), qvn::sys::StartLockPath(),
                                           QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(qvn::sys::StartLockPath()) && !OtherStart().tryLock(), 10000);
    QVERIFY(!qvn::sys::AcquireStartMutex(0));
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(qvn::sys::StartLockPath()));
    QVERIFY(qvn::sys::AcquireStartMutex(0));
    // The holder's id, as earlier versions of the program read it: they wait while it lives.
    QFile file(qvn::sys::StartLockPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
    qvn::sys::ReleaseStartMutex();
    QVERIFY(!QFile::exists(qvn::sys::StartLockPath()));
}

void TestSingleInstance::gateFindsRunningInstance()
{
    QWidget window;
    window.show();
    qvn::sys::ActivationListener listener(&window);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &qvn::sys::ActivationListener::activationRequested);

    // The request is answered by this thread's event loop, so ask from a second process.
    SecondStart second(m_gate->path());
    second.process.start();
    QVERIFY(second.process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(second.process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::gateProceedsWhenNoInstanceRuns()
{
    QCOMPARE(qvn::sys::PassStartGate(1000), qvn::sys::StartGateResult::Proceed);
    QVERIFY(qvn::sys::StartMutexHeld());
    qvn::sys::ReleaseStartMutex();
}

void TestSingleInstance::staleSocketOfDeadInstanceIsReplaced()
{
    // A socket file left by an instance that died answers nobody: the gate goes on, and the new instance
    // listens in its place.
    {
        QWidget w;
        qvn::sys::ActivationListener dead(&w);
        QVERIFY(dead.listen());
    }
    QFile leftover(qvn::sys::ActivationSocket());
    QVERIFY(leftover.open(QIODevice::WriteOnly)); // a plain file where the socket was
    leftover.close();
    QCOMPARE(qvn::sys::PassStartGate(1000), qvn::sys::StartGateResult::Proceed);
    QWidget window;
    qvn::sys::ActivationListener listener(&window);
    QVERIFY(listener.listen());
    qvn::sys::ReleaseStartMutex();
}

void TestSingleInstance::socketIsTheUsersOnly()
{
    const QByteArray socket = QFile::encodeName(qvn::sys::ActivationSocket());
    {
        QWidget window;
        qvn::sys::ActivationListener listener(&window);
        QVERIFY(listener.listen());
        struct stat made;
        QVERIFY(::stat(socket.constData(), &made) == 0);
        QVERIFY(S_ISSOCK(made.st_mode));
        QCOMPARE(made.st_mode & 0777, mode_t(0700));
        // Nothing of its making is left beside it.
        QCOMPARE(QDir(m_gate->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(qvn::sys::ActivationSocket()).fileName()});
    }
    QVERIFY(!QFileInfo::exists(qvn::sys::ActivationSocket()));
}

void TestSingleInstance::onlyOurRequestIsAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");
    QTest::newRow("ours") << QByteArray("QVNSTOCK-ACTIVATE 1\n") << true;
    QTest::newRow("another program's") << QByteArray("QVNBKUP-ACTIVATE 1\n") << false;
    QTest::newRow("ours with more after it") << QByteArray("QVNSTOCK-ACTIVATE 1 2\n") << false;
    QTest::newRow("a flood without a line end") << QByteArray(4096, 'x') << false;
}

void TestSingleInstance::onlyOurRequestIsAnswered()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, answered);
    QWidget window;
    qvn::sys::ActivationListener listener(&window);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &qvn::sys::ActivationListener::activationRequested);

    QLocalSocket peer;
    peer.connectToServer(qvn::sys::ActivationSocket());
    QVERIFY(peer.waitForConnected(5000));
    peer.write(request);
    // Either way the instance ends the connection.
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(peer.readAll(), answered ? QByteArray("OK\n") : QByteArray());
    QCOMPARE(asked.count(), answered ? 1 : 0);
}

void TestSingleInstance::secondProgramStartRestoresMinimisedWindow()
{
    QWidget window;
    window.resize(200, 100);
    window.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 5000);
    qvn::sys::ActivationListener listener(&window);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &qvn::sys::ActivationListener::activationRequested);

    SecondStart second(m_gate->path());
    second.process.start();
    QVERIFY(second.process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(second.process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(asked.count(), 1);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    // The second start made no window and left no lock behind.
    QVERIFY(QDir(second.work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(qvn::sys::AcquireStartMutex(0));
    qvn::sys::ReleaseStartMutex();
}

void TestSingleInstance::secondStartDuringFirstStartWaitsForItsWindow()
{
    // The first start holds the lock while it makes its main window.
    QVERIFY(qvn::sys::AcquireStartMutex(0));
    SecondStart second(m_gate->path());
    second.process.start();
    QVERIFY(second.process.waitForStarted(10000));
    QTest::qWait(500);
    QCOMPARE(second.process.state(), QProcess::Running); // waiting for the lock

    QWidget window;
    window.showMinimized();
    qvn::sys::ActivationListener listener(&window);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &qvn::sys::ActivationListener::activationRequested);
    qvn::sys::ReleaseStartMutex(); // the main window exists

    QTRY_VERIFY_WITH_TIMEOUT(second.process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(asked.count(), 1);
    QVERIFY(!window.isMinimized());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

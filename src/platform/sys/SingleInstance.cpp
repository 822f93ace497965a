#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvn::sys {

namespace {

const QByteArray kActivateReply = QByteArrayLiteral("OK\n");
constexpr int kReplyWaitMs = 5000;

QString &gateProgram()
{
    static QString name;
    return name;
}

// What a later start sends to ask the running instance forward.
QByteArray activateRequest()
{
    return gateProgram().toUpper().toUtf8() + QByteArrayLiteral("-ACTIVATE 1\n");
}

QString &gateFolderOverride()
{
    static QString folder;
    return folder;
}

struct StartMutex {
    int fd = -1; // the lock file, locked while open here
    int depth = 0;
};

constexpr int kLockPollMs = 10;

StartMutex &startMutex()
{
    static StartMutex m;
    return m;
}

} // namespace

void SetStartGateProgram(const QString &programName)
{
    gateProgram() = programName;
}

QString StartGateProgram()
{
    return gateProgram();
}

void SetStartGateFolder(const QString &folder)
{
    gateFolderOverride() = folder;
}

QString StartGateFolder()
{
    if (!gateFolderOverride().isEmpty())
        return gateFolderOverride();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        // No runtime folder: a folder of the user's own under the temporary folder.
        folder = QDir::tempPath() + QLatin1Char('/') + gateProgram().toLower() + QLatin1Char('-') +
                 qEnvironmentVariable("USER", QStringLiteral("user"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString StartLockPath()
{
    return StartGateFolder() + QLatin1Char('/') + gateProgram() + QStringLiteral("-SingleInstanceProgramHMutex.lock");
}

QString ActivationSocket()
{
    return StartGateFolder() + QLatin1Char('/') + gateProgram() + QStringLiteral("-SingleInstance.socket");
}

namespace {

// The lock file, opened and locked; -1 when it could not be opened or the time ran out. A file removed by the
// holder between the open and the lock is left for the file the next start makes.
int lockStartFile(const QByteArray &path, const QDeadlineTimer &deadline)
{
    for (;;) {
        int fd;
        do
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return -1;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(fd);
                return -1;
            }
            if (errno == EWOULDBLOCK)
                QThread::msleep(qMin<qint64>(kLockPollMs, qMax<qint64>(1, deadline.remainingTime())));
        }
        struct stat locked;
        struct stat named;
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

} // namespace

bool AcquireStartMutex(int timeoutMs)
{
    StartMutex &m = startMutex();
    if (m.depth > 0) {
        ++m.depth;
        return true;
    }
    // The kernel's lock on the open file goes with the process that holds it, however that process ends: a lock is
    // never stale while its holder lives and never outlives it, so nothing needs to be written or synced for a
    // later start to judge it. The holder's id is still written, as earlier versions of the program read it.
    const QByteArray path = QFile::encodeName(StartLockPath());
    const int fd = lockStartFile(path, QDeadlineTimer(qMax(0, timeoutMs)));
    if (fd < 0)
        return false;
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    // The lock holds whether or not the id could be written.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, holder.constData(), size_t(holder.size()));
        Q_UNUSED(written);
    }
    m.fd = fd;
    m.depth = 1;
    return true;
}

void ReleaseStartMutex()
{
    StartMutex &m = startMutex();
    if (m.depth == 0)
        return;
    if (--m.depth == 0) {
        // Removed while still locked: a start waiting on this file finds it gone and makes a new one.
        ::unlink(QFile::encodeName(StartLockPath()).constData());
        ::close(m.fd);
        m.fd = -1;
    }
}

bool StartMutexHeld()
{
    return startMutex().depth > 0;
}

bool AskRunningInstanceToActivate(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ActivationSocket());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(activateRequest());
    socket.waitForBytesWritten(timeoutMs);
    // The instance is there whether or not its answer comes in time; the answer only lets the request finish
    // before this process ends.
    QByteArray reply;
    while (reply.size() < kActivateReply.size() && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    socket.disconnectFromServer();
    return true;
}

StartGateResult PassStartGate(int timeoutMs)
{
    if (!AcquireStartMutex(timeoutMs))
        return StartGateResult::TimedOut;
    if (AskRunningInstanceToActivate(kReplyWaitMs)) {
        ReleaseStartMutex();
        return StartGateResult::Activated;
    }
    return StartGateResult::Proceed;
}

void CheckSingleInstance()
{
    if (PassStartGate(10000) != StartGateResult::Proceed)
        std::exit(0);
}

void BringWindowForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
        window->raise();
    }
    window->activateWindow();
}

ActivationListener::ActivationListener(QWidget *window, QObject *parent)
    : QObject(parent), m_window(window), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ActivationListener::acceptConnection);
}

ActivationListener::~ActivationListener()
{
    m_server->close();
}

bool ActivationListener::listen()
{
    if (m_server->isListening())
        return true;
    // Only a dead instance can have left the socket: a live one would have answered the gate.
    QLocalServer::removeServer(ActivationSocket());
    return m_server->listen(ActivationSocket());
}

bool ActivationListener::isListening() const
{
    return m_server->isListening();
}

void ActivationListener::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > activateRequest().size() * 4) {
                socket->abort(); // not one of ours
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            if (line == activateRequest()) {
                BringWindowForward(m_window);
                socket->write(kActivateReply);
                socket->flush();
                emit activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace qvn::sys

#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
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

bool AcquireStartMutex(int timeoutMs)
{
    StartMutex &m = startMutex();
    if (m.depth > 0) {
        ++m.depth;
        return true;
    }
    // The kernel's lock on the open file: it goes with the process that holds it, however that process ends, so a
    // lock is never stale while its holder lives and never outlives it. The file itself stays: removing it could
    // let a waiter and a later start lock two different files.
    const QByteArray path = QFile::encodeName(StartLockPath());
    int fd;
    do
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        if (errno == EWOULDBLOCK)
            QThread::msleep(qMin<qint64>(kLockPollMs, qMax<qint64>(1, deadline.remainingTime())));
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
        ::close(m.fd); // releases the lock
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

#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <cstdlib>
#include <memory>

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
    std::unique_ptr<QLockFile> lock;
    int depth = 0;
};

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
    auto lock = std::make_unique<QLockFile>(StartLockPath());
    // A lock is stale only when its process is gone, never because of its age: a slow start keeps its lock.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(qMax(0, timeoutMs)))
        return false;
    m.lock = std::move(lock);
    m.depth = 1;
    return true;
}

void ReleaseStartMutex()
{
    StartMutex &m = startMutex();
    if (m.depth == 0)
        return;
    if (--m.depth == 0) {
        m.lock->unlock();
        m.lock.reset();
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

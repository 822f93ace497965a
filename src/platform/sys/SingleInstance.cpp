#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
constexpr int kListenBacklog = 50;
constexpr int kConnectRetryMs = 10;

// The local socket address of a path; false when the path is too long for one.
bool localAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until the descriptor is ready for the events (or has failed); false when the time ran out first.
bool waitUntilReady(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(qBound<qint64>(0, deadline.remainingTime(), qint64(INT_MAX))));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

struct OwnedFd {
    int fd;
    ~OwnedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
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
        // Removed while still locked: a start waiting on this file finds it gone and makes a new one. It is emptied
        // first: letting go of a removed file that still holds its contents costs milliseconds on a busy disk.
        const int emptied = ::ftruncate(m.fd, 0);
        Q_UNUSED(emptied);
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
    sockaddr_un address;
    if (!localAddress(QFile::encodeName(ActivationSocket()), &address))
        return false;
    const OwnedFd socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socket.fd < 0)
        return false;
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    // A local connection is made at once or refused; only a full queue of waiting connections makes it wait.
    while (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        QThread::msleep(qMin<qint64>(kConnectRetryMs, qMax<qint64>(1, deadline.remainingTime())));
    }
    // The instance is there whether or not the request and its answer go through in time; the answer only lets
    // the request finish before this process ends.
    const QByteArray request = activateRequest();
    qsizetype sent = 0;
    while (sent < request.size() && waitUntilReady(socket.fd, POLLOUT, deadline)) {
        const ssize_t n = ::send(socket.fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return true;
        if (n > 0)
            sent += n;
    }
    qsizetype received = 0;
    while (sent == request.size() && received < kActivateReply.size() && waitUntilReady(socket.fd, POLLIN, deadline)) {
        char reply[16];
        const ssize_t n = ::recv(socket.fd, reply, sizeof reply, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            break;
        if (n > 0)
            received += n;
    }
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

struct ActivationListener::Connection {
    QSocketNotifier *notifier = nullptr;
    QByteArray received;
};

ActivationListener::ActivationListener(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

ActivationListener::~ActivationListener()
{
    close();
}

bool ActivationListener::listen()
{
    if (isListening())
        return true;
    const QByteArray path = QFile::encodeName(ActivationSocket());
    // Only a dead instance can have left the socket: a live one would have answered the gate.
    ::unlink(path.constData());

    // The socket file is made with the socket's own permissions, narrowed to this user before it is bound, and
    // takes connections only once its name is narrowed too: nobody else can reach it at any moment. No folder is
    // made and removed around it, which costs milliseconds on a busy disk.
    sockaddr_un address;
    if (!localAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool made = ::fchmod(fd, S_IRWXU) == 0 &&
                      ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const bool listening = made && ::chmod(path.constData(), S_IRWXU) == 0 && ::listen(fd, kListenBacklog) == 0;
    if (!listening) {
        if (made)
            ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ActivationListener::acceptConnections);
    return true;
}

bool ActivationListener::isListening() const
{
    return m_listenFd >= 0;
}

void ActivationListener::close()
{
    while (!m_connections.empty())
        closeConnection(m_connections.begin()->first);
    if (m_listenFd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(ActivationSocket()).constData());
}

void ActivationListener::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readRequest(fd); });
        m_connections[fd] = std::move(connection);
    }
}

void ActivationListener::readRequest(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    QByteArray &received = found->second->received;
    const qsizetype limit = activateRequest().size() * 4;
    bool ended = false;
    for (;;) {
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            received.append(chunk, n);
            if (received.size() > limit)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (received.size() > limit) {
        closeConnection(fd); // not one of ours
        return;
    }
    const qsizetype lineEnd = received.indexOf('\n');
    if (lineEnd < 0) {
        if (ended)
            closeConnection(fd);
        return;
    }
    const bool asked = received.left(lineEnd + 1) == activateRequest();
    if (asked) {
        BringWindowForward(m_window);
        const ssize_t n = ::send(fd, kActivateReply.constData(), size_t(kActivateReply.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        Q_UNUSED(n);
    }
    closeConnection(fd);
    if (asked)
        emit activationRequested();
}

void ActivationListener::closeConnection(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // The notifier may be the one whose signal is being handled: it goes once that is over.
    found->second->notifier->setEnabled(false);
    found->second->notifier->deleteLater();
    m_connections.erase(found);
    ::close(fd);
}

} // namespace qvn::sys

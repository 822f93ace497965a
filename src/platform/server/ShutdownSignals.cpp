/*
 * Relays SIGTERM and SIGINT to the Qt event loop. The handler writes the signal number as one byte
 * into one end of a socket pair. A QSocketNotifier on the other end wakes the main loop, and
 * readSignal reads the byte and emits received. The pair is held in file-level state, so a second
 * instance fails while one exists, and the destructor resets it to -1.
 */
#include "platform/server/ShutdownSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qvn::server {

namespace {
int g_fds[2] = {-1, -1};

void onSignal(int sig)
{
    // write can change errno, which the interrupted code may be reading, so it is saved and
    // restored.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // The write end is non-blocking, so a full buffer loses the byte instead of stalling inside
    // the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
    errno = saved;
}
} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent)
{
    if (g_fds[0] >= 0)
        throw std::runtime_error("the shutdown signals are already watched");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        throw std::runtime_error("no socket pair for the shutdown signals");
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readSignal);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void ShutdownSignals::readSignal()
{
    unsigned char b = 0;
    if (::read(g_fds[1], &b, 1) == 1)
        emit received(int(b));
}

} // namespace qvn::server

/*
 * Runs a loopback TCP relay on its own thread. The constructor binds a listener on a free port.
 * run polls the listener, a wake pipe and every client-server socket pair in 50 ms steps; it
 * accepts workstations, dials the server for each and copies bytes both ways. Tests on other
 * threads steer it with cutNow, which shuts every pair down under the mutex, and with
 * cutWhenAnswered, which sets m_command and writes to the pipe so the poll returns at once. The
 * destructor stops the loop the same way, joins the thread, then closes every descriptor.
 */
#include "support/Relay.h"

#include <QString>

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvn::test {

namespace {

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket or connect gives -1 and leaves no descriptor open.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Moves what is readable from one socket to the other; false when the link ended.
bool pass(int from, int to, bool drop)
{
    char buffer[65536];
    const ssize_t n = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
    // Zero means the peer closed, which ends the link. An error ends it too, unless the error only
    // says that nothing is waiting yet.
    if (n <= 0)
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    // When dropping, the bytes are still read and then discarded, so the sender is never held up
    // and the link stays open.
    if (drop)
        return true;
    for (ssize_t sent = 0; sent < n;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error rather than raise SIGPIPE,
        // which would end the test process.
        const ssize_t k = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        sent += k;
    }
    return true;
}

} // namespace

Relay::Relay(quint16 serverPort) : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0 ||
        ::pipe(m_wake) != 0)
        throw std::runtime_error("the relay cannot listen");
    m_port = ntohs(a.sin_port);
    // The thread starts last, once every descriptor it uses exists.
    m_thread = std::thread([this] { run(); });
}

Relay::~Relay()
{
    // The byte on the pipe wakes a poll that may be waiting up to 50 ms, so the join below returns
    // promptly.
    m_stop = true;
    const char c = 0;
    (void)::write(m_wake[1], &c, 1);
    m_thread.join();
    closeAll();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void Relay::cutNow()
{
    // Done here, so that nothing the workstation sends after the call passes.
    std::lock_guard guard(m_mutex);
    // Shutdown is used rather than close, so the descriptors stay valid for the relay thread. That
    // thread sees both ends finish and closes the pairs itself on its next pass.
    for (Pair &p : m_pairs) {
        ::shutdown(p.client, SHUT_RDWR);
        ::shutdown(p.server, SHUT_RDWR);
    }
}

void Relay::cutWhenAnswered()
{
    // run acts only on the value 2.
    m_command = 2;
    const char c = 0;
    (void)::write(m_wake[1], &c, 1);
}

void Relay::closeAll()
{
    std::lock_guard guard(m_mutex);
    for (Pair &p : m_pairs) {
        ::close(p.client);
        ::close(p.server);
    }
    m_pairs.clear();
}

void Relay::run()
{
    using Clock = std::chrono::steady_clock;
    bool swallowing = false;
    Clock::time_point lastFromServer = Clock::now();
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        {
            std::lock_guard guard(m_mutex);
            for (const Pair &p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        }
        ::poll(fds.data(), nfds_t(fds.size()), 50);
        if (fds[1].revents & POLLIN) {
            char c[16];
            (void)::read(m_wake[0], c, sizeof c);
        }
        // exchange clears the command, so each request starts swallowing once and restarts the
        // quiet period.
        if (m_command.exchange(0) == 2) {
            swallowing = true;
            lastFromServer = Clock::now();
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            // A workstation is kept only if the server can be reached; otherwise it is closed at
            // once.
            const int server = client >= 0 ? connectTo(m_serverPort) : -1;
            if (server < 0) {
                if (client >= 0)
                    ::close(client);
            } else {
                std::lock_guard guard(m_mutex);
                m_pairs.push_back({client, server});
            }
        }
        std::lock_guard guard(m_mutex);
        for (auto it = m_pairs.begin(); it != m_pairs.end();) {
            bool alive = pass(it->client, it->server, false);
            char peek;
            // The peek notes that the server has sent something before it is read below. This
            // keeps the quiet timer from running out while answers are still flowing.
            if (alive && ::recv(it->server, &peek, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
                lastFromServer = Clock::now();
            // While swallowing, the server's bytes are read and dropped, so the workstation never
            // receives them.
            alive = alive && pass(it->server, it->client, swallowing);
            if (!alive) {
                ::close(it->client);
                ::close(it->server);
                it = m_pairs.erase(it);
            } else {
                ++it;
            }
        }
        // Once the server has sent nothing for 300 ms, every pair is closed and swallowing ends,
        // so later connections are relayed normally.
        if (swallowing && Clock::now() - lastFromServer > std::chrono::milliseconds(300)) {
            for (Pair &p : m_pairs) {
                ::close(p.client);
                ::close(p.server);
            }
            m_pairs.clear();
            swallowing = false;
        }
    }
}

} // namespace qvn::test

#pragma once
// A TCP relay on 127.0.0.1 between workstations and a server, whose connections a test cuts the way a network
// fails: at once (what the workstation sent last may never arrive), or once the server has answered everything it
// was sent (the answers never arrive). Connections made after a cut are relayed as before.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qvn::test {

class Relay {
public:
    // Relays to the server's port on 127.0.0.1.
    explicit Relay(quint16 serverPort);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Cuts every open connection now: nothing more passes either way.
    void cutNow();
    // From now on nothing goes back to the workstations; once the server has been quiet for a moment, every
    // open connection is cut. Returns at once.
    void cutWhenAnswered();

private:
    struct Pair {
        int client = -1;
        int server = -1;
    };
    void run();
    void closeAll();

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_command{0}; // 1: cut now, 2: cut when answered
    std::mutex m_mutex;
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};

} // namespace qvn::test

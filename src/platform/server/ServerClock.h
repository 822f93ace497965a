#pragma once
// The time the server's rules of standing and failures are read on: how long ago an address or a login id came
// through or failed, how long a connection has waited for its turn or in the pool. Monotonic milliseconds from the
// clock's making; a test moves it on to show a rule just inside its time and just past it, without waiting an hour.
// The deadlines of the protocol itself (the login time, a frame's time) keep to the real clock. Safe to use from
// any thread.

#include <QElapsedTimer>

#include <atomic>

namespace qvn::server {

class ServerClock {
public:
    enum class Runs { Yes, OnlyWhenMoved };

    explicit ServerClock(Runs runs = Runs::Yes)
    {
        if (runs == Runs::Yes)
            m_timer.start();
    }
    ServerClock(const ServerClock &) = delete;
    ServerClock &operator=(const ServerClock &) = delete;

    qint64 nowMs() const
    {
        return (m_timer.isValid() ? m_timer.elapsed() : 0) + m_ahead.load(std::memory_order_relaxed);
    }
    // Moves the clock on (tests only).
    void advance(qint64 ms) { m_ahead.fetch_add(ms, std::memory_order_relaxed); }

private:
    QElapsedTimer m_timer;
    std::atomic<qint64> m_ahead{0};
};

} // namespace qvn::server

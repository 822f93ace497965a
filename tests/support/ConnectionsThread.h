#pragma once
// Server connections on an engine of the test's own (one that counts or fails requests), taken by a listener on
// 127.0.0.1 in a thread of its own, so the test thread may block in a client call while they answer.

#include "platform/db/Backend.h"
#include "platform/server/ServerConnection.h"

#include <QSemaphore>
#include <QThread>

#include <memory>

namespace qvn::test {

class ConnectionsThread : public QThread {
public:
    explicit ConnectionsThread(db::Engine *engine);
    ~ConnectionsThread() override;
    // Starts the thread and returns the port it listens on.
    quint16 startListening();

protected:
    void run() override;

private:
    std::shared_ptr<server::ServerShared> m_shared;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

} // namespace qvn::test

/*
 * Serves a test's server connections from a thread of their own. The constructor fills the shared
 * server state. startListening starts the thread and blocks on a semaphore until run has bound a
 * listener. The destructor ends the thread's event loop and waits for the thread to finish.
 */
#include "support/ConnectionsThread.h"

#include "platform/proto/Protocol.h"

#include <QHostAddress>
#include <QTcpServer>

#include <vector>

namespace qvn::test {

ConnectionsThread::ConnectionsThread(db::Engine *engine)
{
    m_shared = std::make_shared<server::ServerShared>();
    m_shared->engine = engine;
    m_shared->serverName = QStringLiteral("testsrv");
    m_shared->aliases = QStringList{proto::DefaultAlias};
    m_shared->keys = proto::KeyPair::generate();
    m_shared->pollIntervalMs = 50;
}

ConnectionsThread::~ConnectionsThread()
{
    quit();
    wait();
}

quint16 ConnectionsThread::startListening()
{
    start();
    m_ready.acquire();
    return m_port;
}

void ConnectionsThread::run()
{
    class Listener : public QTcpServer {
    public:
        explicit Listener(std::shared_ptr<server::ServerShared> shared) : m_shared(std::move(shared)) {}
        std::vector<std::unique_ptr<server::ServerConnection>> connections;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            connections.push_back(std::make_unique<server::ServerConnection>(
                m_shared, server::ServerConnection::Kind::Tcp, descriptor, QStringLiteral("test")));
            connections.back()->start();
        }

    private:
        std::shared_ptr<server::ServerShared> m_shared;
    };
    Listener listener(m_shared);
    // Port 0 lets the system pick a free port. m_port is set before the semaphore is released, so
    // startListening returns the bound port.
    listener.listen(QHostAddress::LocalHost, 0);
    m_port = listener.serverPort();
    m_ready.release();
    exec();
}

} // namespace qvn::test

// Child process of the server tests: a workstation that takes a record lock and opens a
// transaction with a write, says "ready" and waits to be killed.
//
//   qvn_server_client_helper <host:port> <record id of Products to lock> <password of ADMIN>

#include "platform/db/DbError.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <host:port> <record id> <password>\n", argv[0]);
        return 2;
    }
    try {
        auto engine = qvn::remote::RemoteEngine::forServer(QString::fromLocal8Bit(argv[1]));
        if (engine->logIn({QStringLiteral("ADMIN"), QString::fromLocal8Bit(argv[3]), QStringLiteral("helper"), {}}) !=
            qvn::db::LoginRefusal::None) {
            std::fprintf(stderr, "the login was refused\n");
            return 1;
        }
        auto session = engine->createSession();
        session->openTable(QStringLiteral("Products"), 10000);
        session->lockRecord(QStringLiteral("Products"), QByteArray(argv[2]).toLongLong());
        session->beginTransaction(10000);
        QStringList values(28);
        values[0] = QStringLiteral("HELPER");
        session->insertRecord(QStringLiteral("Products"), values, 10000);
        // Make sure the server has it all before saying so.
        session->count(QStringLiteral("Products"), {}, 0, 10000);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const qvn::db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

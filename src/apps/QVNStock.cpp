#include "app/ProgramStart.h"
#include "platform/remote/ClientTransport.h"
#include "platform/remote/RemoteEngine.h"

int main(int argc, char *argv[])
{
    // The data module reaches the server through the connection manager over the TCP and single-user
    // transports; its engine is the remote engine on that chain.
    return RunQVNStock(argc, argv, [] {
        return std::make_unique<TDataModule1>(
            std::make_shared<qvn::remote::ClientTransportFactory>(),
            [](const TDataModule1::EngineContext &ctx) -> std::unique_ptr<qvn::db::Engine> {
                return std::make_unique<qvn::remote::RemoteEngine>(ctx.transport);
            });
    });
}

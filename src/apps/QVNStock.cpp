#include "app/ProgramStart.h"
#include "apps/NetModule.h"
#include "platform/db/DbError.h"
#include "platform/net/DeferredTransport.h"
#include "platform/sys/Memory.h"
#include "platform/ui/Dialogs.h"
#include "shell/dialogs/PdfViewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace {

// The network module, loaded on first need; nullptr, after telling the user why, when it cannot be. A later
// need tries again.
const QvnNetModule *netModule()
{
    static const QvnNetModule *loaded = nullptr;
    if (loaded)
        return loaded;
    QLibrary library(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kNetModuleFile));
    // Every symbol bound at once: a module that does not fit this program fails here, not in the middle of a
    // login.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<QvnNetModuleEntry>(library.resolve(kNetModuleEntry));
    const QvnNetModule *module = entry ? entry() : nullptr;
    if (module && module->version == kNetModuleVersion) {
        loaded = module;
        return loaded;
    }
    const QString reason = module ? QStringLiteral("It belongs to another version of the program.")
                           : !QFileInfo::exists(library.fileName())
                               ? QStringLiteral("It is not in the program's folder.")
                               : library.errorString();
    qvn::ui::MessageDlg(QStringLiteral("The program's network module %1 could not be loaded, so the program can reach "
                                       "no database server and show no PDF file.\n\n%2")
                            .arg(library.fileName(), reason),
                        qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
    return nullptr;
}

const char kNoNetModule[] = "the network module could not be loaded";

// The remote engine, made through the module the first time the engine is used (the login).
class DeferredEngine final : public qvn::db::Engine {
public:
    explicit DeferredEngine(qvn::net::Transport *transport) : m_transport(transport) {}

    qvn::db::LoginRefusal logIn(const qvn::db::LoginRequest &request) override { return real().logIn(request); }
    std::unique_ptr<qvn::db::SessionBackend> createSession() override { return real().createSession(); }
    int clientCount() override { return real().clientCount(); }
    int startPackTable(const QString &table) override { return real().startPackTable(table); }
    int startReindexTable(const QString &table, int indexNumber) override
    {
        return real().startReindexTable(table, indexNumber);
    }
    qvn::db::TaskStatus taskStatus(int taskId) override { return real().taskStatus(taskId); }

private:
    qvn::db::Engine &real()
    {
        if (!m_real) {
            const QvnNetModule *module = netModule();
            if (!module)
                throw qvn::db::DbError(qvn::db::DbError::Kind::Connection, QString::fromLatin1(kNoNetModule));
            m_real = module->engine(m_transport);
        }
        return *m_real;
    }

    qvn::net::Transport *m_transport;
    std::unique_ptr<qvn::db::Engine> m_real;
};

} // namespace

int main(int argc, char *argv[])
{
    qvn::sys::KeepFreedMemoryForReuse();
    MakePdfViewer = [](QWidget *parent) -> PdfViewForm * {
        const QvnNetModule *module = netModule();
        return module ? module->pdfViewer(parent) : nullptr;
    };
    // The data module reaches the server through the connection manager over the TCP and single-user
    // transports; its engine is the remote engine on that chain. Both come from the network module, loaded when
    // the login first needs them.
    return RunQVNStock(argc, argv, [] {
        auto transports = std::make_shared<qvn::net::DeferredTransportFactory>([] {
            const QvnNetModule *module = netModule();
            if (!module)
                throw qvn::net::TransportError(kNoNetModule);
            return module->transports();
        });
        return std::make_unique<TDataModule1>(
            std::move(transports), [](const TDataModule1::EngineContext &ctx) -> std::unique_ptr<qvn::db::Engine> {
                return std::make_unique<DeferredEngine>(ctx.transport);
            });
    });
}

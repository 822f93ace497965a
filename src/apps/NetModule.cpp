// The entry of QVNStock's network module (NetModule.h).

#include "apps/NetModule.h"

#include "platform/remote/ClientTransport.h"
#include "platform/remote/RemoteEngine.h"
#include "shell/pdfview/PdfView.h"

#include <QtGlobal>

namespace {

std::shared_ptr<qvn::net::TransportFactory> makeTransports()
{
    return std::make_shared<qvn::remote::ClientTransportFactory>();
}

std::unique_ptr<qvn::db::Engine> makeEngine(qvn::net::Transport *transport)
{
    return std::make_unique<qvn::remote::RemoteEngine>(transport);
}

PdfViewForm *makePdfViewer(QWidget *parent)
{
    return new TPdfViewer(parent);
}

} // namespace

// extern "C" keeps the symbol unmangled, so it is found by the plain name in kNetModuleEntry.
extern "C" Q_DECL_EXPORT const QvnNetModule *qvn_netmod_entry()
{
    // One static table for the whole process; a loader checks its version field against its own
    // kNetModuleVersion before calling the makers.
    static const QvnNetModule module{kNetModuleVersion, &makeTransports, &makeEngine, &makePdfViewer};
    return &module;
}

#pragma once
// QVNStock's network module (libqvn_netmod.so, beside the program): the database transports and the remote
// engine, with the network, encryption and discovery code they stand on, and the PDF view. The program loads it
// on first use (a login, a server search, a PDF shown), so that Qt Network and Qt Pdf are not loaded with its
// start. The module is built with the program and uses the program's own code, which the program exports: it
// carries only what the program does not, so every state the two share (settings, registries, the kept login)
// exists once.

#include <memory>

class PdfViewForm;
class QWidget;

namespace qvn::db {
class Engine;
}
namespace qvn::net {
class Transport;
class TransportFactory;
} // namespace qvn::net

inline constexpr int kNetModuleVersion = 1;
inline constexpr char kNetModuleFile[] = "libqvn_netmod.so";
inline constexpr char kNetModuleEntry[] = "qvn_netmod_entry";

struct QvnNetModule {
    int version; // kNetModuleVersion of the module's build
    // The transports of the data module's connection manager (TCP/IP and single user).
    std::shared_ptr<qvn::net::TransportFactory> (*transports)();
    // The remote engine over the connection manager.
    std::unique_ptr<qvn::db::Engine> (*engine)(qvn::net::Transport *transport);
    // The PDF view, a child of parent.
    PdfViewForm *(*pdfViewer)(QWidget *parent);
};

extern "C" {
using QvnNetModuleEntry = const QvnNetModule *(*)();
}

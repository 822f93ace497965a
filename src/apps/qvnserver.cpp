// qvnserver: the database server of QV Stockwright Summit. Its command line, its "--init"
// command and its exit codes are in platform/server/ServerCommandLine.h.
//
// The first line on standard output names the server as workstations list it and its ports:
//   Server <name>@<address>[:<port>] on TCP port <port>, discovery port <port|off>, alias NWSTK
// Log lines go to standard error. SIGTERM and SIGINT end the server in good order. Asked with
// "--start-report FILE", it also writes to FILE, once, that it serves or why it did not start.

#include "platform/net/StartReport.h"
#include "platform/proto/Protocol.h"
#include "platform/server/DatabaseServer.h"
#include "platform/server/ServerCommandLine.h"
#include "platform/server/ShutdownSignals.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace qvn;

namespace {

void out(const QString &line)
{
    const QByteArray b = (line + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    const QByteArray b = (QStringLiteral("qvnserver: ") + line + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

// The reason a start failed: on standard error, and in the start report when one was asked for.
int refuse(const server::ServerCommandLine &command, const QString &reason, int exitCode)
{
    err(reason);
    if (!command.startReport.isEmpty())
        net::writeStartReport(command.startReport, {false, reason});
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Buffers of a megabyte and more (a large request arriving, a batch of rows leaving) come from the system and
    // go back to it when freed. The allocator would otherwise keep what each connection's thread freed for that
    // thread's later use, and many half-sent requests, cut, would leave the server holding their memory long after.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A connection is a thread, and the allocator gives threads arenas of their own, up to eight for each core, each
    // keeping what its threads freed: a flood's threads and the sessions' (whose tables' caches are the larger)
    // would take turns on every one of them, and the server's memory would climb for as long as a flood lasts. A few
    // arenas are shared instead; the server's work is the disk's and the network's, not the allocator's.
    mallopt(M_ARENA_MAX, 4);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvnserver"));

    const server::ServerCommandLine command = server::readServerCommandLine(QCoreApplication::arguments());
    switch (command.action) {
    case server::ServerCommandLine::Action::Refuse: return refuse(command, command.text, server::ExitWrongCommandLine);
    case server::ServerCommandLine::Action::Help: out(command.text); return server::ExitOk;
    case server::ServerCommandLine::Action::Init: {
        const server::InitOutcome outcome = server::runInitCommand(command.init, std::cin);
        if (!outcome.error.isEmpty())
            err(outcome.error);
        for (const QString &line : outcome.output)
            out(line);
        return outcome.exitCode;
    }
    case server::ServerCommandLine::Action::Serve: break;
    }

    server::DatabaseServer dbServer(command.settings);
    try {
        dbServer.start();
    } catch (const server::FolderInUse &e) {
        return refuse(command, QString::fromLocal8Bit(e.what()), server::ExitFolderInUse);
    } catch (const std::exception &e) {
        return refuse(command, QString::fromLocal8Bit(e.what()), server::ExitFailed);
    }

    std::unique_ptr<server::ShutdownSignals> watcher;
    try {
        watcher = std::make_unique<server::ShutdownSignals>();
    } catch (const std::exception &e) {
        return refuse(command, QString::fromLocal8Bit(e.what()), server::ExitFailed);
    }
    QObject::connect(watcher.get(), &server::ShutdownSignals::received, &app, [&](int sig) {
        err(QStringLiteral("Stopping on %1")
                .arg(sig == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT")));
        dbServer.stop();
        app.quit();
    });

    const QString discovery = dbServer.discoveryPort() ? QString::number(dbServer.discoveryPort())
                                                       : QStringLiteral("off");
    const QString startLine = QStringLiteral("Server %1 on TCP port %2, discovery port %3, alias %4")
                                  .arg(dbServer.entry())
                                  .arg(dbServer.port())
                                  .arg(discovery, proto::DefaultAlias);
    out(startLine);
    // A report that cannot be written any more is nobody's loss: its reader has stopped waiting.
    if (!command.startReport.isEmpty())
        net::writeStartReport(command.startReport, {true, startLine});

    const int rc = app.exec();
    dbServer.stop();
    return rc;
}

// qvnserver: the database server of QV Stockwright Summit.
//
//   qvnserver <data folder> [--port N] [--discovery-port N|off] [--name NAME]
//             [--allow CIDR]... [--listen ADDRESS] [--single-user NAME|off]
//   qvnserver --init <folder> [--company NAME] [--admin-password PASSWORD|-]
//
// The first line on standard output names the server as workstations list it and its ports:
//   Server <name>@<address>[:<port>] on TCP port <port>, discovery port <port|off>, alias NWSTK
// Log lines go to standard error. SIGTERM and SIGINT end the server in good order.
//
// Exit codes: 0 stopped normally or database created; 1 could not start or create; 2 wrong
// command line; 3 the data folder is in use by another server.

#include "platform/db/CompanyDatabase.h"
#include "platform/db/DbError.h"
#include "platform/db/TableFile.h"
#include "platform/proto/Protocol.h"
#include "platform/server/DatabaseServer.h"
#include "platform/server/ServerSettings.h"
#include "platform/server/ShutdownSignals.h"
#include "platform/server/TableFileLocks.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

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

int initDatabase(const QString &folder, const QString &company, QString password)
{
    if (folder.trimmed().isEmpty()) {
        err(QStringLiteral("--init needs a folder"));
        return 2;
    }
    if (db::folderHoldsTableFiles(folder)) {
        err(QStringLiteral("The folder %1 already holds table files; nothing was created").arg(folder));
        return 1;
    }
    if (password == QLatin1String("-")) {
        // Read from standard input, so the password does not show in the process list.
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromLocal8Bit(line.c_str()).trimmed();
        if (password.isEmpty()) {
            err(QStringLiteral("No password was given on standard input"));
            return 2;
        }
    }
    db::CompanyInitOptions options;
    options.companyName = company;
    options.adminPassword = password;
    QString generated;
    try {
        generated = db::createCompanyDatabase(folder, options);
    } catch (const db::DbError &e) {
        err(e.message());
        return 1;
    } catch (const std::exception &e) {
        err(QString::fromLocal8Bit(e.what()));
        return 1;
    }
    out(QStringLiteral("Created a new company database in %1").arg(QDir(folder).absolutePath()));
    if (!generated.isEmpty())
        out(QStringLiteral("The password of the user ADMIN is %1 (it is shown only this once)").arg(generated));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvnserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a company database to the workstations"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder with the table files"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (default 27183; 0: any free)"),
                                     QStringLiteral("port"));
    const QCommandLineOption discoveryOpt(QStringLiteral("discovery-port"),
                                          QStringLiteral("UDP port of the discovery answers (default 27182; 0: any "
                                                         "free; off: none)"),
                                          QStringLiteral("port"));
    const QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("Server name (default: the host name)"),
                                     QStringLiteral("name"));
    const QCommandLineOption allowOpt(QStringLiteral("allow"),
                                      QStringLiteral("A network to serve, as 192.168.1.0/24 (repeatable; default: "
                                                     "loopback and the local subnets)"),
                                      QStringLiteral("network"));
    const QCommandLineOption listenOpt(QStringLiteral("listen"),
                                       QStringLiteral("Address to take connections on (default: all)"),
                                       QStringLiteral("address"));
    const QCommandLineOption singleUserOpt(QStringLiteral("single-user"),
                                           QStringLiteral("Local socket of the single-user protocol (off: none)"),
                                           QStringLiteral("name"));
    const QCommandLineOption initOpt(QStringLiteral("init"), QStringLiteral("Create a new company database"),
                                     QStringLiteral("folder"));
    const QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Company name (with --init)"),
                                        QStringLiteral("name"));
    const QCommandLineOption passwordOpt(QStringLiteral("admin-password"),
                                         QStringLiteral("Password of the ADMIN user (with --init; \"-\": read it "
                                                        "from standard input; default: a random one, printed once)"),
                                         QStringLiteral("password"));
    parser.addOptions({portOpt, discoveryOpt, nameOpt, allowOpt, listenOpt, singleUserOpt, initOpt, companyOpt,
                       passwordOpt});
    if (!parser.parse(QCoreApplication::arguments())) {
        err(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out(parser.helpText());
        return 0;
    }

    if (parser.isSet(initOpt)) {
        if (!parser.positionalArguments().isEmpty()) {
            err(QStringLiteral("--init takes its folder as its value; no other folder may be named"));
            return 2;
        }
        return initDatabase(parser.value(initOpt), parser.value(companyOpt), parser.value(passwordOpt));
    }
    if (parser.isSet(companyOpt) || parser.isSet(passwordOpt)) {
        err(QStringLiteral("--company and --admin-password go with --init"));
        return 2;
    }
    if (parser.positionalArguments().size() != 1) {
        err(QStringLiteral("Name one data folder (qvnserver --help shows the options)"));
        return 2;
    }

    server::ServerSettings settings;
    settings.dataFolder = parser.positionalArguments().first();
    try {
        server::readConfigFile(settings);
        if (parser.isSet(portOpt))
            server::applySetting(settings, QStringLiteral("port"), parser.value(portOpt));
        if (parser.isSet(discoveryOpt))
            server::applySetting(settings, QStringLiteral("discovery-port"), parser.value(discoveryOpt));
        if (parser.isSet(nameOpt))
            server::applySetting(settings, QStringLiteral("name"), parser.value(nameOpt));
        if (parser.isSet(listenOpt))
            server::applySetting(settings, QStringLiteral("listen"), parser.value(listenOpt));
        if (parser.isSet(singleUserOpt))
            server::applySetting(settings, QStringLiteral("single-user"), parser.value(singleUserOpt));
        if (parser.isSet(allowOpt)) {
            settings.allow.reset();   // the command line's list replaces the file's
            for (const QString &a : parser.values(allowOpt))
                server::applySetting(settings, QStringLiteral("allow"), a);
        }
        server::checkSettings(settings);
    } catch (const server::SettingsError &e) {
        err(QString::fromLocal8Bit(e.what()));
        return 2;
    }

    server::DatabaseServer dbServer(settings);
    try {
        dbServer.start();
    } catch (const server::FolderInUse &e) {
        err(QString::fromLocal8Bit(e.what()));
        return 3;
    } catch (const std::exception &e) {
        err(QString::fromLocal8Bit(e.what()));
        return 1;
    }

    std::unique_ptr<server::ShutdownSignals> watcher;
    try {
        watcher = std::make_unique<server::ShutdownSignals>();
    } catch (const std::exception &e) {
        err(QString::fromLocal8Bit(e.what()));
        return 1;
    }
    QObject::connect(watcher.get(), &server::ShutdownSignals::received, &app, [&](int sig) {
        err(QStringLiteral("Stopping on %1").arg(sig == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT")));
        dbServer.stop();
        app.quit();
    });

    const QString discovery =
        dbServer.discoveryPort() ? QString::number(dbServer.discoveryPort()) : QStringLiteral("off");
    out(QStringLiteral("Server %1 on TCP port %2, discovery port %3, alias %4")
            .arg(dbServer.entry())
            .arg(dbServer.port())
            .arg(discovery, proto::DefaultAlias));

    const int rc = app.exec();
    dbServer.stop();
    return rc;
}

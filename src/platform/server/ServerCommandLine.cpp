/*
 * Turns the program's arguments into one decision (help, create a database, serve, or refuse) and
 * carries out the "--init" command, without printing anything or ending the program.
 * readServerCommandLine checks the options in a fixed order: parse errors first, then help, then
 * "--init", then the rules for serving. To serve, it reads the data folder's settings file first
 * and then applies each option given over it. runInitCommand checks the folder and the password,
 * creates the database and then the server keys, and returns the output lines or an error with its
 * exit code.
 */
#include "platform/server/ServerCommandLine.h"

#include "platform/db/CompanyDatabase.h"
#include "platform/db/DbError.h"
#include "platform/db/TableFile.h"
#include "platform/net/StartReport.h"
#include "platform/server/ServerKeys.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include <exception>
#include <string>

namespace qvn::server {

namespace {

// Builds a Refuse result with the given text and no start report, so the starting program is not
// told of this refusal.
ServerCommandLine refuse(const QString &message)
{
    ServerCommandLine c;
    c.action = ServerCommandLine::Action::Refuse;
    c.text = message;
    return c;
}

// Builds a failed InitOutcome: the exit code and error are set, and no output lines are added.
InitOutcome failure(int exitCode, const QString &message)
{
    InitOutcome o;
    o.exitCode = exitCode;
    o.error = message;
    return o;
}

} // namespace

ServerCommandLine readServerCommandLine(const QStringList &arguments)
{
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
    const QCommandLineOption reportOpt(QString::fromLatin1(net::StartReportOption),
                                       QStringLiteral("File to write, once, whether the server came up or why not "
                                                      "(for the program that starts it)"),
                                       QStringLiteral("file"));
    parser.addOptions({portOpt, discoveryOpt, nameOpt, allowOpt, listenOpt, singleUserOpt, initOpt, companyOpt,
                       passwordOpt, reportOpt});
    // A parse error (an unknown option, or an option without its value) is refused before help is
    // looked at, so "--help --bogus" gives the error rather than the help text.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        ServerCommandLine help;
        help.action = ServerCommandLine::Action::Help;
        help.text = parser.helpText();
        return help;
    }

    // "--init" wins over every serving option: options such as --port given beside it are parsed
    // but never read, and an Init result carries no start report.
    if (parser.isSet(initOpt)) {
        if (!parser.positionalArguments().isEmpty())
            return refuse(QStringLiteral("--init takes its folder as its value; no other folder may be named"));
        ServerCommandLine init;
        init.action = ServerCommandLine::Action::Init;
        init.init = {parser.value(initOpt), parser.value(companyOpt), parser.value(passwordOpt)};
        return init;
    }
    // The program that started the server learns of a refusal too.
    const auto refuseServing = [&](const QString &message) {
        ServerCommandLine c = refuse(message);
        c.startReport = parser.value(reportOpt);
        return c;
    };
    // Company and password are only meaningful with "--init"; when serving they are refused rather
    // than quietly ignored.
    if (parser.isSet(companyOpt) || parser.isSet(passwordOpt))
        return refuseServing(QStringLiteral("--company and --admin-password go with --init"));
    // No folder or more than one folder are refused alike; for example "qvnserver a b" has two
    // positional arguments.
    if (parser.positionalArguments().size() != 1)
        return refuseServing(QStringLiteral("Name one data folder (qvnserver --help shows the options)"));

    ServerCommandLine serve;
    serve.action = ServerCommandLine::Action::Serve;
    serve.startReport = parser.value(reportOpt);
    ServerSettings &settings = serve.settings;
    settings.dataFolder = parser.positionalArguments().first();
    // The file is read before the options so that each option given overrides the file's value for
    // the same key. A SettingsError from any of these steps, including checkSettings, becomes a
    // refusal.
    try {
        readConfigFile(settings);
        if (parser.isSet(portOpt))
            applySetting(settings, QStringLiteral("port"), parser.value(portOpt));
        if (parser.isSet(discoveryOpt))
            applySetting(settings, QStringLiteral("discovery-port"), parser.value(discoveryOpt));
        if (parser.isSet(nameOpt))
            applySetting(settings, QStringLiteral("name"), parser.value(nameOpt));
        if (parser.isSet(listenOpt))
            applySetting(settings, QStringLiteral("listen"), parser.value(listenOpt));
        if (parser.isSet(singleUserOpt))
            applySetting(settings, QStringLiteral("single-user"), parser.value(singleUserOpt));
        if (parser.isSet(allowOpt)) {
            settings.allow.reset(); // the command line's list replaces the file's
            for (const QString &a : parser.values(allowOpt))
                applySetting(settings, QStringLiteral("allow"), a);
        }
        // Runs once everything has been applied, so the checks see the combined values of the file
        // and the command line, not either source alone.
        checkSettings(settings);
    } catch (const SettingsError &e) {
        return refuseServing(QString::fromLocal8Bit(e.what()));
    }
    return serve;
}

InitOutcome runInitCommand(const InitCommand &command, std::istream &passwordInput)
{
    const QString &folder = command.folder;
    // A folder that is only whitespace counts as missing and ends as a command-line error (exit
    // 2), not as a failure to create.
    if (folder.trimmed().isEmpty())
        return failure(ExitWrongCommandLine, QStringLiteral("--init needs a folder"));
    // Refuses before any password is read or anything is written, so an existing database is never
    // touched; this ends with ExitFailed.
    if (db::folderHoldsTableFiles(folder))
        return failure(ExitFailed,
                       QStringLiteral("The folder %1 already holds table files; nothing was created").arg(folder));
    QString password = command.adminPassword;
    // Only one line is read. getline drops the newline and trimmed() drops the spaces around it,
    // so input "  secret\n" gives "secret". An empty or blank line is a command-line error.
    if (password == QLatin1String("-")) {
        std::string line;
        std::getline(passwordInput, line);
        password = QString::fromLocal8Bit(line.c_str()).trimmed();
        if (password.isEmpty())
            return failure(ExitWrongCommandLine, QStringLiteral("No password was given on standard input"));
    }
    db::CompanyInitOptions options;
    options.companyName = command.companyName;
    options.adminPassword = password;
    QString generated;
    // The database is created before the keys. A DbError gives its message() text, and any other
    // std::exception gives its what() text, both with ExitFailed.
    try {
        generated = db::createCompanyDatabase(folder, options);
        loadOrCreateServerKeys(folder);
    } catch (const db::DbError &e) {
        return failure(ExitFailed, e.message());
    } catch (const std::exception &e) {
        return failure(ExitFailed, QString::fromLocal8Bit(e.what()));
    }
    InitOutcome done;
    done.output.append(QStringLiteral("Created a new company database in %1").arg(QDir(folder).absolutePath()));
    // The text returned by createCompanyDatabase is shown as the ADMIN password only when it is
    // not empty, and only in this output.
    if (!generated.isEmpty())
        done.output.append(
            QStringLiteral("The password of the user ADMIN is %1 (it is shown only this once)").arg(generated));
    return done;
}

} // namespace qvn::server

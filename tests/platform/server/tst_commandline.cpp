// The command line of qvnserver: what each one asks for, and the data folder's settings file
// under the options, with the port a workstation reads from that file for the server it starts.

#include "platform/net/ServerFolder.h"
#include "platform/server/ServerCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

using namespace qvn;
using server::ServerCommandLine;

namespace {

// One line that tells what the command line asks for; "DATA" stands for the data folder.
QString describe(const ServerCommandLine &c, const QString &folder)
{
    // Each action gets a line of its own shape, so a row's expected text shows which action was
    // chosen and every setting that goes with it.
    QString out;
    switch (c.action) {
    // A refusal shows only the reason kept in c.text, which is the message the rows below expect
    // word for word.
    case ServerCommandLine::Action::Refuse: out = QStringLiteral("refused: ") + c.text; break;
    case ServerCommandLine::Action::Help: out = QStringLiteral("help"); break;
    case ServerCommandLine::Action::Init:
        out = QStringLiteral("init %1 company \"%2\" password \"%3\"")
                  .arg(c.init.folder, c.init.companyName, c.init.adminPassword);
        break;
    case ServerCommandLine::Action::Serve: {
        const server::ServerSettings &s = c.settings;
        QStringList allow;
        // An unset allow list and an empty one both come out as "" between the quotes, because
        // value_or turns an unset list into an empty one.
        for (const server::NetworkRange &r : s.allow.value_or(QList<server::NetworkRange>()))
            allow << r.text();
        // Discovery prints its port or "off", and single-user prints "off", its name, or "default"
        // when it is on with an empty name. So "single-user default" in the defaults row means
        // single-user is on without a name.
        out = QStringLiteral("serve %1 port %2 discovery %3 name \"%4\" listen %5 allow \"%6\" single-user %7")
                  .arg(s.dataFolder)
                  .arg(s.port)
                  .arg(s.discovery ? QString::number(s.discoveryPort) : QStringLiteral("off"))
                  .arg(s.name, s.listenAddress.toString(), allow.join(QLatin1Char(',')),
                       s.singleUser ? (s.singleUserName.isEmpty() ? QStringLiteral("default") : s.singleUserName)
                                    : QStringLiteral("off"));
        break;
    }
    }
    // The start report is added after every action, refusals included, as the row "refusal with a
    // start report" expects.
    if (!c.startReport.isEmpty())
        out += QStringLiteral(" report ") + c.startReport;
    return out.replace(folder, QStringLiteral("DATA"));
}

// An empty text leaves the folder without a settings file.
bool writeSettings(const QString &folder, const QString &conf)
{
    // Returning true lets the caller's QVERIFY pass for rows that want no settings file.
    if (conf.isEmpty())
        return true;
    QFile f(QDir(folder).filePath(QStringLiteral("qvnserver.conf")));
    // Success needs the file opened and every UTF-8 byte written; the count is taken in bytes, not
    // characters.
    return f.open(QIODevice::WriteOnly) && f.write(conf.toUtf8()) == conf.toUtf8().size();
}

} // namespace

class TestServerCommandLine : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void initRefusesWithoutFolderOrPassword();
    void workstationReadsTheServersPort_data();
    void workstationReadsTheServersPort();
};

void TestServerCommandLine::commandLine_data()
{
    QTest::addColumn<QString>("conf");          // the data folder's qvnserver.conf; empty: none
    QTest::addColumn<QStringList>("arguments"); // after the program; "DATA" stands for the data folder
    QTest::addColumn<QString>("expected");

    const QString defaults = QStringLiteral("port 27183 discovery 27182 name \"\" listen 0.0.0.0 allow \"\" "
                                            "single-user default");
    QTest::newRow("folder only") << QString() << QStringList{"DATA"} << "serve DATA " + defaults;
    QTest::newRow("every option")
        << QString()
        << QStringList{"DATA", "--port", "8000", "--discovery-port", "off", "--name", "srv", "--listen", "127.0.0.1",
                       "--allow", "10.0.0.0/8", "--allow", "192.168.1.0/24", "--single-user", "alone"}
        << "serve DATA port 8000 discovery off name \"srv\" listen 127.0.0.1 allow \"10.0.0.0/8,192.168.1.0/24\" "
           "single-user alone";
    // The file sets port 9000, while --port 9001 on the command line wins. A discovery-port of 0
    // stays the number 0 and does not turn discovery off. The folder may also come after options.
    QTest::newRow("file under the options")
        << "# comment\nname = fromfile\nport = 9000\ndiscovery-port = 0\nallow = 10.0.0.0/8, 172.16.0.0/12\n"
        << QStringList{"--port", "9001", "DATA", "--single-user", "off"}
        << "serve DATA port 9001 discovery 0 name \"fromfile\" listen 0.0.0.0 allow \"10.0.0.0/8,172.16.0.0/12\" "
           "single-user off";
    // An --allow option replaces the file's whole list rather than adding to it.
    QTest::newRow("allow option replaces the file's")
        << "allow = 10.0.0.0/8\n" << QStringList{"DATA", "--allow", "192.168.1.0/24"}
        << "serve DATA port 27183 discovery 27182 name \"\" listen 0.0.0.0 allow \"192.168.1.0/24\" "
           "single-user default";
    QTest::newRow("start report") << QString() << QStringList{"DATA", "--start-report", "/run/rep"} << "serve DATA " + defaults + " report /run/rep";
    QTest::newRow("help") << QString() << QStringList{"--help"} << "help";
    QTest::newRow("init") << QString() << QStringList{"--init", "DATA", "--company", "Acme", "--admin-password", "-"}
                          << "init DATA company \"Acme\" password \"-\"";
    // With --init the folder is the option's value, so naming a second folder is refused.
    QTest::newRow("init and a folder") << QString() << QStringList{"--init", "DATA", "other"}
                                       << "refused: --init takes its folder as its value; no other folder may be named";
    QTest::newRow("company without init") << QString() << QStringList{"DATA", "--company", "Acme"}
                                          << "refused: --company and --admin-password go with --init";
    QTest::newRow("no folder") << QString() << QStringList{}
                               << "refused: Name one data folder (qvnserver --help shows the options)";
    // No folder and two folders are refused with the same message.
    QTest::newRow("two folders") << QString() << QStringList{"DATA", "other"}
                                 << "refused: Name one data folder (qvnserver --help shows the options)";
    QTest::newRow("unknown option") << QString() << QStringList{"DATA", "--colour", "blue"}
                                    << "refused: Unknown option 'colour'.";
    // 70000 is above 65535, the largest port number.
    QTest::newRow("bad port") << QString() << QStringList{"DATA", "--port", "70000"}
                              << "refused: port: \"70000\" is not a port number (0 to 65535)";
    QTest::newRow("bad line in the file") << "name = a\ncolour = blue\n" << QStringList{"DATA"}
                                          << "refused: DATA/qvnserver.conf line 2: unknown setting \"colour\"";
    QTest::newRow("line that is no setting") << "name = a\n\n# note\nport 8000\ncolour = blue\n" << QStringList{"DATA"} << "refused: DATA/qvnserver.conf line 4: expected \"key = value\"";
    // A refusal caused by the file still carries the start report, even though the report option
    // came before the folder.
    QTest::newRow("refusal with a start report") << "colour = blue\n" << QStringList{"--start-report", "/run/rep", "DATA"} << "refused: DATA/qvnserver.conf line 1: unknown setting \"colour\" report /run/rep";
}

void TestServerCommandLine::commandLine()
{
    QFETCH(QString, conf);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeSettings(dir.path(), conf));
    // replaceInStrings replaces the text inside each argument, so DATA becomes the real temporary
    // path wherever it appears.
    arguments.replaceInStrings(QStringLiteral("DATA"), dir.path());
    // The program name goes first, as it does in a real argument list.
    arguments.prepend(QStringLiteral("qvnserver"));
    QCOMPARE(describe(server::readServerCommandLine(arguments), dir.path()), expected);
}

void TestServerCommandLine::initRefusesWithoutFolderOrPassword()
{
    std::istringstream none;
    // A folder of only spaces counts as no folder.
    server::InitOutcome o = server::runInitCommand({QStringLiteral("  "), {}, {}}, none);
    QCOMPARE(o.exitCode, server::ExitWrongCommandLine);
    QCOMPARE(o.error, QStringLiteral("--init needs a folder"));

    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("company"));
    std::istringstream blank("  \n");
    // With "-" as the password, it is read from the stream, and a line of only blanks gives none.
    // The refusal must print nothing and must not create the folder.
    o = server::runInitCommand({folder, {}, QStringLiteral("-")}, blank);
    QCOMPARE(o.exitCode, server::ExitWrongCommandLine);
    QCOMPARE(o.error, QStringLiteral("No password was given on standard input"));
    QVERIFY(o.output.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestServerCommandLine::workstationReadsTheServersPort_data()
{
    QTest::addColumn<QString>("conf"); // empty: none
    QTest::addColumn<int>("port");     // what the workstation reads; 0: none it can know
    QTest::addColumn<bool>("serves");  // the server takes the file

    QTest::newRow("no settings file") << QString() << 27183 << true;
    QTest::newRow("file without a port") << "name = srv\n" << 27183 << true;
    // The key "Port" is accepted in another case by both the workstation's reader and the server.
    QTest::newRow("port set") << "# ours\nPort = 30500\nname = srv\n" << 30500 << true;
    // The last port line wins, and spaces around "=" are optional.
    QTest::newRow("the last port set") << "port = 30500\nport=30501\n" << 30501 << true;
    QTest::newRow("port the system picks") << "port = 0\n" << 0 << true;
    // When the server would refuse the file, the workstation reads 0, so it never expects a port
    // the server will not take.
    QTest::newRow("port the server refuses") << "port = 70000\n" << 0 << false;
    QTest::newRow("line that is no setting") << "port = 30500\nport\n" << 0 << false;
}

void TestServerCommandLine::workstationReadsTheServersPort()
{
    QFETCH(QString, conf);
    QFETCH(int, port);
    QFETCH(bool, serves);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeSettings(dir.path(), conf));
    // With no file or no port line, the workstation reads the default 27183 that the server uses.
    QCOMPARE(int(net::serverPortOf(dir.path())), port);
    // Started with the folder alone, as the workstation starts it, the server takes that port.
    const ServerCommandLine command = server::readServerCommandLine({QStringLiteral("qvnserver"), dir.path()});
    QCOMPARE(command.action == ServerCommandLine::Action::Serve, serves);
    // The port is compared only when the server serves, since a refused command carries no
    // settings.
    if (serves)
        QCOMPARE(int(command.settings.port), port);
}

QTEST_GUILESS_MAIN(TestServerCommandLine)
#include "tst_commandline.moc"

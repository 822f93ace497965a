// The main program starts without the network and PDF libraries: they come with its network module, which it
// loads on first use. The real program is run, and its login over loopback goes through the module.

#include "support/CompanyFolder.h"
#include "support/DataFolder.h"
#include "support/ServerProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn::test;

namespace {

// The libraries a program names as needed, as the dynamic loader reads them.
QStringList neededLibraries(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    QStringList needed;
    const QRegularExpression entry(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (const QString &line : QString::fromLocal8Bit(readelf.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch())
            needed << m.captured(1);
    return needed;
}

// The symbols a binary defines for others, with their kinds ("T", "D", "W", ...), as the dynamic loader sees them.
QMap<QString, QString> exportedSymbols(const QString &file)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), file});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {};
    QMap<QString, QString> symbols;
    for (const QString &line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 3)
            symbols.insert(parts.at(2).section(QLatin1Char('@'), 0, 0), parts.at(1));
    }
    return symbols;
}

} // namespace

class TestNetModule : public QObject {
    Q_OBJECT

private slots:
    void programNeedsNoNetworkOrPdfLibrary_data();
    void programNeedsNoNetworkOrPdfLibrary();
    void moduleHasNothingOfItsOwnThatTheProgramHas();
    void loginGoesThroughTheModule();
    void missingModuleIsSaid();
};

void TestNetModule::programNeedsNoNetworkOrPdfLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("Qt Network") << "libQt6Network.so.6";
    QTest::newRow("Qt Pdf") << "libQt6Pdf.so.6";
    QTest::newRow("Qt Pdf widgets") << "libQt6PdfWidgets.so.6";
}

void TestNetModule::programNeedsNoNetworkOrPdfLibrary()
{
    QFETCH(QString, library);
    const QStringList program = neededLibraries(QStringLiteral(QVN_QVNSTOCK));
    QVERIFY2(program.contains(QStringLiteral("libQt6Widgets.so.6")), "readelf could not read the program");
    QVERIFY2(!program.contains(library), qPrintable(program.join(QLatin1Char(' '))));
    // The module beside the program is what brings it.
    QVERIFY(neededLibraries(QStringLiteral(QVN_NETMODULE)).contains(library));
}

void TestNetModule::moduleHasNothingOfItsOwnThatTheProgramHas()
{
    // Whatever both define binds to the program's copy when the module is loaded; only inline and template code
    // may be in both. A function or a variable of the program's libraries linked into the module as well would
    // be a second copy, with a state of its own.
    const QMap<QString, QString> program = exportedSymbols(QStringLiteral(QVN_QVNSTOCK));
    const QMap<QString, QString> module = exportedSymbols(QStringLiteral(QVN_NETMODULE));
    QVERIFY2(program.contains(QStringLiteral("main")), "nm could not read the program");
    const QSet<QString> strong{QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("R")};
    const QSet<QString> linkerMarks{QStringLiteral("_edata"), QStringLiteral("_end"), QStringLiteral("__bss_start"),
                                    QStringLiteral("_init"), QStringLiteral("_fini")};
    QStringList twice;
    for (auto it = module.cbegin(); it != module.cend(); ++it)
        if (strong.contains(it.value()) && program.contains(it.key()) && !linkerMarks.contains(it.key()))
            twice << it.key();
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char(' '))));
}

namespace {

struct LoginRun {
    int exitCode = -1;
    QStringList lines; // what the probe said
};

// The program started in a company folder as the run command lays it out, its server already serving it, and
// logged in by the probe.
LoginRun runLogin(const QString &programFile)
{
    LoginRun run;
    CompanyFolder company(CompanyFolder::Uls | CompanyFolder::ShippedDefaults | CompanyFolder::Company);
    QFile marker(company.filePath(QStringLiteral("lastserv.dat")));
    if (!marker.open(QIODevice::WriteOnly))
        return run;
    marker.close();
    ServerProcess server(company.dataPath());
    if (!server.start()) {
        run.lines << server.why();
        return run;
    }
    QTemporaryDir gate; // the start gate's folder, the user's own
    QFile::setPermissions(gate.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), gate.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QVN_LOGIN_PROBE_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("qvnloginprobe"));
    env.insert(QStringLiteral("QVN_PROBE_ADDRESS"), server.address());
    env.insert(QStringLiteral("QVN_PROBE_LOGIN"), QStringLiteral("ADMIN"));
    env.insert(QStringLiteral("QVN_PROBE_PASSWORD"), QString::fromLatin1(kAdminPassword));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(company.path());
    program.start(programFile, QStringList());
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
        run.lines << QStringLiteral("the program did not end within a minute");
        return run;
    }
    run.exitCode = program.exitCode();
    run.lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    server.stop();
    return run;
}

} // namespace

void TestNetModule::loginGoesThroughTheModule()
{
    const LoginRun run = runLogin(QStringLiteral(QVN_QVNSTOCK));
    QVERIFY2(run.exitCode == 0, qPrintable(run.lines.join(QLatin1Char('\n'))));
    // At the login dialog, none of it was loaded; the login loaded the module and the network library with it.
    QCOMPARE(run.lines.value(0), QStringLiteral("dialog network=0 pdf=0 module=0"));
    QCOMPARE(run.lines.value(1), QStringLiteral("logged-in  Login ID: ADMIN  network=1 module=1"));
}

void TestNetModule::missingModuleIsSaid()
{
    // The program alone in a folder of its own.
    QTemporaryDir folder;
    const QString alone = folder.filePath(QStringLiteral("QVNStock"));
    QVERIFY(QFile::copy(QStringLiteral(QVN_QVNSTOCK), alone));
    const LoginRun run = runLogin(alone);
    QCOMPARE(run.exitCode, 3); // the probe saw a message instead of the login
    QCOMPARE(run.lines.value(0), QStringLiteral("dialog network=0 pdf=0 module=0"));
    QVERIFY2(run.lines.value(1).startsWith(QStringLiteral("message The program's network module ")) &&
                 run.lines.value(1).contains(QStringLiteral("libqvn_netmod.so could not be loaded")),
             qPrintable(run.lines.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestNetModule)
#include "tst_netmodule.moc"

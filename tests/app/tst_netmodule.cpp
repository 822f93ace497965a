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

void TestNetModule::loginGoesThroughTheModule()
{
    // A company folder as the run command lays it out, its server already serving it.
    CompanyFolder company(CompanyFolder::Uls | CompanyFolder::ShippedDefaults | CompanyFolder::Company);
    QFile marker(company.filePath(QStringLiteral("lastserv.dat")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    ServerProcess server(company.dataPath());
    QVERIFY2(server.start(), qPrintable(server.why()));

    QTemporaryDir gate; // the start gate's folder, the user's own
    QVERIFY(
        QFile::setPermissions(gate.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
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
    program.start(QStringLiteral(QVN_QVNSTOCK), QStringList());
    QVERIFY(program.waitForStarted(10000));
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
        QFAIL("the program did not log in within a minute");
    }
    const QString said = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(program.exitCode() == 0, qPrintable(said));
    // At the login dialog, none of it was loaded; the login loaded the module and the network library with it.
    QCOMPARE(lines.value(0), QStringLiteral("dialog network=0 pdf=0 module=0"));
    QCOMPARE(lines.value(1), QStringLiteral("logged-in  Login ID: ADMIN  network=1 module=1"));
    server.stop();
}

QTEST_MAIN(TestNetModule)
#include "tst_netmodule.moc"

// The start of the main program: the uls folder and its default settings, the shipped defaults, the local
// server start, the workstation id, and the main window's creation, painting and layout.

#include "app/MainForm.h"
#include "platform/files/IniFile.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/CalForm.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/SettingsRecords.h"
#include "shell/start/RunProgram.h"
#include "shell/start/ShippedDefaults.h"
#include "shell/start/StartSteps.h"
#include "support/CompanyFolder.h"
#include "support/DataFolder.h"
#include "support/ServerProcess.h"
#include "support/StartedServer.h"
#include "support/TestFiles.h"
#include "support/Wait.h"
#include "support/WindowChecks.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qvn;
using namespace qvn::test;

namespace {

// A stand-in for the server program: records its arguments and working folder in "started.txt" beside it and
// reports that it serves.
QString makeFakeServer(const QString &folder)
{
    // The script writes all its arguments as the first line and its working folder as the second.
    // When its second argument is --start-report, it writes "serving" and "fake" as two lines to
    // the file named by the third. So started.txt always holds exactly two lines.
    return makeServerScript(folder, "printf '%s\\n%s\\n' \"$*\" \"$(pwd)\" > \"$(dirname \"$0\")/started.txt\"\n"
                                    "[ \"$2\" = --start-report ] && printf 'serving\\nfake\\n' > \"$3\"\n");
}

void writeServerSettings(const QString &data, const QByteArray &extra = {})
{
    writeAll(data + "/qvnserver.conf",
             "listen = 127.0.0.1\nport = 0\ndiscovery-port = off\nsingle-user = off\nname = startsrv\n" + extra);
}

// Holds an exclusive flock on a file as the server does on its table files.
class FlockHolder {
public:
    // The lock is non-blocking, so a file already locked elsewhere stops the whole test at once
    // through qFatal rather than waiting.
    explicit FlockHolder(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            qFatal("cannot lock %s", qPrintable(path));
    }
    // Closing the descriptor drops the lock.
    ~FlockHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};

} // namespace

// Each test gets a fresh company folder as the start folder and a fresh folder for server
// programs. Cleanup stops whatever server a test left and removes both.
class TestStart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ulsFolderIsMadeWithItsMessages();
    void ulsFolderThatCannotBeMadeSaysSo();
    void existingUlsFolderSaysNothing();

    void defaultsAreCopiedOnlyWhereMissing();
    void iniIsCopiedOnlyWhenShipped();

    void shippedFilesMatchTheRecordLayouts();
    void shippedFilesHoldTheDocumentedDefaults();

    void localServerStart_data();
    void localServerStart();
    void localServerProgramThatCannotStart();
    void localServerThatServesSaysNothing();
    void localServerThatDoesNotServeSaysWhy_data();
    void localServerThatDoesNotServeSaysWhy();
    void slowLocalServerIsNotAFailure();
    void runningServerIsSeenByItsTableLocks();
    void realServerIsNotStartedTwice();

    void workstationIdIsSignedAndStable();

    void mainWindowCreation();
    void mainWindowPositionIsKeptOnScreen();
    void mainWindowTilesBelowTopPanel();
    void mainWindowResizeLaysOutToolBar();

private:
    // Makes the start folder current, with the marker when asked; returns its data folder.
    QString enterStartFolder(bool marker = true);

    CompanyFolder *m_dir = nullptr;
    QTemporaryDir *m_bin = nullptr; // the server programs of a test
};

void TestStart::init()
{
    m_dir = new CompanyFolder;
    // The global StartFolder is pointed at the new company folder for the whole test.
    StartFolder = m_dir->path();
    // The server program and its arguments are cleared so each test names its own program.
    LocalServerProgram.clear();
    LocalServerArguments.clear();
    // Long enough that a loaded machine's server says what it has to say; slowLocalServerIsNotAFailure sets less.
    LocalServerWaitMs = 120000;
    m_bin = new QTemporaryDir;
}

void TestStart::cleanup()
{
    // Any server still running, such as the sleeping one of slowLocalServerIsNotAFailure, is
    // stopped before the folders it used are removed.
    stopStartedServer(m_bin->path(), m_dir->path());
    delete m_bin;
    m_bin = nullptr;
    LocalServerProgram.clear();
    delete m_dir;
    m_dir = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

QString TestStart::enterStartFolder(bool marker)
{
    const QString start = m_dir->path();
    // The start folder is made current, and a lastserv.dat with any content stands for the marker.
    // The data folder returned is start/data, as localServerStart checks.
    QDir::setCurrent(start);
    if (marker)
        writeAll(start + "/lastserv.dat", "x");
    return LocalDataFolder(start);
}

void TestStart::ulsFolderIsMadeWithItsMessages()
{
    ui::DialogScript script;
    script.autoOk();
    // A start with no uls folder shows two messages, missing and then created, and makes the
    // folder.
    QVERIFY(PrepareUlsFolder(m_dir->path()));
    QVERIFY(QFileInfo(m_dir->path() + "/uls").isDir());
    QCOMPARE(script.messageTexts(),
             QStringList({QString::fromLatin1(kUlsMissingText), QString::fromLatin1(kUlsCreatedText)}));
    // The created message is checked word for word, spelling included.
    QCOMPARE(script.messages().at(1).text, QStringLiteral("Folder was created sucessfully."));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestStart::ulsFolderThatCannotBeMadeSaysSo()
{
    // A start "folder" that is a file: no folder can be made in it, whoever runs the test.
    const QString notAFolder = m_dir->path() + "/plainfile";
    writeAll(notAFolder, "x");
    ui::DialogScript script;
    script.autoOk();
    // When the folder cannot be made, the call returns false and the second message says so.
    QVERIFY(!PrepareUlsFolder(notAFolder));
    QCOMPARE(script.messageTexts(),
             QStringList({QString::fromLatin1(kUlsMissingText), QStringLiteral("Folder could NOT be created.")}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestStart::existingUlsFolderSaysNothing()
{
    QVERIFY(QDir(m_dir->path()).mkdir("uls"));
    ui::DialogScript script;
    // With the folder already there, it returns true and shows no message.
    QVERIFY(PrepareUlsFolder(m_dir->path()));
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestStart::defaultsAreCopiedOnlyWhereMissing()
{
    const QString start = m_dir->path();
    const QString uls = start + "/uls";
    QVERIFY(QDir(start).mkdir("uls"));
    QVERIFY(WriteShippedDefaults(start));
    // Settings the user already has, one of them spelled the way the SMTP dialog writes it.
    writeAll(uls + "/forms1.qvs", "users own forms");
    writeAll(uls + "/SetEM.qvs", "users own smtp");
    // A shipped default that is missing is passed over.
    QVERIFY(QFile::remove(start + "/capfont.fnt"));

    // Expected: files the user already has are kept, and a shipped source that is missing is
    // skipped without a copy. Every other target is a byte-for-byte copy of its source.
    const QStringList copied = CopyDefaultSettingsFiles(start);

    QCOMPARE(readAll(uls + "/forms1.qvs"), QByteArray("users own forms"));
    // SetEM.qvs is there under a different case from the table's target SetEm.qvs, so it counts as
    // present and is not copied over. The later name filter matches any case, so a count of one
    // shows no second file beside it.
    QCOMPARE(readAll(uls + "/SetEM.qvs"), QByteArray("users own smtp"));
    QVERIFY(!QFile::exists(uls + "/capfont.qvs"));
    QVERIFY(!copied.contains("forms1.qvs"));
    QVERIFY(!copied.contains("SetEm.qvs"));
    QVERIFY(!copied.contains("capfont.qvs"));
    // Walks every default row, passing over the three targets handled above.
    for (const DefaultSettingsRow &row : DefaultSettingsTable()) {
        const QString target = QString::fromLatin1(row.target);
        if (target == "forms1.qvs" || target == "SetEm.qvs" || target == "capfont.qvs")
            continue;
        QVERIFY2(copied.contains(target), row.target);
        QCOMPARE(readAll(uls + "/" + target), readAll(start + "/" + QString::fromLatin1(row.source)));
    }
    // Only one SMTP file, whatever the case of its name.
    QCOMPARE(QDir(uls).entryList({"setem.qvs"}, QDir::Files).size(), 1);

    // A second start copies nothing and changes nothing.
    writeAll(uls + "/agfont.qvs", "changed since");
    // A second run finds every target present and returns an empty list, leaving files changed
    // since alone.
    QVERIFY(CopyDefaultSettingsFiles(start).isEmpty());
    QCOMPARE(readAll(uls + "/agfont.qvs"), QByteArray("changed since"));
}

void TestStart::iniIsCopiedOnlyWhenShipped()
{
    const QString start = m_dir->path();
    QVERIFY(QDir(start).mkdir("uls"));
    QVERIFY(WriteShippedDefaults(start));
    // With the shipped INI removed, none is copied and none is made in uls.
    QVERIFY(QFile::remove(start + "/QVNStock.INI"));
    QVERIFY(!CopyDefaultSettingsFiles(start).contains("QVNStock.INI"));
    QVERIFY(!QFile::exists(start + "/uls/QVNStock.INI"));
}

void TestStart::shippedFilesMatchTheRecordLayouts()
{
    // The files shipped in src/shell/start/defaults are exactly what the record layouts make. To make them again:
    // QVN_WRITE_SHIPPED_DEFAULTS=<folder> tst_shell_start shippedFilesMatchTheRecordLayouts
    const QString regenerate = qEnvironmentVariable("QVN_WRITE_SHIPPED_DEFAULTS");
    // When QVN_WRITE_SHIPPED_DEFAULTS names a folder, the files are written there first; the
    // checks below still compare against the source tree.
    if (!regenerate.isEmpty())
        QVERIFY(WriteShippedDefaults(regenerate));
    const QString shipped = QStringLiteral(QVN_SOURCE_DIR "/src/shell/start/defaults");
    QStringList names;
    for (const ShippedFile &f : ShippedDefaultFiles()) {
        names << f.name;
        // Each shipped file must exist and match, byte for byte, what ShippedDefaultFiles makes.
        QVERIFY2(QFile::exists(shipped + "/" + f.name), qPrintable(f.name));
        QVERIFY2(readAll(shipped + "/" + f.name) == f.contents, qPrintable(f.name));
    }
    // Every row of the default table has its shipped file, and nothing else is shipped.
    QStringList sources;
    for (const DefaultSettingsRow &row : DefaultSettingsTable())
        sources << QString::fromLatin1(row.source);
    // The shipped names must be the default table's sources, in the same order.
    QCOMPARE(names, sources);
    QStringList onDisk = QDir(shipped).entryList(QDir::Files, QDir::Name);
    QStringList sortedNames = names;
    // Both lists are sorted with the same comparison, so the folder must hold exactly those files
    // and nothing more.
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(onDisk.begin(), onDisk.end());
    QCOMPARE(onDisk, sortedNames);
}

void TestStart::shippedFilesHoldTheDocumentedDefaults()
{
    const QString start = m_dir->path();
    QVERIFY(WriteShippedDefaults(start));

    FontRecord font;
    // Each record is read from the files WriteShippedDefaults wrote, and complete() is checked
    // before any field is compared.
    QVERIFY(loadSettingsRecord(start, "formfont.fnt", &font).complete());
    QCOMPARE(font.name, QStringLiteral("Arial"));
    QCOMPARE(font.size, 10);
    QCOMPARE(font.color, 0u);
    QCOMPARE(int(font.style), 0);

    FontRecord header;
    QVERIFY(loadSettingsRecord(start, "invpohead.fnt", &header).complete());
    // The header record holds kColorBtnFace in its colour field and kDefaultBorderIntensity in its
    // size field, with no font name.
    QCOMPARE(header.color, kColorBtnFace);
    QCOMPARE(header.size, kDefaultBorderIntensity);
    QVERIFY(header.name.isEmpty());

    FormSettingsRecord forms;
    QVERIFY(loadSettingsRecord(start, "forms1.fnt", &forms).complete());
    QCOMPARE(forms.lineWidths, QStringLiteral("1"));
    QCOMPARE(forms.boxTop, QStringLiteral("10"));
    QCOMPARE(forms.maxLines, QStringLiteral("10"));
    QCOMPARE(forms.shadingLineSpacing, QStringLiteral("8"));
    QCOMPARE(forms.invoiceCopies, QStringLiteral("0"));
    QCOMPARE(forms.envelopeLineSpacing, QStringLiteral("100"));
    QCOMPARE(forms.envelopeLeftMargin, QStringLiteral("100"));
    QCOMPARE(forms.envelopeTopMargin, QStringLiteral("1300"));
    QCOMPARE(forms.envelopeSendAddressLeft, QStringLiteral("1400"));
    QVERIFY(forms.textSeparatorLines.isEmpty());

    EmailSettingsRecord smtp;
    QVERIFY(loadSettingsRecord(start, "SetEm.qvs", &smtp).complete());
    QCOMPARE(smtp.port, QStringLiteral("25"));
    // The subject default is one space, not an empty string.
    QCOMPARE(smtp.subject, QStringLiteral(" "));
    QVERIFY(smtp.smtpServer.isEmpty() && smtp.password.isEmpty() && smtp.userLogin.isEmpty());

    EmailSettingsRecord bsp;
    QVERIFY(loadSettingsRecord(start, "SetBSP.qvs", &bsp).complete());
    QCOMPARE(bsp.flag2, QStringLiteral("N"));

    // The INI puts the main window at 10, 10 with a size of 600 by 480.
    IniFile ini(start + "/QVNStock.INI");
    QVERIFY(ini.load());
    QCOMPARE(ini.readInteger("MainForm", "Top", -1), 10);
    QCOMPARE(ini.readInteger("MainForm", "Left", -1), 10);
    QCOMPARE(ini.readInteger("MainForm", "Width", -1), 600);
    QCOMPARE(ini.readInteger("MainForm", "Height", -1), 480);
}

// The marker column is lastserv.dat, program says whether the server program exists, and running
// says whether Global.FF2 is locked as a running server holds it. No marker gives NoMarker even
// without a program. With the marker, a missing program gives NoProgram.
void TestStart::localServerStart_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("program");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("expected");

    QTest::newRow("marker, program, no server") << true << true << false << int(LocalServerStart::Started);
    QTest::newRow("server already running") << true << true << true << int(LocalServerStart::AlreadyRunning);
    QTest::newRow("no server program") << true << false << false << int(LocalServerStart::NoProgram);
    QTest::newRow("no marker") << false << true << false << int(LocalServerStart::NoMarker);
    QTest::newRow("neither") << false << false << false << int(LocalServerStart::NoMarker);
}

void TestStart::localServerStart()
{
    QFETCH(bool, marker);
    QFETCH(bool, program);
    QFETCH(bool, running);
    QFETCH(int, expected);

    const QString start = m_dir->path();
    const QString data = enterStartFolder(marker);
    QCOMPARE(data, start + "/data");
    // Empty table files are made so there are files whose locks can be probed.
    QVERIFY(QDir().mkpath(data));
    writeAll(data + "/pwords.FF2", "");
    writeAll(data + "/Global.FF2", "");
    const QString bin = m_bin->path();
    // Without a program, the path names a file in m_bin that is never made.
    LocalServerProgram = program ? makeFakeServer(bin) : bin + "/qvnserver";
    std::unique_ptr<FlockHolder> server;
    if (running)
        server = std::make_unique<FlockHolder>(data + "/Global.FF2");

    ui::DialogScript script;
    // No case shows a message; the script has no answers set.
    QCOMPARE(int(StartLocalServerIfWanted(start)), expected);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);

    const QString started = bin + "/started.txt";
    if (expected == int(LocalServerStart::Started)) {
        // The server reported after writing it.
        QCOMPARE(readAll(started).count('\n'), 2);
        const QList<QByteArray> lines = readAll(started).split('\n');
        // Its data folder, and where to report its start.
        const QString arguments = QString::fromLocal8Bit(lines.at(0));
        // The data folder comes first, then --start-report with an absolute path for the report.
        QVERIFY2(arguments.startsWith(data + " --start-report /"), qPrintable(arguments));
        // Compared as canonical paths, since the temporary folders may be reached through links.
        QCOMPARE(QDir(QString::fromLocal8Bit(lines.at(1))).canonicalPath(), QDir(start).canonicalPath());
    } else {
        // The wait gives a wrongly started script time to write started.txt before its absence is
        // checked.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(started));
    }
}

void TestStart::localServerProgramThatCannotStart()
{
    const QString start = m_dir->path();
    QDir::setCurrent(start);
    writeAll(start + "/lastserv.dat", "x");
    // There, but not a program.
    LocalServerProgram = start + "/qvnserver";
    // The file exists but lacks execute permission, so the start returns StartFailed and shows the
    // same "not found" text as a missing program.
    writeAll(LocalServerProgram, "not a program");
    QFile::setPermissions(LocalServerProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ui::DialogScript script;
    script.autoOk();
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::StartFailed);
    QCOMPARE(script.messageTexts(), QStringList{"Server not found."});
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestStart::localServerThatServesSaysNothing()
{
    const QString start = m_dir->path();
    const QString data = enterStartFolder();
    makeCompany(data);
    writeServerSettings(data);
    LocalServerProgram = makeRealServerScript(m_bin->path());

    ui::DialogScript script;
    // The real server reports that it serves, so Started comes back with no message.
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::Started);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // It serves the folder: a second start leaves it alone.
    QVERIFY(IsLocalServerRunning(data));
    // IsLocalServerRunning now sees the folder's locks, so a second start returns AlreadyRunning
    // and starts nothing.
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::AlreadyRunning);
}

void TestStart::localServerThatDoesNotServeSaysWhy_data()
{
    QTest::addColumn<bool>("company");        // the data folder holds a company database
    QTest::addColumn<QByteArray>("settings"); // more of the data folder's qvnserver.conf; "PORT": a port held here
    QTest::addColumn<QByteArray>("program");  // the server program's script; empty: the real server
    // "DATA": the data folder as the program names it, "REAL": its path without links, "PORT": the held port
    QTest::addColumn<QString>("reason");

    // Each row gives NotServing with one warning carrying the server's own reason, its
    // placeholders filled in at the comparison.
    QTest::newRow("port held by another server") << true << QByteArray("port = PORT\n") << QByteArray() << "The server cannot take connections on 127.0.0.1 port PORT: The bound address is already in use";
    // Without a company the folder has no table files, and the reason names the folder by its path
    // without links.
    QTest::newRow("folder without table files") << false << QByteArray() << QByteArray() << "The data folder REAL holds no table files (create a company database with qvnserver --init)";
    QTest::newRow("settings file it refuses") << true << QByteArray("colour = blue\n") << QByteArray() << "DATA/qvnserver.conf line 6: unknown setting \"colour\"";
    QTest::newRow("program that ends without a word") << true << QByteArray() << QByteArray("exit 1\n") << "The server program ended without giving a reason.";
}

void TestStart::localServerThatDoesNotServeSaysWhy()
{
    QFETCH(bool, company);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, program);
    QFETCH(QString, reason);

    const QString start = m_dir->path();
    const QString data = enterStartFolder();
    if (company)
        makeCompany(data);
    else
        QVERIFY(QDir().mkpath(data));
    // Another company's server on this machine, as far as the port goes.
    QTcpServer other;
    // Listening on port 0 takes a free loopback port. Only the first row writes it into the
    // settings, so the server finds it taken.
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(other.serverPort());
    // replace changes settings in place, and rows without "PORT" pass through unchanged.
    writeServerSettings(data, settings.replace("PORT", port.toLatin1()));
    LocalServerProgram = program.isEmpty() ? makeRealServerScript(m_bin->path())
                                           : makeServerScript(m_bin->path(), program);

    ui::DialogScript script;
    script.autoOk();
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::NotServing);
    QCOMPARE(script.messages().size(), 1);
    const ui::RecordedMessage &shown = script.messages().at(0);
    reason.replace("DATA", data).replace("REAL", QDir(data).canonicalPath()).replace("PORT", port);
    // The shown text wraps the reason in LocalServerNotServingText, and afterwards no server
    // serves the folder.
    QCOMPARE(shown.text, LocalServerNotServingText(data, reason));
    QCOMPARE(shown.caption, QStringLiteral("Database Server Not Started"));
    QCOMPARE(shown.type, ui::MsgType::Warning);
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(!IsLocalServerRunning(data));

    // The words themselves, once.
    if (QTest::currentDataTag() == QByteArrayLiteral("port held by another server"))
        QCOMPARE(shown.text, QStringLiteral("The database server for the data folder %1 did not start:\nThe server "
                                            "cannot take connections on 127.0.0.1 port %2: The bound address is "
                                            "already in use\n\nThis company's data is not being served, and a server "
                                            "the login finds now may hold another company's data. Cancel the login, "
                                            "correct the cause and start the program again.")
                                 .arg(data, port));
}

void TestStart::slowLocalServerIsNotAFailure()
{
    // A server still starting when the wait ends may yet come up: the start says nothing and the login finds it
    // or reports what it finds.
    const QString start = m_dir->path();
    makeCompany(enterStartFolder());
    // The script sleeps and never reports, and the wait is cut to 200 ms, so the wait ends first.
    // That still counts as Started, with no message.
    LocalServerProgram = makeServerScript(m_bin->path(), "exec sleep 120\n");
    LocalServerWaitMs = 200;

    ui::DialogScript script;
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::Started);
    QVERIFY(script.messages().isEmpty());
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // It runs on; cleanup() ends it by the process id it leaves.
    QVERIFY(waitFor([this] { return QFileInfo(m_bin->filePath("pid")).size() > 0; }, 20000));
}

void TestStart::runningServerIsSeenByItsTableLocks()
{
    const QString data = m_dir->path() + "/data";
    QVERIFY(QDir().mkpath(data));
    // Without table files, or with files no one locks, the folder is not served. One locked file,
    // even one ending in lower-case .ff2, is enough.
    QVERIFY(!IsLocalServerRunning(data)); // no table files
    writeAll(data + "/pwords.FF2", "");
    writeAll(data + "/Invs.ff2", "");
    QVERIFY(!IsLocalServerRunning(data));
    {
        FlockHolder hold(data + "/Invs.ff2");
        QVERIFY(IsLocalServerRunning(data));
    }
    QVERIFY(!IsLocalServerRunning(data));
    // The probe leaves no lock behind: a server could lock every file now.
    FlockHolder a(data + "/pwords.FF2");
    // Each FlockHolder stops the test through qFatal if a lock is still held, so taking both shows
    // the probe released them.
    FlockHolder b(data + "/Invs.ff2");
}

void TestStart::realServerIsNotStartedTwice()
{
    // A qvnserver serving the start folder's data: the start sees it and starts no second one.
    const QString start = m_dir->path();
    QDir::setCurrent(start);
    const QString data = LocalDataFolder(start);
    makeCompany(data);
    QVERIFY(!IsLocalServerRunning(data));

    // A real server process with discovery off serves the folder. The fake program set below would
    // write started.txt if it were run, and the short wait gives it time to.
    ServerProcess server(data, {"--discovery-port", "off"});
    QVERIFY2(server.start(), qPrintable(server.why()));
    QVERIFY(IsLocalServerRunning(data));

    writeAll(start + "/lastserv.dat", "x");
    LocalServerProgram = makeFakeServer(m_bin->path());
    QCOMPARE(StartLocalServerIfWanted(start), LocalServerStart::AlreadyRunning);
    QTest::qWait(100);
    QVERIFY(!QFile::exists(m_bin->path() + "/started.txt"));

    // Once the server stops, its locks are gone and the folder reads as not served.
    QVERIFY(server.stop());
    QVERIFY(!IsLocalServerRunning(data));
}

void TestStart::workstationIdIsSignedAndStable()
{
    // SHA-256("abc") starts ba 78 16 bf: the top bit is set, so the id is negative.
    QCOMPARE(qvn::sys::WorkstationIdFromMachineId("abc"), qint32(0xba7816bfu));
    QVERIFY(qvn::sys::WorkstationIdFromMachineId("abc") < 0);
    // A trailing newline in the machine id does not change the result.
    QCOMPARE(qvn::sys::WorkstationIdFromMachineId("abc\n"), qvn::sys::WorkstationIdFromMachineId("abc"));
    QVERIFY(qvn::sys::WorkstationIdFromMachineId("machine-a") != qvn::sys::WorkstationIdFromMachineId("machine-b"));

    QCOMPARE(qvn::sys::GetSystemDriveSerial(), qvn::sys::GetSystemDriveSerial());
    QFile machineId("/etc/machine-id");
    // Only when /etc/machine-id has content must the serial equal the id made from that file; the
    // file's own newline does not matter, as checked above.
    if (machineId.open(QIODevice::ReadOnly) && !machineId.readAll().trimmed().isEmpty())
        QCOMPARE(qvn::sys::GetSystemDriveSerial(), qvn::sys::WorkstationIdFromMachineId(readAll("/etc/machine-id")));
    // The text form is the decimal number and parses back to the same value.
    QCOMPARE(qvn::sys::WorkstationIdText(), QString::number(qvn::sys::GetSystemDriveSerial()));
    bool ok = false;
    QCOMPARE(qvn::sys::WorkstationIdText().toInt(&ok), qvn::sys::GetSystemDriveSerial());
    QVERIFY(ok);
    QVERIFY(!qvn::sys::GetComputerNameText().isEmpty());
    // The computer name must not be empty and must fit in 99 characters.
    QVERIFY(qvn::sys::GetComputerNameText().size() <= 99);
}

void TestStart::mainWindowCreation()
{
    const QString start = m_dir->path();
    QVERIFY(WriteShippedDefaults(start));
    QDir::setCurrent(start);
    // Set to the opposite of what the form sets, so the later checks show the form changed them.
    CalSelectMode = false;
    WebPageConfirmed = true;

    ui::DialogScript script;
    script.autoOk();
    // Making the form registers it as MainForm, takes the current folder as StartFolder, and runs
    // the uls-folder and default-copy steps, whose messages autoOk answers.
    TMainForm form;
    QCOMPARE(MainForm, &form);
    QCOMPARE(QDir(StartFolder).canonicalPath(), QDir(start).canonicalPath());
    // The uls folder was missing: the warning, the folder, and every default copied.
    QCOMPARE(script.messageTexts(),
             QStringList({QString::fromLatin1(kUlsMissingText), QString::fromLatin1(kUlsCreatedText)}));
    for (const DefaultSettingsRow &row : DefaultSettingsTable())
        QVERIFY2(QFile::exists(start + "/uls/" + QString::fromLatin1(row.target)), row.target);
    QVERIFY(form.Panel3->isHidden());
    QVERIFY(CalSelectMode);
    QVERIFY(!WebPageConfirmed);
    QVERIFY(TileBitmap && !TileBitmap->isNull());
    QCOMPARE(form.statusPanelText(0), QStringLiteral("Ready..."));
    // Window positions are kept in the INI inside uls.
    QCOMPARE(ui::windowPositionFile(), start + "/uls/QVNStock.INI");

    // The components other windows reach by name.
    for (const char *name : {"MainMenu1", "Panel1",      "Panel4",    "StatusBar1",   "ServPanel",   "Shape7",
                             "Panel3",    "Label1",      "DateFMT",   "TXTSystemID",  "Label10",     "SpeedButton1",
                             "InvButn",   "RecvgWizard", "BarShape1", "Bevel1",       "Bevel2",      "Bevel9",
                             "Shape1",    "Shape5",      "Label3",    "SpeedButton3", "AgeChartBtn", "SpeedButton4"})
        QVERIFY2(form.findChild<QObject *>(QString::fromLatin1(name)), name);
    // The printer set-up dialog is made when first asked for, as the main window's child, and kept.
    QVERIFY(!form.findChild<QObject *>(QStringLiteral("PrinSet1")));
    QPrintDialog *setup = PrinterSetupDialog();
    QVERIFY(setup);
    QCOMPARE(setup->parent(), &form);
    QCOMPARE(setup->objectName(), QStringLiteral("PrinSet1"));
    QCOMPARE(PrinterSetupDialog(), setup);
    QVERIFY(SharedPrinter());
    QCOMPARE(form.InvButn->text(), QStringLiteral("&Invoices"));
    QCOMPARE(form.InvButn->size(), QSize(65, 70));
    QCOMPARE(form.ViewPDFs->toolTip(), QStringLiteral("View all PDF files"));
    QCOMPARE(form.SpeedButton4->toolTip(), QStringLiteral("Accounts Receivable Report"));
    QCOMPARE(form.Panel3->size(), QSize(182, 240));
    QCOMPARE(form.Bevel9->geometry(), QRect(40, 46, 119, 142));
    QVERIFY(form.Bevel9->isHidden());
    QStringList menus;
    for (QAction *a : form.MainMenu1->actions())
        menus << a->text();
    // The menu bar has exactly these four top menus, in this order.
    QCOMPARE(menus, QStringList({"&File", "&Settings", "&Tools", "&Help"}));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestStart::mainWindowPositionIsKeptOnScreen()
{
    const QString start = m_dir->path();
    QVERIFY(QDir(start).mkdir("uls"));
    QDir::setCurrent(start);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    IniFile ini(start + "/uls/QVNStock.INI");
    ini.writeInteger("MainForm", "Top", area.top() + 20);
    // Only the left edge is off screen: the form moves to the work area's left and keeps the saved
    // top and size.
    ini.writeInteger("MainForm", "Left", area.right() + 200); // past the work area
    ini.writeInteger("MainForm", "Width", 600);
    ini.writeInteger("MainForm", "Height", 480);
    QVERIFY(ini.save());

    TMainForm form;
    QCOMPARE(form.x(), area.left());
    QCOMPARE(form.y(), area.top() + 20);
    QCOMPARE(form.size(), QSize(600, 480));

    IniFile negative(start + "/uls/QVNStock.INI");
    QVERIFY(negative.load());
    // A negative top and left are also brought into the work area.
    negative.writeInteger("MainForm", "Top", -300);
    negative.writeInteger("MainForm", "Left", -50);
    QVERIFY(negative.save());
    TMainForm again;
    QVERIFY(again.x() >= area.left());
    QVERIFY(again.y() >= area.top());
}

void TestStart::mainWindowTilesBelowTopPanel()
{
    QDir::setCurrent(m_dir->path());
    QVERIFY(QDir(m_dir->path()).mkdir("uls"));
    TMainForm form;
    form.resize(300, 400);
    QImage image(form.size(), QImage::Format_ARGB32);
    // The image is filled with this colour first so pixels FormPaint leaves alone can be told
    // apart.
    const QRgb untouched = qRgba(1, 2, 3, 4);
    const QImage tile = TileBitmap->toImage().convertToFormat(QImage::Format_ARGB32);
    const int top = form.Panel1->y() + form.Panel1->height();

    ShowBackground = true;
    image.fill(untouched);
    {
        QPainter p(&image);
        form.FormPaint(p);
    }
    QCOMPARE(image.pixel(5, top - 1), untouched);    // the top panel's place stays
    QCOMPARE(image.pixel(5, top), tile.pixel(5, 0)); // first row starts under the panel
    // Below the panel, pixel (x, y) is tile pixel (x mod width, (y - top) mod height). For
    // example, x = width + 3 and y = top + height + 7 give tile pixel (3, 7).
    QCOMPARE(image.pixel(tile.width() + 3, top + tile.height() + 7), tile.pixel(3, 7)); // and repeats
    QCOMPARE(image.pixel(form.width() - 1, form.height() - 1),
             tile.pixel((form.width() - 1) % tile.width(), (form.height() - 1 - top) % tile.height()));

    ShowBackground = false; // "bkgrd.qvs" turns the tiles off
    image.fill(untouched);
    {
        QPainter p(&image);
        form.FormPaint(p);
    }
    QCOMPARE(image.pixel(5, top + 5), untouched);
    // ShowBackground is a global, so it is turned back on for later tests.
    ShowBackground = true;
}

void TestStart::mainWindowResizeLaysOutToolBar()
{
    QDir::setCurrent(m_dir->path());
    QVERIFY(QDir(m_dir->path()).mkdir("uls"));
    TMainForm form;
    HeaderColor = 0x00336699u;
    BorderColor = 0x00112233u;
    form.resize(700, 500);
    // FormResize is called directly to lay the toolbar out for the new size.
    form.FormResize();
    // Bevel1 sits 5 in from Panel1's left and is 12 narrower. BarShape1 covers Bevel1, takes its
    // fill from HeaderColor and takes its outline from BorderColor.
    QCOMPARE(form.Bevel1->x(), form.Panel1->x() + 5);
    QCOMPARE(form.Bevel1->width(), form.Panel1->width() - 12);
    QCOMPARE(form.BarShape1->geometry(), form.Bevel1->geometry());
    QCOMPARE(form.BarShape1->brushColor(), 0x00336699u);
    QCOMPARE(form.BarShape1->penColor(), 0x00112233u);
    // The colour globals are set back so later tests do not see the values set here.
    HeaderColor = kColorBtnFace;
    BorderColor = 0;
}

QTEST_MAIN(TestStart)
#include "tst_start.moc"

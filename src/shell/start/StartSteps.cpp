#include "shell/start/StartSteps.h"

#include "platform/files/FileLock.h"
#include "platform/files/FileLookup.h"
#include "platform/net/ServerFolder.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "shell/start/RunProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

const QList<DefaultSettingsRow> &DefaultSettingsTable()
{
    static const QList<DefaultSettingsRow> table = {
        {"forms1.fnt", "forms1.qvs"},     {"POforms1.fnt", "POforms1.qvs"},     {"agfont.fnt", "agfont.qvs"},
        {"capfont.fnt", "capfont.qvs"},   {"compfont.fnt", "compfont.qvs"},     {"custfont.fnt", "custfont.qvs"},
        {"edfont.fnt", "edfont.qvs"},     {"invpohead.fnt", "invpohead.qvs"},   {"envpfont.fnt", "envpfont.qvs"},
        {"rptfont.fnt", "rptfont.qvs"},   {"shadepfont.fnt", "shadepfont.qvs"}, {"smgfont.fnt", "smgfont.qvs"},
        {"formfont.fnt", "formfont.qvs"}, {"mgrfont.fnt", "mgrfont.qvs"},       {"SetEm.qvs", "SetEm.qvs"},
        {"SetBSP.qvs", "SetBSP.qvs"},     {"QVNStock.INI", "QVNStock.INI"},
    };
    return table;
}

bool PrepareUlsFolder(const QString &startFolder)
{
    const QString uls = startFolder + QStringLiteral("/uls");
    if (QFileInfo(uls).isDir())
        return true;
    qvn::ui::ShowMessage(QString::fromLatin1(kUlsMissingText));
    const bool made = QDir().mkdir(uls);
    qvn::ui::ShowMessage(QString::fromLatin1(made ? kUlsCreatedText : kUlsNotCreatedText));
    return made;
}

QStringList CopyDefaultSettingsFiles(const QString &startFolder)
{
    const QString uls = startFolder + QStringLiteral("/uls");
    QStringList copied;
    for (const DefaultSettingsRow &row : DefaultSettingsTable()) {
        const QString target = QString::fromLatin1(row.target);
        if (qvn::fileExistsNoCase(uls, target))
            continue;
        const QString source = qvn::findExistingFileNoCase(startFolder, QString::fromLatin1(row.source));
        if (source.isEmpty())
            continue;
        // QFile::copy never replaces an existing file, so a copy made meanwhile by another start stays.
        if (QFile::copy(source, uls + QLatin1Char('/') + target))
            copied << target;
    }
    return copied;
}

QString LocalDataFolder(const QString &startFolder)
{
    return startFolder + QStringLiteral("/data");
}

bool IsLocalServerRunning(const QString &dataFolder)
{
    // The table files picked by their ending rather than by a name pattern, whose matcher the start would
    // otherwise compile for this alone.
    QDirIterator tables(dataFolder, QDir::Files);
    while (tables.hasNext()) {
        const QString table = tables.next();
        if (!table.endsWith(QLatin1String(".FF2"), Qt::CaseInsensitive))
            continue;
        // A reader's hold is refused only while a server holds the file; it is given back at once.
        qvn::FileLock probe;
        try {
            if (!probe.tryLock(table, qvn::FileLock::Mode::Shared))
                return true;
        } catch (const std::runtime_error &) {
            // A file that cannot be opened is held by no server.
        }
    }
    return false;
}

qvn::db::LoginRequest::LocalServer LocalServerForLogin(const QString &startFolder)
{
    if (!QFileInfo::exists(qvn::resolveFileNoCase(startFolder, QString::fromLatin1(kLocalServerMarker))))
        return {};
    const QString data = LocalDataFolder(startFolder);
    return {data, qvn::net::serverPortOf(data), qvn::net::serverPublicKeyOf(data)};
}

QString LocalServerNotServingText(const QString &dataFolder, const QString &reason)
{
    return QStringLiteral("The database server for the data folder %1 did not start:\n%2\n\nThis company's data "
                          "is not being served, and a server the login finds now may hold another company's data. "
                          "Cancel the login, correct the cause and start the program again.")
        .arg(dataFolder, reason);
}

LocalServerStart StartLocalServerIfWanted(const QString &startFolder)
{
    if (!QFileInfo::exists(qvn::resolveFileNoCase(startFolder, QString::fromLatin1(kLocalServerMarker))))
        return LocalServerStart::NoMarker;
    if (!QFileInfo::exists(localServerProgramPath()))
        return LocalServerStart::NoProgram;
    // Held while deciding and starting, so two starts at once do not both start a server.
    if (!qvn::sys::AcquireStartMutex(10000))
        return LocalServerStart::TimedOut;
    LocalServerStart result = LocalServerStart::AlreadyRunning;
    const QString data = LocalDataFolder(startFolder);
    LocalServerOutcome outcome;
    if (!IsLocalServerRunning(data)) {
        LocalServerArguments = QStringList{data};
        // Still held while the server comes up, so a start meanwhile finds the folder held, not free.
        outcome = StartLocalServer();
        switch (outcome.state) {
        case LocalServerOutcome::State::NotFound: result = LocalServerStart::StartFailed; break;
        case LocalServerOutcome::State::Ended: result = LocalServerStart::NotServing; break;
        case LocalServerOutcome::State::Serving:
        case LocalServerOutcome::State::StillStarting: result = LocalServerStart::Started; break;
        }
    }
    qvn::sys::ReleaseStartMutex();
    if (result == LocalServerStart::NotServing)
        qvn::ui::MessageDlg(LocalServerNotServingText(data, outcome.reason),
                            QString::fromLatin1(kLocalServerNotServingCaption), qvn::ui::MsgType::Warning);
    return result;
}

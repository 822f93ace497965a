/*
 * Picks the mounted volumes a user could keep files on. UserVolumes asks Qt for every mount, skips
 * invalid, unready or non-folder ones, and filters the rest through IsUserVolume, which rejects by
 * file-system type first, then by mount point; the survivors are sorted by mount path.
 */
#include "platform/sys/Volumes.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace qvn::sys {

namespace {

// Matches the folder itself or anything below it; "/runner" is not under "/run" because the
// separator is part of the prefix.
bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool IsUserVolume(const Volume &volume)
{
    static const QStringList systemTypes{
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("bpf"),
        QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),     QStringLiteral("configfs"),
        QStringLiteral("debugfs"),    QStringLiteral("devpts"),      QStringLiteral("devtmpfs"),
        QStringLiteral("efivarfs"),   QStringLiteral("fusectl"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("mqueue"),     QStringLiteral("nsfs"),        QStringLiteral("overlay"),
        QStringLiteral("proc"),       QStringLiteral("pstore"),      QStringLiteral("ramfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("securityfs"),  QStringLiteral("squashfs"),
        QStringLiteral("sysfs"),      QStringLiteral("tmpfs"),       QStringLiteral("tracefs"),
    };
    // Type names match regardless of case.
    if (systemTypes.contains(volume.fileSystemType, Qt::CaseInsensitive))
        return false;
    const QString &root = volume.rootPath;
    // Removable media of the desktop are mounted below /run/media; the rest of /run is the system's.
    if (isUnder(root, QStringLiteral("/run")))
        return isUnder(root, QStringLiteral("/run/media"));
    // Only these system trees are refused here; a mount at / or /home passes this step.
    for (const char *own : {"/boot", "/dev", "/proc", "/snap", "/sys"})
        if (isUnder(root, QString::fromLatin1(own)))
            return false;
    return true;
}

QList<Volume> UserVolumes()
{
    QList<Volume> out;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &s : mounted) {
        // Containers mount single files (such as /etc/hosts) from the host's disks: no volume to choose.
        if (!s.isValid() || !s.isReady() || !QFileInfo(s.rootPath()).isDir())
            continue;
        // The file-system type arrives as bytes and is taken as Latin-1.
        const Volume v{s.rootPath(), s.name(), QString::fromLatin1(s.fileSystemType())};
        if (IsUserVolume(v))
            out.append(v);
    }
    // Plain string order of mount paths, so "/" comes before "/home".
    std::sort(out.begin(), out.end(), [](const Volume &a, const Volume &b) { return a.rootPath < b.rootPath; });
    return out;
}

} // namespace qvn::sys

#pragma once
// The mounted volumes of the machine, as the drives a user may choose to keep files on: removable media,
// other disks and network shares. The file systems the system keeps for itself (memory, processes, devices,
// images of installed packages, the boot partition) are no place for a user's files and are left out.

#include <QList>
#include <QString>

namespace qvn::sys {

struct Volume {
    QString rootPath; // where it is mounted
    QString name;     // its label, empty when it has none
    QString fileSystemType;
};

// Whether a mounted volume is one a user may keep files on (see above).
bool IsUserVolume(const Volume &volume);

// The mounted, ready volumes that pass IsUserVolume, in the order of their mount points.
QList<Volume> UserVolumes();

} // namespace qvn::sys

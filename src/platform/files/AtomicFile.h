#pragma once
// Safe rewriting of settings files: the new contents go to a temporary file in the same folder, which is
// synced and then renamed over the old file, so the old file stays whole until the new one is safe.

#include <QByteArray>
#include <QString>

#include <functional>

namespace qvn {

// What the write does to make the new file outlast a crash of the system (a power cut, a kernel panic). While the
// system runs, readers see the old file or the new one whole either way, and a failed write leaves nothing.
enum class Durability {
    // The file is synced before the rename and the folder after it, so after a crash the target is the old file
    // or the new one, whole. For whatever the program cannot make again: tables, backups, settings.
    Durable,
    // Nothing is synced: for output the program makes anew from its data each time it is wanted (documents),
    // where the two disk flushes would be a large part of the time it takes to make the file. After a crash of the
    // system a file written in the moments before may be missing, empty or cut short under its name until it is
    // made again.
    Regenerable,
};

enum class FileAccess {
    Default,   // a new file gets 0666 less the umask; an existing file keeps its permission bits
    OwnerOnly, // 0600 from the moment the temporary file exists (files that hold a secret)
};

// Replaces (or creates) the file at path with data. The folder must exist. On failure the old file is left as it
// was, the temporary file is removed, false is returned and *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, FileAccess access = FileAccess::Default,
                         QString *error = nullptr, Durability durability = Durability::Durable);

namespace testing {
// Called after the temporary file is complete and before it is renamed over the target; returning false makes
// the write fail there. Tests use it to look at the folder mid-write and to simulate a failure. Empty to clear.
using BeforeRenameHook = std::function<bool(const QString &tempPath, const QString &targetPath)>;
void setBeforeRenameHook(BeforeRenameHook hook);
} // namespace testing

} // namespace qvn

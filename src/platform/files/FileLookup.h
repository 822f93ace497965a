#pragma once
// Finding a file in a folder without regard to the case of its name: the settings files come from a system that
// spells some names two ways ("SetEm.qvs" and "SetEM.qvs").

#include <QString>

namespace qvn {

// The path of the file in folder whose name equals fileName without regard to case: the exact spelling when
// that exists, otherwise the first match in name order. Empty when there is none.
QString findExistingFileNoCase(const QString &folder, const QString &fileName);

// The path to use for fileName in folder: the existing file whatever the case of its name, or, when there is
// none, folder/fileName in the caller's spelling (so a new file takes the writer's spelling).
QString resolveFileNoCase(const QString &folder, const QString &fileName);

bool fileExistsNoCase(const QString &folder, const QString &fileName);

} // namespace qvn

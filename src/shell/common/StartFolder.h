#pragma once
// The start folder: the program's current folder when it started. Every per-workstation settings file lives in
// its "uls" sub-folder; marker files ("bkgrd.qvs", "lastserv.dat") lie in the start folder itself.

#include <QString>

// Set once by the main window's creation (the current folder, trimmed); tests point it at a temporary folder.
extern QString StartFolder;

// StartFolder + "/uls".
QString UlsFolder();

// StartFolder + "/uls/" + fileName, where an existing file whose name differs only in case is taken as it is
// spelled on disk; a file that does not exist yet keeps the caller's spelling.
QString UlsPath(const QString &fileName);

// A marker file of a folder (whose presence is all that counts): made (again) as a copy of the source file of
// that folder (empty when the source cannot be read, so the choice still holds), or removed. Names are matched
// without regard to case. Returns whether the marker is now as asked.
bool SetMarkerFile(const QString &folder, const QString &marker, const QString &source, bool present);

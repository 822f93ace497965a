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

#pragma once
// The backup copies of the two forms settings files that every regular exit leaves in the "uls" folder
// ("forms1.bak", "POforms1.bak"): byte copies of "forms1.qvs" and "POforms1.qvs", never read by the program.

#include <QString>

// Replaces each backup by a copy of its settings file; a settings file that is not there leaves no backup.
// Returns false when a copy could not be made.
bool BackupFormsSettings(const QString &ulsFolder);

#pragma once
// The report viewer's font file "RptFont.qvs" in the "uls" folder: one 48-byte font record. The shell reads it
// (ReportViewerFont, which the managers' record printouts also print in); the viewer's font button writes it.

#include "shell/settings/SettingsRecords.h"

#include <QString>

// Replaces the file with one record: zero-filled, then the font's name (cut to 32 characters), size, colour and
// style. False with the reason in *error; the old file stays as it was then.
bool SaveReportFont(const QString &ulsFolder, const qvn::FontRecord &font, QString *error = nullptr);
// The record of the file, or "Arial" 10 bold without one (or with one cut short).
qvn::FontRecord LoadReportFont(const QString &ulsFolder);

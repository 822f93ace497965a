/*
 * Saves and loads the report viewer's font record through the shell's settings record file,
 * falling back to Arial 10 bold.
 */
#include "reports/ReportFont.h"

bool SaveReportFont(const QString &ulsFolder, const qvn::FontRecord &font, QString *error)
{
    // A fresh record takes only name, size, colour and style, so every other field keeps its
    // default.
    qvn::FontRecord record;
    record.name = font.name.left(32);
    record.size = font.size;
    record.color = font.color;
    record.style = font.style;
    const qvn::RecordFileResult r = qvn::saveSettingsRecord(ulsFolder, QString::fromLatin1(qvn::kRptFontFile), record);
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

qvn::FontRecord LoadReportFont(const QString &ulsFolder)
{
    qvn::FontRecord font;
    font.name = QStringLiteral("Arial");
    font.size = 10;
    font.style = qvn::FontBold;
    qvn::FontRecord stored;
    const qvn::RecordFileResult r = qvn::loadSettingsRecord(ulsFolder, QString::fromLatin1(qvn::kRptFontFile), &stored);
    // A record cut short is ignored in favour of the defaults.
    if (r.ok && !r.truncated())
        font = stored;
    return font;
}

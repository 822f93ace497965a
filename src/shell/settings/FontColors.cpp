/*
 * Holds the font and colour globals and moves them to and from their record files. FontFileTable
 * ties each file to its global, its dialog button and its sample label. Load and save walk the
 * table in that order, followed by "invpohead.qvs", whose size field carries the border intensity.
 * Conversion helpers turn a record into a QFont or canvas font and back, using style bits for
 * bold, italic, underline and strike-out. Load sets HeaderColor, BorderIntensity and BorderColor;
 * save updates them only after every file has been written.
 */
#include "shell/settings/FontColors.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "shell/common/Helpers.h"
#include "shell/common/StartFolder.h"

#include <QFile>

using qvn::FontRecord;

// These are filled by LoadFontsAndColors and edited through FontFileTable's pointers, and
// SaveFontsAndColors writes them back.
FontRecord BodyFont;
FontRecord CaptionFont;
FontRecord CompanyFont;
FontRecord CustomerFont;
FontRecord ManagerFont;
FontRecord EditorFont;
FontRecord AgingFont;
FontRecord SalesMsgFont;
FontRecord EnvelopeFont;
FontRecord BoxColorRec;
FontRecord ShadeColorRec;

namespace {

// Only the name and size are set; colour and style keep FontRecord's defaults.
FontRecord defaultFontRecord()
{
    FontRecord r;
    r.name = QStringLiteral("Arial");
    r.size = 10;
    return r;
}

// A record file that is there and holds a whole record replaces *record; anything else leaves it.
bool loadWhole(const QString &folder, const char *fileName, FontRecord *record)
{
    FontRecord read;
    // Reading into a local means a failed or short read never leaves *record partly overwritten.
    const qvn::RecordFileResult r = qvn::loadSettingsRecord(folder, QString::fromLatin1(fileName), &read);
    if (!r.ok || r.truncated())
        return false;
    *record = read;
    return true;
}

} // namespace

// An empty name or a size of 0 or less keeps QFont's default. Each style bit maps independently,
// so bold|italic gives a bold italic font.
QFont FontFromRecord(const FontRecord &record)
{
    QFont font;
    if (!record.name.isEmpty())
        font.setFamilies({record.name});
    if (record.size > 0)
        font.setPointSize(record.size);
    font.setBold(record.style & qvn::FontBold);
    font.setItalic(record.style & qvn::FontItalic);
    font.setUnderline(record.style & qvn::FontUnderline);
    font.setStrikeOut(record.style & qvn::FontStrikeOut);
    return font;
}

// The same rules as FontFromRecord, with CanvasFont's defaults as the fallback; the colour passes
// through ColorToQColor.
qvn::print::CanvasFont CanvasFontFromRecord(const FontRecord &record)
{
    qvn::print::CanvasFont font;
    if (!record.name.isEmpty())
        font.name = record.name;
    if (record.size > 0)
        font.size = record.size;
    font.color = ColorToQColor(record.color);
    font.bold = record.style & qvn::FontBold;
    font.italic = record.style & qvn::FontItalic;
    font.underline = record.style & qvn::FontUnderline;
    font.strikeOut = record.style & qvn::FontStrikeOut;
    return font;
}

// A null record is ignored. The style byte is rebuilt from scratch, so bits the record held before
// are dropped. pointSize() is not positive when no point size is set, and the rounded pointSizeF
// is used instead.
void SetRecordFont(FontRecord *record, const QFont &font, std::uint32_t color)
{
    if (!record)
        return;
    record->name = font.family().left(32);
    record->size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    record->color = color;
    std::uint8_t style = 0;
    if (font.bold())
        style |= qvn::FontBold;
    if (font.italic())
        style |= qvn::FontItalic;
    if (font.underline())
        style |= qvn::FontUnderline;
    if (font.strikeOut())
        style |= qvn::FontStrikeOut;
    record->style = style;
}

FontRecord ColorOnlyRecord(std::uint32_t color)
{
    FontRecord r;
    r.color = color;
    return r;
}

// The intensity goes in the size field. For example, HeaderRecord(c, 3) has size 3, which
// LoadFontsAndColors reads back as BorderIntensity.
FontRecord HeaderRecord(std::uint32_t headerColor, int intensity)
{
    FontRecord r;
    r.size = intensity;
    r.color = headerColor;
    return r;
}

// The table is built once. Its order is the order in which load and save walk the files; the two
// colorOnly entries are the box and shade colours.
const QList<FontFileEntry> &FontFileTable()
{
    static const QList<FontFileEntry> table = {
        {qvn::kFormFontFile, &BodyFont, "Form Body Text", "Body Text", false, "FormFontBtn", "FormFontLbl"},
        {qvn::kCapFontFile, &CaptionFont, "Caption Headers", "Captions", false, "CapFontBtn", "CapFontLbl"},
        {qvn::kCompFontFile, &CompanyFont, "Company Address", "Company Address", false, "CompFontBtn", "CompFontLbl"},
        {qvn::kCustFontFile, &CustomerFont, "Customer Address", "Customer Address", false, "CustFontBtn",
         "CustFontLbl"},
        {qvn::kEdFontFile, &ManagerFont, "Manager Windows", "Managers Font", false, "EdFontBtn", "EdFontLbl"},
        {qvn::kMgrFontFile, &EditorFont, "Invoice Editor", "Editor Font", false, "MgrFontBtn", "MgrFontLbl"},
        {qvn::kAgFontFile, &AgingFont, "Aging Analysis", "Aging", false, "AgFontBtn", "AgFontLbl"},
        {qvn::kSmgFontFile, &SalesMsgFont, "Sales Message", "Sales Message Text", false, "SmgFontBtn", "SmgFontLbl"},
        {qvn::kEnvpFontFile, &EnvelopeFont, "Envelopes", "Envelope Font", false, "EnvpFontBtn", "EnvpFontLbl"},
        {qvn::kBoxpFontFile, &BoxColorRec, "Box Color", "Box Color", true, "BoxpFontBtn", "BoxpFontLbl"},
        {qvn::kShadepFontFile, &ShadeColorRec, "Shading / Lines Color", "Shading / Lines Color", true, "ShadepFontBtn",
         "ShadepFontLbl"},
    };
    return table;
}

// ---------------------------------------------------------------------------------------------------------------

FontColorFolders DefaultFontColorFolders()
{
    return FontColorFolders{UlsFolder(), StartFolder};
}

// A marker file present means no background. Each record is reset before its load, so a missing or
// short file gives the default rather than the previous value.
void LoadFontsAndColors(const FontColorFolders &folders)
{
    ShowBackground = !qvn::fileExistsNoCase(folders.current, QString::fromLatin1(kBackgroundMarkerFile));

    for (const FontFileEntry &e : FontFileTable()) {
        *e.record = e.colorOnly ? ColorOnlyRecord(kColorBlack) : defaultFontRecord();
        loadWhole(folders.uls, e.fileName, e.record);
    }

    // The header is preset to button face and the default intensity, which stand whenever
    // "invpohead.qvs" cannot be used. BorderColor is then derived from the result.
    FontRecord header = HeaderRecord(qvn::kColorBtnFace, kDefaultBorderIntensity);
    loadWhole(folders.uls, qvn::kInvPoHeadFile, &header);
    HeaderColor = header.color;
    BorderIntensity = header.size;
    BorderColor = ComputeBorderColor(HeaderColor, BorderIntensity);
}

// Colours are compared after ColorToRGB, so two values that resolve to the same RGB count as
// hiding the text.
bool HeaderColorHidesText(std::uint32_t headerColor, std::uint32_t textColor)
{
    return ColorToRGB(headerColor) == ColorToRGB(textColor);
}

// The marker's result is ignored and ShowBackground changes at once, even when a record write
// fails later.
FontColorSaveResult SaveFontsAndColors(const FontColorFolders &folders, std::uint32_t headerColor, int intensity,
                                       bool backgroundOff)
{
    // A marker that cannot be made or removed only costs the next start its background choice.
    SetMarkerFile(folders.current, QString::fromLatin1(kBackgroundMarkerFile),
                  QString::fromLatin1(kBackgroundMarkerSource), backgroundOff);
    ShowBackground = !backgroundOff;

    FontColorSaveResult result;
    // Records the failing file and its error in result; the callers return at the first failure.
    auto save = [&](const char *fileName, const FontRecord &record) {
        const qvn::RecordFileResult r = qvn::saveSettingsRecord(folders.uls, QString::fromLatin1(fileName), record);
        if (!r.ok) {
            result.ok = false;
            result.failedFile = QString::fromLatin1(fileName);
            result.error = r.error;
        }
        return r.ok;
    };
    for (const FontFileEntry &e : FontFileTable()) {
        FontRecord out;
        // Colour-only files get a fresh record with just the colour. Font files copy name (cut to
        // 32), size, colour and style, leaving the record's other fields at their defaults.
        if (e.colorOnly) {
            out = ColorOnlyRecord(e.record->color);
        } else {
            out.name = e.record->name.left(32);
            out.size = e.record->size;
            out.color = e.record->color;
            out.style = e.record->style;
        }
        if (!save(e.fileName, out))
            return result;
    }
    // The header record is written last, so when it fails the eleven font files already hold their
    // new contents.
    if (!save(qvn::kInvPoHeadFile, HeaderRecord(headerColor, intensity)))
        return result;

    // The globals change only after every write has succeeded.
    HeaderColor = headerColor;
    BorderColor = ComputeBorderColor(headerColor, intensity);
    BorderIntensity = intensity;
    return result;
}

// The preset is bold Arial 10. Unlike loadWhole, the file is read straight into the preset and the
// result is not checked.
qvn::FontRecord ReportViewerFont()
{
    qvn::FontRecord font;
    font.name = QStringLiteral("Arial");
    font.size = 10;
    font.style = qvn::FontBold;
    qvn::loadSettingsRecord(UlsFolder(), QString::fromLatin1(qvn::kRptFontFile), &font);
    return font;
}

#pragma once
// The workstation's fonts and colours: the font records of the documents, managers and editors, the box and
// shade colours, the header colour every window paints its frame shapes with, the border derived from it, and
// the switch of the main window's tiled background (the colours themselves are in Colors.h). They live in
// twelve 48-byte record files in the "uls"
// folder and a marker file in the start folder; LoadFontsAndColors fills the globals at start and
// SaveFontsAndColors writes them back when the fonts and colours dialog is confirmed.

#include "platform/print/Canvas.h"
#include "shell/common/Colors.h"
#include "shell/settings/SettingsRecords.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <cstdint>

// ---------------------------------------------------------------------------------------------------------------
// Globals.

extern qvn::FontRecord BodyFont;      // "formfont.qvs": body text of documents
extern qvn::FontRecord CaptionFont;   // "capfont.qvs": document captions
extern qvn::FontRecord CompanyFont;   // "compfont.qvs": company block
extern qvn::FontRecord CustomerFont;  // "custfont.qvs": party and ship-to blocks
extern qvn::FontRecord ManagerFont;   // "edfont.qvs": grids of the manager windows
extern qvn::FontRecord EditorFont;    // "mgrfont.qvs": the invoice and purchase order editors
extern qvn::FontRecord AgingFont;     // "agfont.qvs": aging block
extern qvn::FontRecord SalesMsgFont;  // "smgfont.qvs": message area
extern qvn::FontRecord EnvelopeFont;  // "envpfont.qvs": envelopes
extern qvn::FontRecord BoxColorRec;   // "boxpfont.qvs": only its colour is used (document boxes)
extern qvn::FontRecord ShadeColorRec; // "shadepfont.qvs": only its colour is used (shading and lines)

inline constexpr char kBackgroundMarkerFile[] = "bkgrd.qvs";
// The shipped default the marker is copied from.
inline constexpr char kBackgroundMarkerSource[] = "formfont.fnt";

// ---------------------------------------------------------------------------------------------------------------
// Font records.

// The font of a record: name, size in points (a size below 1 leaves the font's default size) and style.
QFont FontFromRecord(const qvn::FontRecord &record);
// The same record as a canvas font for the printouts, with its colour.
qvn::print::CanvasFont CanvasFontFromRecord(const qvn::FontRecord &record);
// Name (cut to 32 characters), size and style from the font, and the colour; the record's other bytes are
// the record's own.
void SetRecordFont(qvn::FontRecord *record, const QFont &font, std::uint32_t color);
// A record holding only a colour (the box and shade files).
qvn::FontRecord ColorOnlyRecord(std::uint32_t color);
// The record of "invpohead.qvs": the intensity in the size field, the header colour in the colour field.
qvn::FontRecord HeaderRecord(std::uint32_t headerColor, int intensity);

// One of the eleven records the dialog edits, in the order of their files.
struct FontFileEntry {
    const char *fileName;      // "formfont.qvs"
    qvn::FontRecord *record;   // &BodyFont
    const char *buttonCaption; // "Form Body Text"
    const char *sampleCaption; // "Body Text"
    bool colorOnly;            // box and shade: only the colour counts
    const char *buttonName;    // object names of the dialog's button and sample label
    const char *sampleName;
};
const QList<FontFileEntry> &FontFileTable();

// ---------------------------------------------------------------------------------------------------------------
// Loading and saving.

struct FontColorFolders {
    QString uls;     // where the twelve record files are
    QString current; // where the background marker is
};
// StartFolder + "/uls" and StartFolder.
FontColorFolders DefaultFontColorFolders();

// The start-up load: ShowBackground from the marker; each font global preset to "Arial" 10 (black, no style)
// and each colour record to black, then replaced whole by its file's record when the file holds a whole one;
// HeaderColor from "invpohead.qvs" (button face without it), BorderIntensity from its size field
// (kDefaultBorderIntensity without it) and BorderColor derived from both. A file shorter than a record or one
// that cannot be read counts as missing.
void LoadFontsAndColors(const FontColorFolders &folders = DefaultFontColorFolders());

// The confirmation of the dialog refuses a header colour whose RGB value is the RGB value of the text drawn
// on it.
bool HeaderColorHidesText(std::uint32_t headerColor, std::uint32_t textColor);

struct FontColorSaveResult {
    bool ok = true;
    QString failedFile; // the file whose write failed
    QString error;      // why
};

// Writes what the dialog confirmed: the background marker (ticked: created as a copy of "formfont.fnt", or
// empty when that is missing; not ticked: removed) and ShowBackground; then the eleven records as they are in
// the globals and "invpohead.qvs" from headerColor and intensity, in file order, each file replaced safely.
// A failed write stops at that file (files written before it keep their new contents) and leaves HeaderColor,
// BorderColor and BorderIntensity as they were; otherwise they take the new values.
FontColorSaveResult SaveFontsAndColors(const FontColorFolders &folders, std::uint32_t headerColor, int intensity,
                                       bool backgroundOff);

// The font of the report viewer's grid: "Arial" 10 bold, or the record of "RptFont.qvs" in the "uls" folder when that
// file holds one. The managers' record printouts print in it too.
qvn::FontRecord ReportViewerFont();

#pragma once
// Label layouts: the sheet of labels a user describes in the label wizard, kept as a layout file (*.LBL, one
// 444-byte record of short strings in UTF-8, little-endian integers and one-byte flags), and "Lastlbl.DAT", the
// record that names the layout last saved or opened so the wizard restores it at the next start.
//
// "Lastlbl.DAT" and "Label.Dat" (a copy of the layout last opened) live in the start folder, wherever the file
// dialogs have browsed: the wizard reads "Lastlbl.DAT" there at start, and a copy written elsewhere would never be
// found again.
//
// A layout file comes from anywhere; reading it trusts nothing: a length byte past its field is clamped to the
// field, and a bitmap name that is not a local path (a URL) is dropped, so printing never fetches anything.

#include "platform/print/Canvas.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct TLabelLayoutRec {
    QString description;            // 50 (Edit1)
    QString leftMargin;             // 3, the box's text as typed (LMargin)
    QString topMargin;              // 3 (TMargin)
    QString columns;                // 1 (ColAcross)
    QString rows;                   // 2 (RowsDown)
    QString width;                  // 4 (LWdth)
    QString height;                 // 4 (LHght)
    QString fontName;               // 32
    int fontSize = 0;               // points
    quint32 fontColor = 0;          // 0x00BBGGRR
    quint8 fontStyle = 0;           // 1 bold, 2 italic, 4 underline, 8 strike-out
    bool useShipping = false;       // CheckBox1
    bool useCompanyAddress = false; // UseCmpAdd
    QString bitmapName;             // 255 (BMapName)
    bool printLine = false;         // PLine
    QString lineWidth;              // 1 (MaskEdit1)
    QString caption;                // 10 (CaptName)
    friend bool operator==(const TLabelLayoutRec &, const TLabelLayoutRec &) = default;
};

inline constexpr int kLabelLayoutSize = 444;
inline constexpr char kLastLabelFile[] = "Lastlbl.DAT";
inline constexpr char kLabelCopyFile[] = "Label.Dat";

// The layout last opened or saved.
extern TLabelLayoutRec LabelLayout;

// The record as stored: texts cut to their fields, and with the return address off a single blank as the bitmap
// name and no line.
QByteArray EncodeLabelLayout(const TLabelLayoutRec &layout);
// The first record of a file's bytes (missing bytes read as zero).
TLabelLayoutRec DecodeLabelLayout(const QByteArray &bytes);

// The label font of a layout, and a layout's font fields from a font. Before a layout is loaded the label font is
// "MS Sans Serif" 8 point.
qvn::print::CanvasFont LayoutFont(const TLabelLayoutRec &layout);
void SetLayoutFont(TLabelLayoutRec &layout, const qvn::print::CanvasFont &font);

// Reads and writes layout files and "Lastlbl.DAT" (in folder); errors raise LabelFileError.
TLabelLayoutRec ReadLabelLayoutFile(const QString &path);
void WriteLabelLayoutFile(const QString &path, const TLabelLayoutRec &layout);
void WriteLastLabel(const QString &folder, const QString &layoutPath);
// The layout path "Lastlbl.DAT" names; nothing when there is no such file.
std::optional<QString> ReadLastLabel(const QString &folder);

// Whether a bitmap name may be loaded: a local path, no URL.
bool IsLocalBitmapName(const QString &name);

/*
 * Packs a TLabelLayoutRec into the fixed 444-byte layout record and back, and reads and writes the
 * layout and last-label files. Texts go in fixed slots as a length byte followed by UTF-8,
 * integers as four little-endian bytes, and flags as single bytes; gaps between fields stay zero.
 * LayoutFont and SetLayoutFont convert the stored font fields to and from a CanvasFont. Each read
 * or write failure becomes a LabelFileError, and writes go through writeFileAtomically.
 */
#include "labels/LabelLayout.h"

#include "labels/RecordList.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/TextFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

TLabelLayoutRec LabelLayout;

namespace {

// A single short string: one length byte and up to 255 bytes of path.
constexpr int kLastLabelSize = 256;

// The short strings hold UTF-8, so a description or a path with any character comes back whole; a layout written
// in Windows-1252 before still reads (TextFile.h). A text longer than its field is cut after a whole character.
void putString(QByteArray &rec, int offset, int size, const QString &text)
{
    // size counts the length byte, so at most size - 1 bytes are kept. For example, a margin field
    // of size 4 given "1.25" keeps "1.2".
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by another unit is encoded together with it, so the pair is
        // kept or dropped as one.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = text.mid(i, n).toUtf8();
        if (bytes.size() + one.size() > size - 1)
            break;
        bytes += one;
        i += n - 1;
    }
    // Bytes after the text keep what the buffer held; each caller starts from zeros.
    rec[offset] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        rec[offset + 1 + i] = bytes[i];
}

QString getString(const QByteArray &rec, int offset, int size)
{
    // A length byte past its field is clamped: 200 in a field of size 4 reads 3 bytes.
    const int length = qMin(int(quint8(rec[offset])), size - 1);
    return qvn::decodeText(rec.mid(offset + 1, length));
}

void putInt(QByteArray &rec, int offset, quint32 value)
{
    qToLittleEndian(value, rec.data() + offset);
}

quint32 getInt(const QByteArray &rec, int offset)
{
    return qFromLittleEndian<quint32>(rec.constData() + offset);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LabelFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QString error;
    if (!qvn::writeFileAtomically(path, data, qvn::FileAccess::Default, &error))
        throw LabelFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, error));
}

} // namespace

QByteArray EncodeLabelLayout(const TLabelLayoutRec &layout)
{
    // Offsets: description 0, margins 51 and 55, columns 59, rows 61, width 64, height 69, font
    // name 74, size 108, colour 112, style 116, flags 117 and 118, bitmap 119 to 374, line flag
    // 426, line width 427, caption 431 to 441. Bytes 107, 375 to 425, 429, 430, 442 and 443 stay
    // zero.
    QByteArray rec(kLabelLayoutSize, '\0');
    putString(rec, 0, 51, layout.description);
    putString(rec, 51, 4, layout.leftMargin);
    putString(rec, 55, 4, layout.topMargin);
    putString(rec, 59, 2, layout.columns);
    putString(rec, 61, 3, layout.rows);
    putString(rec, 64, 5, layout.width);
    putString(rec, 69, 5, layout.height);
    putString(rec, 74, 33, layout.fontName);
    putInt(rec, 108, quint32(layout.fontSize));
    putInt(rec, 112, layout.fontColor);
    rec[116] = char(layout.fontStyle);
    rec[117] = char(layout.useShipping ? 1 : 0);
    rec[118] = char(layout.useCompanyAddress ? 1 : 0);
    putString(rec, 119, 256, layout.useCompanyAddress ? layout.bitmapName : QStringLiteral(" "));
    rec[426] = char(layout.useCompanyAddress && layout.printLine ? 1 : 0);
    putString(rec, 427, 2, layout.lineWidth);
    putString(rec, 431, 11, layout.caption);
    return rec;
}

TLabelLayoutRec DecodeLabelLayout(const QByteArray &bytes)
{
    // Longer input is cut to one record and shorter input is padded with zeros, so each offset
    // below is in range: in a 100-byte file, every field starting past byte 99 reads empty or
    // zero.
    QByteArray rec = bytes.left(kLabelLayoutSize);
    rec.append(QByteArray(kLabelLayoutSize - rec.size(), '\0'));
    TLabelLayoutRec l;
    l.description = getString(rec, 0, 51);
    l.leftMargin = getString(rec, 51, 4);
    l.topMargin = getString(rec, 55, 4);
    l.columns = getString(rec, 59, 2);
    l.rows = getString(rec, 61, 3);
    l.width = getString(rec, 64, 5);
    l.height = getString(rec, 69, 5);
    l.fontName = getString(rec, 74, 33);
    l.fontSize = int(getInt(rec, 108));
    l.fontColor = getInt(rec, 112);
    l.fontStyle = quint8(rec[116]);
    l.useShipping = rec[117] != 0;
    l.useCompanyAddress = rec[118] != 0;
    l.bitmapName = getString(rec, 119, 256);
    if (!IsLocalBitmapName(l.bitmapName))
        l.bitmapName = QStringLiteral(" ");
    l.printLine = rec[426] != 0;
    l.lineWidth = getString(rec, 427, 2);
    l.caption = getString(rec, 431, 11);
    return l;
}

qvn::print::CanvasFont LayoutFont(const TLabelLayoutRec &layout)
{
    qvn::print::CanvasFont f;
    f.name = layout.fontName.trimmed().isEmpty() ? QStringLiteral("MS Sans Serif") : layout.fontName;
    // A size outside what any printer font has is a damaged record: the default size instead.
    f.size = layout.fontSize > 0 && layout.fontSize <= 400 ? layout.fontSize : 8;
    // fontColor holds red in its low byte: 0x0000FF gives red 255, green 0, blue 0.
    f.color = QColor(int(layout.fontColor & 0xFF), int((layout.fontColor >> 8) & 0xFF),
                     int((layout.fontColor >> 16) & 0xFF));
    f.bold = layout.fontStyle & 1;
    f.italic = layout.fontStyle & 2;
    f.underline = layout.fontStyle & 4;
    f.strikeOut = layout.fontStyle & 8;
    return f;
}

void SetLayoutFont(TLabelLayoutRec &layout, const qvn::print::CanvasFont &font)
{
    // The name is cut to 32 characters, and putString cuts further when its UTF-8 runs past 32
    // bytes. The colour's alpha is not kept.
    layout.fontName = font.name.left(32);
    layout.fontSize = font.size;
    const QColor c = font.color.toRgb();
    layout.fontColor = quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
    layout.fontStyle = quint8((font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0) |
                              (font.strikeOut ? 8 : 0));
}

TLabelLayoutRec ReadLabelLayoutFile(const QString &path)
{
    return DecodeLabelLayout(readFile(path));
}

void WriteLabelLayoutFile(const QString &path, const TLabelLayoutRec &layout)
{
    writeFile(path, EncodeLabelLayout(layout));
}

void WriteLastLabel(const QString &folder, const QString &layoutPath)
{
    QByteArray rec(kLastLabelSize, '\0');
    // The whole record is this one string, so a path over 255 UTF-8 bytes is cut.
    putString(rec, 0, kLastLabelSize, QDir::toNativeSeparators(layoutPath));
    writeFile(QDir(folder).filePath(QString::fromLatin1(kLastLabelFile)), rec);
}

std::optional<QString> ReadLastLabel(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kLastLabelFile));
    // A missing file gives nothing; a file that exists but cannot be opened throws LabelFileError.
    if (!QFile::exists(path))
        return std::nullopt;
    QByteArray rec = readFile(path).left(kLastLabelSize);
    rec.append(QByteArray(kLastLabelSize - rec.size(), '\0'));
    return getString(rec, 0, kLastLabelSize);
}

bool IsLocalBitmapName(const QString &name)
{
    // A name with "://" anywhere, or starting with two slashes or two backslashes, is refused. A
    // blank or empty name counts as local.
    const QString n = name.trimmed();
    return !n.contains(QStringLiteral("://")) && !n.startsWith(QStringLiteral("//")) &&
           !n.startsWith(QStringLiteral("\\\\"));
}

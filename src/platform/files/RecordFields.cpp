/*
 * Reads and writes fields of a binary record by byte offset. Every access goes through byteAt and
 * setByte, which make positions outside the record read as zero and drop writes there, so a short
 * record never grows or is read past its end. Integers are put together byte by byte in
 * little-endian order, and short texts pass through the Windows-1252 conversion.
 */
#include "platform/files/RecordFields.h"

#include "platform/files/Windows1252.h"

namespace qvn::rec {

namespace {

std::uint8_t byteAt(const QByteArray &r, qsizetype i)
{
    return (i >= 0 && i < r.size()) ? static_cast<std::uint8_t>(r[i]) : 0;
}

void setByte(QByteArray &r, qsizetype i, std::uint8_t v)
{
    if (i >= 0 && i < r.size())
        r[i] = static_cast<char>(v);
}

} // namespace

QString readShortString(const QByteArray &record, int offset, int maxChars)
{
    // The length byte is clamped to the field: with maxChars 8 and a length byte of 200, at most 8
    // characters are read.
    int len = qMin<int>(byteAt(record, offset), maxChars);
    QByteArray chars;
    chars.reserve(len);
    for (int i = 0; i < len; ++i) {
        const std::uint8_t b = byteAt(record, qsizetype(offset) + 1 + i);
        if (b == 0)
            break;
        chars.append(static_cast<char>(b));
    }
    return fromWindows1252(chars);
}

void writeShortString(QByteArray &record, int offset, int maxChars, const QString &text, QString *unholdable)
{
    // Only the part that fits is checked, and only the first such text is kept, so across many
    // fields unholdable holds the first text that lost a character.
    if (unholdable && unholdable->isEmpty() && !firstNotInWindows1252(text.left(maxChars)).isEmpty())
        *unholdable = text;
    // Cut after conversion, so the length byte counts bytes written.
    const QByteArray bytes = toWindows1252(text).left(maxChars);
    setByte(record, offset, static_cast<std::uint8_t>(bytes.size()));
    // Every position up to maxChars is written, zeros after the text, so a shorter text leaves
    // nothing of a longer one before it.
    for (int i = 0; i < maxChars; ++i)
        setByte(record, qsizetype(offset) + 1 + i, i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0);
}

bool readFlag(const QByteArray &record, int offset)
{
    return byteAt(record, offset) != 0;
}

void writeFlag(QByteArray &record, int offset, bool value)
{
    setByte(record, offset, value ? 1 : 0);
}

std::uint8_t readUInt8(const QByteArray &record, int offset)
{
    return byteAt(record, offset);
}

void writeUInt8(QByteArray &record, int offset, std::uint8_t value)
{
    setByte(record, offset, value);
}

std::uint32_t readUInt32(const QByteArray &record, int offset)
{
    std::uint32_t v = 0;
    // Built from the highest byte down: bytes 01 02 03 04 at offset give 0x04030201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | byteAt(record, qsizetype(offset) + i);
    return v;
}

void writeUInt32(QByteArray &record, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        setByte(record, qsizetype(offset) + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

std::int32_t readInt32(const QByteArray &record, int offset)
{
    // The same four bytes read as signed: FF FF FF FF gives -1.
    return static_cast<std::int32_t>(readUInt32(record, offset));
}

void writeInt32(QByteArray &record, int offset, std::int32_t value)
{
    writeUInt32(record, offset, static_cast<std::uint32_t>(value));
}

} // namespace qvn::rec

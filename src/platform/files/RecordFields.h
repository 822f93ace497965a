#pragma once
// Field helpers for fixed-size binary records: Pascal short texts in Windows-1252, little-endian integers and
// one-byte flags, each at a byte offset of the record.
//
// A short text of n characters takes n + 1 bytes: a length byte, then n character positions; positions after the
// text are zero. Readers never trust the length byte further than the field.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qvn::rec {

// Reads a short text field of maxChars characters at offset. A length byte larger than maxChars is clamped;
// a character zero ends the text (as any text box shows it); bytes outside the record read as zero.
QString readShortString(const QByteArray &record, int offset, int maxChars);
// Writes text cut to maxChars characters, with the unused positions zeroed. Nothing is written outside the record.
// A character Windows-1252 cannot hold is written as '?'; writers that must not lose it pass unholdable, which
// gets the text when it is still empty and the written part holds such a character (firstNotInWindows1252).
void writeShortString(QByteArray &record, int offset, int maxChars, const QString &text,
                      QString *unholdable = nullptr);

// A flag byte: any value but zero reads as true; true is written as 1.
bool readFlag(const QByteArray &record, int offset);
void writeFlag(QByteArray &record, int offset, bool value);

std::uint8_t readUInt8(const QByteArray &record, int offset);
void writeUInt8(QByteArray &record, int offset, std::uint8_t value);
std::int32_t readInt32(const QByteArray &record, int offset);
void writeInt32(QByteArray &record, int offset, std::int32_t value);
std::uint32_t readUInt32(const QByteArray &record, int offset);
void writeUInt32(QByteArray &record, int offset, std::uint32_t value);

} // namespace qvn::rec

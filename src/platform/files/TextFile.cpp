/*
 * Turns the bytes of text files of mixed origin into text and writes text back as UTF-8.
 * decodeText tries strict UTF-8 first and falls back to Windows-1252. readPickedTextFile adds a
 * check for a UTF-16 byte order mark and refuses bytes that cannot be text, reading in 1 MiB
 * pieces so that a NUL byte stops the read early. splitTextLines and the writers handle line ends,
 * and every write goes through writeFileAtomically.
 */
#include "platform/files/TextFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Windows1252.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace qvn {

namespace {

// The text of bytes that are valid UTF-8, without a byte order mark; nothing for others.
std::optional<QString> fromUtf8(const QByteArray &bytes)
{
    // Stateless decoding takes the bytes as one whole input, so a sequence cut off at the end
    // counts as an error instead of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    // Any leading U+FEFF still in the decoded text is removed.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The encoding a UTF-16 byte order mark at the start of bytes names, or nothing.
std::optional<QStringConverter::Encoding> utf16Mark(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// Read in pieces of this size, so that a file of another kind is refused at its first NUL byte.
constexpr qint64 kPiece = qint64(1) << 20;

} // namespace

QString decodeText(const QByteArray &bytes)
{
    if (std::optional<QString> text = fromUtf8(bytes))
        return std::move(*text);
    return fromWindows1252(bytes);
}

TextFileRead readTextFile(const QString &path)
{
    TextFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.text = decodeText(bytes);
    result.ok = true;
    return result;
}

TextFileRead readPickedTextFile(const QString &path)
{
    TextFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    auto notText = [&](const char *why) {
        result.notText = true;
        result.error = QString::fromLatin1(why);
        return result;
    };
    const char *const kNul = "it holds a byte of value 0, which text never has";
    // The first two bytes are read alone to look for a UTF-16 mark. In UTF-16 text NUL bytes are
    // normal (the high byte of each ASCII character), so the NUL test on raw bytes applies only
    // when there is no mark; with a mark it is done on the decoded characters instead.
    QByteArray bytes = file.read(2);
    const std::optional<QStringConverter::Encoding> utf16 = utf16Mark(bytes);
    if (!utf16 && bytes.contains('\0'))
        return notText(kNul);
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (file.error() != QFileDevice::NoError) {
            result.error = file.errorString();
            return result;
        }
        // An empty piece with no error is the end of the file.
        if (piece.isEmpty())
            break;
        if (!utf16 && piece.contains('\0'))
            return notText(kNul);
        // Room for the whole file once its first piece has passed, so the rest does not move it again and again.
        if (bytes.size() <= 2)
            bytes.reserve(std::max(file.size(), qint64(bytes.size() + piece.size())));
        bytes += piece;
    }
    if (utf16) {
        QStringDecoder decoder(*utf16, QStringDecoder::Flag::Stateless);
        // The two mark bytes are skipped; an odd byte count leaves half a UTF-16 unit, which is
        // refused along with decoding errors.
        result.text = decoder.decode(QByteArrayView(bytes).sliced(2));
        if (decoder.hasError() || bytes.size() % 2 != 0)
            return notText("it begins as UTF-16 text, but its bytes do not read as UTF-16");
        if (result.text.contains(QChar(0)))
            return notText(kNul);
    } else if (std::optional<QString> text = fromUtf8(bytes)) {
        result.text = std::move(*text);
    } else {
        // Valid UTF-8 never reaches here; among the rest, any of the five bytes Windows-1252
        // leaves undefined marks the file as not text, while e.g. "caf\xE9" passes and reads
        // "café".
        for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
            if (bytes.contains(undefined))
                return notText("its bytes are neither UTF-8 nor Windows-1252 text");
        result.text = fromWindows1252(bytes);
    }
    result.ok = true;
    return result;
}

QStringList splitTextLines(const QString &text)
{
    QString t = text;
    // Example: "a\r\nb\rc\n" becomes "a\nb\nc\n", loses its last "\n" and splits into three lines;
    // "" and "\n" give no lines, and "a\n\n" gives "a" and one empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}

bool writeTextFile(const QString &path, const QString &text, QString *error, Durability durability)
{
    return writeFileAtomically(path, text.toUtf8(), FileAccess::Default, error, durability);
}

bool writeTextLines(const QString &path, const QStringList &lines, QString *error, Durability durability)
{
    QString text;
    // Every line, the last one included, ends with CR LF; an empty list writes an empty file.
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return writeTextFile(path, text, error, durability);
}

} // namespace qvn

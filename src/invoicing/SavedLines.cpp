/*
 * Turns saved invoice lines into the lines of an ".ISL" text file and parses such lines back into
 * cells and header fields. SavedLinesText and ParseSavedLines work on text lines only, while
 * WriteSavedLinesFile and ReadSavedLinesFile add the file input and output and report any failure
 * as SavedLinesError. Both directions use the same column positions and widths, and only the
 * extension is read from its column to the end of the line.
 */
#include "invoicing/SavedLines.h"

#include "platform/files/TextFile.h"

namespace {

constexpr QChar kLineBreakMark = u'\v';
constexpr int kItemLineWidth = 85;
constexpr int kNotesWidth = 80;
constexpr int kStatementNoteWidth = 35;
constexpr int kKeyCodeWidth = 8;
constexpr int kExtensionColumn = 48; // position 49, from 0

QString padded(const QString &text, int width)
{
    // Pads on the right without cutting, so a longer value keeps all of its characters.
    return text.leftJustified(width, QLatin1Char(' '));
}

QString oneFileLine(QString description)
{
    // CR LF becomes a single LF first, so that one line break gives one mark; after that a lone CR
    // also counts as a break.
    description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    description.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return description.replace(QLatin1Char('\n'), kLineBreakMark);
}

QString itemLine(const SavedLine &line)
{
    // Only the first character of the taxable cell is written, and an empty cell is written as a
    // blank.
    const QString flag = line.cells[kColTaxed].left(1);
    const QString text = padded(line.cells[kColLine], 2) + QLatin1Char(' ') + padded(line.cells[kColCode], 20) +
                         QLatin1Char(' ') + padded(line.cells[kColQuantity], 10) + QLatin1Char(' ') +
                         padded(line.cells[kColPrice], 10) + QLatin1Char(' ') +
                         (flag.isEmpty() ? QStringLiteral(" ") : flag) + QLatin1Char(' ') +
                         padded(line.cells[kColExtension], 12);
    return text.left(kItemLineWidth);
}

// A width of -1 takes the text from `from` to the end of the line.
QString part(const QString &line, int from, int width = -1)
{
    return line.mid(from, width);
}

} // namespace

QStringList SavedLinesText(const SavedLines &saved)
{
    QStringList out;
    for (const SavedLine &line : saved.lines) {
        out << itemLine(line);
        out << oneFileLine(line.cells[kColDescription].trimmed());
    }
    out << padded(saved.notes, kNotesWidth) + padded(saved.statementNote, kStatementNoteWidth) + saved.keyCode;
    return out;
}

SavedLines ParseSavedLines(const QStringList &fileLines)
{
    // Lines past the 199th are ignored; fewer lines are refused before any cell is filled.
    if (fileLines.size() < kSavedLinesFileLines)
        throw SavedLinesError(QStringLiteral("This is not a saved lines file: it holds %1 lines of the %2 a saved "
                                             "lines file has. Nothing was loaded.")
                                  .arg(fileLines.size())
                                  .arg(kSavedLinesFileLines));
    SavedLines saved;
    for (int k = 0; k < kInvoiceLines; ++k) {
        // Grid line k has its item line at index 2k and its description at index 2k + 1, so the
        // header is the last of the 199.
        const QString &item = fileLines.at(2 * k);
        SavedLine &line = saved.lines[std::size_t(k)];
        line.cells[kColLine] = part(item, 0, 2).trimmed();
        line.cells[kColCode] = part(item, 3, 20).trimmed();
        line.cells[kColQuantity] = part(item, 24, 10).trimmed();
        line.cells[kColPrice] = part(item, 35, 10).trimmed();
        // The flag is not trimmed, so a written blank comes back as a blank; a line too short to
        // reach the column gives an empty flag.
        line.cells[kColTaxed] = part(item, 46, 1);
        line.cells[kColExtension] = part(item, kExtensionColumn).trimmed();
        line.cells[kColDescription] = fileLines.at(2 * k + 1).trimmed().replace(kLineBreakMark, QLatin1Char('\n'));
    }
    const QString &header = fileLines.at(kSavedLinesFileLines - 1);
    saved.notes = part(header, 0, kNotesWidth).trimmed();
    saved.statementNote = part(header, kNotesWidth, kStatementNoteWidth).trimmed();
    saved.keyCode = part(header, kNotesWidth + kStatementNoteWidth, kKeyCodeWidth).trimmed();
    return saved;
}

void WriteSavedLinesFile(const QString &path, const SavedLines &saved)
{
    QString error;
    if (!qvn::writeTextLines(path, SavedLinesText(saved), &error))
        throw SavedLinesError(error);
}

SavedLines ReadSavedLinesFile(const QString &path)
{
    const qvn::TextFileRead file = qvn::readTextFile(path);
    if (!file.ok)
        throw SavedLinesError(file.error);
    return ParseSavedLines(qvn::splitTextLines(file.text));
}

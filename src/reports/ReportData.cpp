/*
 * Builds RowCells rows: each append opens a cell with startCell, adds its text, and endCell pads
 * it and records where it ends, so the text and the end positions move in step. Equality compares
 * the joined text and the used end positions.
 */
#include "reports/ReportData.h"

#include <algorithm>
#include <stdexcept>

RowCells::RowCells(std::initializer_list<QString> cells)
{
    for (const QString &c : cells)
        append(c);
}

RowCells::RowCells(const QStringList &cells)
{
    for (const QString &c : cells)
        append(c);
}

QStringList RowCells::toList() const
{
    QStringList out;
    out.reserve(m_count);
    for (int c = 0; c < m_count; ++c)
        out.append(at(c).toString());
    return out;
}

void RowCells::startCell()
{
    // MaxCells cells fill m_ends; one more has no slot.
    if (m_count == MaxCells)
        throw std::length_error("a report row of more cells than a report has columns");
    if (m_count > 0)
        m_text.append(QLatin1Char('\n'));
}

void RowCells::endCell(qsizetype padTo)
{
    // The cell starts one past the previous end, after the line break startCell added: with "ab"
    // stored, "c" padded to 3 gives text "ab\nc  " and ends 2 and 6.
    const qsizetype start = m_count == 0 ? 0 : m_ends[std::size_t(m_count - 1)] + 1;
    if (m_text.size() - start < padTo)
        m_text.resize(start + padTo, QLatin1Char(' '));
    // Ends are held as quint16, so no end may pass 65,535.
    if (m_text.size() > 0xFFFF)
        throw std::length_error("a report row longer than 65,535 characters");
    m_ends[m_count++] = quint16(m_text.size());
}

void RowCells::append(QStringView text, int padTo)
{
    startCell();
    m_text.append(text);
    endCell(padTo);
}

void RowCells::append(QLatin1StringView text, int padTo)
{
    startCell();
    m_text.append(text);
    endCell(padTo);
}

void RowCells::appendRightAligned(QStringView text, int width)
{
    startCell();
    if (text.size() < width)
        m_text.resize(m_text.size() + (width - text.size()), QLatin1Char(' '));
    m_text.append(text);
    endCell(0);
}

bool operator==(const RowCells &a, const RowCells &b)
{
    // Only the first m_count ends are compared; the rest play no part.
    return a.m_count == b.m_count && a.m_text == b.m_text &&
           std::equal(a.m_ends.begin(), a.m_ends.begin() + a.m_count, b.m_ends.begin());
}

#pragma once
// What a report's generator reads and what it hands to the report viewer. The generators are rules (they walk a
// table and lay out rows) and know nothing of windows; the wizard fills a ReportRequest from its controls, calls
// the generator its list names, and either shows the empty-report message or hands the ReportData to the viewer,
// which does the sorting, the sub-totals and every output.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <optional>

namespace qvn::db {
class Database;
} // namespace qvn::db

// The wizard's choice as the generators read it.
struct ReportRequest {
    QString filterText; // the filter box as typed (at most 20 characters)
    QString fromText;   // the From and To boxes as they stand (display dates in the company's date order)
    QString toText;
    bool stockOnly = false; // "List Stock Items Only"
    QString companyName;    // first heading (at most 40 characters)
    QString dateOrder;      // "D" day-first, otherwise month-first
    QDateTime now;          // the creation time quoted in the second heading
};

// The cells of one report row, held in one text: the cells one after the other with a line break between each two
// (the row's whole text, which the viewer sorts on) and where each ends. A report of a few hundred thousand rows is
// then made, sorted, measured and freed as that many texts, not ten times as many.
class RowCells {
public:
    static constexpr int MaxCells = 12;

    RowCells() = default;
    RowCells(std::initializer_list<QString> cells);
    RowCells(const QStringList &cells); // NOLINT: a row written cell by cell converts

    int size() const { return m_count; }
    // The cell's text; an empty one beyond the row.
    QStringView at(int column) const
    {
        if (column < 0 || column >= m_count)
            return {};
        const qsizetype start = column == 0 ? 0 : m_ends[std::size_t(column - 1)] + 1;
        return QStringView(m_text).sliced(start, m_ends[std::size_t(column)] - start);
    }
    QString value(int column) const { return at(column).toString(); }
    QStringList toList() const;
    // The cells joined by line breaks.
    QStringView joined() const { return m_text; }

    // Making a row: room for its text, then its cells in turn. A row longer than 65,535 characters, or of more than
    // MaxCells cells, raises std::length_error.
    void reserve(qsizetype characters) { m_text.reserve(characters); }
    // A cell: its text, then blanks up to padTo characters.
    void append(QStringView text, int padTo = 0);
    void append(QLatin1StringView text, int padTo = 0);
    // A cell: blanks up to width characters, then its text.
    void appendRightAligned(QStringView text, int width);

    friend bool operator==(const RowCells &a, const RowCells &b);

private:
    void startCell();
    void endCell(qsizetype padTo);

    QString m_text;
    std::array<quint16, MaxCells> m_ends{};
    quint8 m_count = 0;
};

// text.trimmed(), without a call for the blanks of ASCII: a report trims its cells hundreds of thousands of times.
inline QStringView TrimmedCell(QStringView text)
{
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b].unicode()))
        ++b;
    while (e > b && blank(text[e - 1].unicode()))
        --e;
    // A character beyond ASCII at either end may be a space of its own (U+00A0 and the like).
    if (b < e && (text[b].unicode() >= 0x80 || text[e - 1].unicode() >= 0x80))
        return text.trimmed();
    return text.sliced(b, e - b);
}

// One report as the viewer receives it.
struct ReportData {
    int columnCount = 8;     // 8 or 9
    QList<RowCells> rows;    // row 0 the captions, then one row per record, each columnCount cells as put in the grid
    QString head1;           // company name
    QString head2;           // "Date: ..." line
    QString head3;           // the selection line
    bool head3Filtered = false; // drawn in red: a filter was given
    int lastKeyColumn = 0;
    int lastNumericColumn = 0;
    std::optional<QStringList> sortColumns; // the viewer's "Sort on Column" items, when the report sets them
    QString viewerCaption;                  // the viewer's caption when the report sets one ("A/R")
};

// A generator's result: either rows for the viewer or the message an empty report shows.
struct ReportOutcome {
    std::optional<ReportData> data; // empty: nothing was selected
    QString emptyCaption;           // the message box caption and text of an empty report
    QString emptyText;
    bool focusFromDate = false; // after the message the wizard gives the focus to From
};

using ReportGenerator = ReportOutcome (*)(qvn::db::Database &db, const ReportRequest &request);

// The generator of the report the wizard lists under `name` (exactly its list text), nullptr for none.
ReportGenerator FindReportGenerator(const QString &name);

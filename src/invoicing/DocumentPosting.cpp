/*
 * Holds the posting steps the document managers share: writing header and line fields, reading
 * stored lines into the editor's draft, posting a new document, rewriting an edited document's
 * lines, and taking a snapshot of a stored document. PostNewDocument runs inside a
 * qvn::db::Posting that draws the number first. InDocumentPosting then opens the products table
 * and wraps headers, lines and products in one transaction around the work. Each manager supplies,
 * through NewDocumentSteps, the number, the in-use check, the header and line writers and the
 * stock change.
 */
#include "invoicing/DocumentPosting.h"

#include "invoicing/InvoicePosting.h"
#include "invoicing/TableFields.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

using invoicing_fields::get;
using invoicing_fields::put;
using qvn::db::Table;

void InDocumentPosting(const DocumentPostingTables &tables, const std::function<void()> &work)
{
    qvn::db::RunPosting(qvn::db::DatabaseOf(*tables.headers), [&] {
        // OpenForPosting lives for the whole lambda, so the products table stays open across the
        // transaction, in which headers, lines and products commit or roll back together.
        const OpenForPosting open(*tables.products);
        qvn::db::InTransaction({tables.headers, tables.lines, tables.products}, work);
    });
}

void WriteDocumentHeader(Table &headers, const DocumentHeaderFields &h)
{
    put(headers, "IvNotes", h.notes);
    put(headers, "IvTerms", h.terms);
    put(headers, "IvCustNo", h.partyNo);
    put(headers, "IvSName", h.shortName);
    put(headers, "IvSKey", h.keyCode);
    // Amounts are stored without their thousands separators.
    put(headers, "IvNet", StripCommas(h.net));
    put(headers, "IvTax", StripCommas(h.tax));
    put(headers, "IvTot", StripCommas(h.total));
    put(headers, "IvTaxRt", h.taxRate.trimmed());
    // Fields IvShip1 to IvShip4 take ship[0] to ship[3].
    for (int i = 0; i < 4; ++i)
        put(headers, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData(), h.ship[std::size_t(i)]);
}

// A line counts as written when its code, cut to kCodeWidth, or its description holds non-blank
// text. A quantity or price on its own does not count.
bool IsWrittenLine(const InvoiceLine &line)
{
    return !line.cell(kColCode).left(kCodeWidth).trimmed().isEmpty() || !line.cell(kColDescription).trimmed().isEmpty();
}

void WriteDocumentLine(Table &lines, const DocumentLineFields &f, const InvoiceLine &line, int k,
                       const DocumentLineContext &c)
{
    put(lines, f.number, c.ivNum);
    put(lines, f.key, f.keyOf(c.ivNum, k));
    put(lines, "DtlDate", c.sortDate);
    put(lines, "DtlType", c.type);
    put(lines, f.party, c.partyNo);
    put(lines, f.shortName, c.shortName);
    put(lines, "DtlPCode", line.cell(kColCode).left(kCodeWidth).trimmed());
    put(lines, "DtlQuan", StripCommas(line.cell(kColQuantity)));
    put(lines, "DtlUnitPr", StripCommas(line.cell(kColPrice)));
    put(lines, "DtlExtend", StripCommas(line.cell(kColExtension)));
    put(lines, f.description, line.cell(kColDescription));
    put(lines, f.taxed, line.cell(kColTaxed).trimmed());
}

// Fills into[1] onward from the stored rows in their order, numbering each line in kColLine, and
// stops at kInvoiceLines. It returns how many lines it filled. Slot 0 is never written, and the
// more hook adds a manager's own cells.
int ReadDocumentLines(Table &lines, const std::vector<DocumentLine> &stored, const DocumentLineFields &f,
                      InvoiceLines &into, const std::function<void(InvoiceLine &line)> &more)
{
    int k = 0;
    for (const DocumentLine &row : stored) {
        if (k >= kInvoiceLines)
            break;
        lines.gotoBookmark(row.mark);
        InvoiceLine &line = into[std::size_t(++k)];
        line.cell(kColLine) = QString::number(k);
        line.cell(kColCode) = get(lines, "DtlPCode").trimmed();
        line.cell(kColQuantity) = get(lines, "DtlQuan").trimmed();
        line.cell(kColDescription) = get(lines, f.description).trimmed();
        line.cell(kColPrice) = get(lines, "DtlUnitPr").trimmed();
        line.cell(kColTaxed) = get(lines, f.taxed).trimmed();
        line.cell(kColExtension) = get(lines, "DtlExtend").trimmed();
        if (more)
            more(line);
    }
    return k;
}

NewDocumentResult PostNewDocument(const DocumentPostingTables &tables, const InvoiceLines &draft,
                                  const NewDocumentSteps &steps, const NewDocumentPrint &print)
{
    Table &headers = *tables.headers;
    Table &lines = *tables.lines;
    qvn::db::Posting posting(qvn::db::DatabaseOf(headers));
    return posting.run([&] {
        // The callback hands the drawn number to the posting as soon as it is drawn, before
        // anything is stored.
        const InvoiceNumber number = steps.number([&](const QString &ivNum) { posting.drawnNumber(ivNum); });
        NewDocumentResult result{number.box, number.ivNum, 0};
        InDocumentPosting(tables, [&] {
            // Another workstation may have stored the same number since it was checked.
            if (steps.inUse(number.ivNum))
                throw steps.refusal();
            headers.append();
            put(headers, "IvNum", number.ivNum);
            steps.writeHeader(number.ivNum);
            headers.post();

            for (int n = 1; n <= kInvoiceLines; ++n) {
                const InvoiceLine &line = draft[std::size_t(n)];
                if (!IsWrittenLine(line))
                    continue;
                lines.append();
                steps.writeLine(line, number.ivNum, ++result.lines);
                lines.post();
            }
            // Stock moves follow every record written and are asked of every draft row, not just
            // written ones. Any row whose step returns a change moves stock.
            for (int n = 1; n <= kInvoiceLines; ++n)
                if (const std::optional<qvn::Decimal> change = steps.stockChange(draft[std::size_t(n)]))
                    MoveStock(*tables.products, draft[std::size_t(n)].code(), *change);
            // Print runs inside the transaction, so a print that throws rolls back the whole
            // document. It gets the number only when number.drawn is set, and an empty string
            // otherwise.
            if (print)
                print(number.drawn ? number.ivNum : QString());
        });
        return result;
    });
}

void RewriteDocumentLines(Table &lines, const std::vector<qvn::db::Bookmark> &stored, const InvoiceLines &draft,
                          bool (*written)(const InvoiceLine &line),
                          const std::function<void(const InvoiceLine &line, int k)> &write)
{
    const int n = int(stored.size());
    for (int k = 1; k <= kInvoiceLines; ++k) {
        const InvoiceLine &line = draft[std::size_t(k)];
        const bool writes = written(line);
        if (k <= n) {
            lines.gotoBookmark(stored[std::size_t(k - 1)]);
            if (!writes) {
                lines.deleteRecord();
                continue;
            }
            lines.edit();
            put(lines, "DtlCoNum", QStringLiteral("02E"));
        } else {
            if (!writes)
                continue;
            lines.append();
            put(lines, "DtlCoNum", QStringLiteral("01A"));
        }
        write(line, k);
    }
}

// Takes a snapshot of the current header and its lines as value lists, which is empty when there
// is no current record. The iagedays value is blanked, so two snapshots differing only there come
// out equal.
QList<QStringList> StoredDocumentValues(Table &headers, Table &lines,
                                        std::vector<DocumentLine> (*linesOf)(Table &, const QString &))
{
    QList<QStringList> records;
    const std::optional<qvn::db::Row> header = headers.currentRecord();
    if (!header)
        return records;
    QStringList values = header->values();
    values[headers.fieldByName(QStringLiteral("iagedays")).position()].clear();
    records.append(values);
    for (const DocumentLine &line : linesOf(lines, get(headers, "IvNum").trimmed()))
        records.append(line.record.values());
    return records;
}

// inDoubt covers the case where the lost connection may have stored the user's own changes, so the
// message cannot tell whether they were saved.
QString ChangedMeanwhileText(const QString &document, bool inDoubt)
{
    if (inDoubt)
        return QStringLiteral("%1 has changed since you began editing it: either your changes were saved before the "
                              "connection was lost, or another workstation changed it meanwhile. Nothing more was "
                              "saved. Edit it again to see it as it is stored.")
            .arg(document);
    return QStringLiteral("%1 was changed at another workstation while the connection was lost: your changes were "
                          "not saved. Edit it again to change it.")
        .arg(document);
}

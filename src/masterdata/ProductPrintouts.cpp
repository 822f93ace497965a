/*
 * Builds the two product printouts from the Products table. ProductRecordPageOf collects the
 * current record's texts into a ProductRecordPage, using the caller's wrap function for the long
 * fields. DrawProductRecord lays that page out on a canvas below the shared page top and ends the
 * print job. ProductListLines opens its own Products table on the PCode index and walks it from
 * first to last, skipping records whose description is blank. It returns the report as text lines,
 * each cut to kListWidth.
 */
#include "masterdata/ProductPrintouts.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Helpers.h"

namespace {

// One pattern for both the "Printed:" stamp of the record page and the "Date:" line of the list.
const QString kDateTimePattern = QStringLiteral("dddd, mmmm d, yyyy, hh:mm AM/PM");
// Every list line, wrapped ones included, is truncated to this width at the end. The 80-dash
// separator fits within it.
constexpr int kListWidth = 85;

// Reads a field as text by a Latin-1 field name.
QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

QString pad(const QString &text, int width)
{
    return PadRight(text, QLatin1Char(' '), width);
}

// Only an exact "Y" prints Y; blank, lower case or any other value prints N.
QString yesNo(qvn::db::Table &t, const char *field)
{
    return get(t, field) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

ProductRecordPage ProductRecordPageOf(qvn::db::Table &t, const WrapText &wrap, const QString &companyName,
                                      const QDateTime &now)
{
    ProductRecordPage p;
    const QString code = get(t, "ProdCode");
    p.jobTitle = QStringLiteral("Print: ") + code;
    p.title = QStringLiteral("Product Code: ") + code;
    p.description = wrap(QStringLiteral("Product Description: ") + get(t, "ProdDesc"));
    // The same exact-"Y" rule as yesNo, spelled out as Yes or No.
    p.details << (get(t, "ProdTaxed") == QLatin1String("Y") ? QStringLiteral("Taxable: Yes")
                                                            : QStringLiteral("Taxable: No"));
    p.details << QStringLiteral("Sales Price: ") + get(t, "ProdSell");
    p.details << QStringLiteral("Product Setup Date: ") + get(t, "ProdAdded");
    p.details << QStringLiteral("Last Modified: ") + get(t, "ProdModi");
    p.details << QStringLiteral("Notes / Comments:");
    // The notes are wrapped on their own, without a label; the label is the last detail line.
    p.notes = wrap(get(t, "ProdNotes"));
    p.printed = QStringLiteral("Printed: ") + qvn::formatDateTime(now, kDateTimePattern);
    p.company = QStringLiteral("from company: ") + companyName;
    return p;
}

void DrawProductRecord(qvn::print::Canvas &canvas, const ProductRecordPage &p, const qvn::print::CanvasFont &font,
                       const RecordMargins &m)
{
    const int x = m.x;
    const RecordPageTop top = DrawRecordPageTop(canvas, p.jobTitle, p.title, font, m);
    // All vertical steps come from the page top's line height. With H = 20, h = 10: the
    // description starts 30 below the rule, each detail lands 50 below the line before it, and the
    // notes start 30 below the last detail. An odd H loses the half pixel in h.
    const int H = top.lineHeight;
    const int h = H / 2;
    int y = top.rule + 3 * h;
    for (const QString &line : p.description) {
        canvas.textOut(x, y, line);
        y += H;
    }
    for (const QString &detail : p.details) {
        // The step comes before the text, so the first detail sits 2H + h below the point reached
        // after the last description line.
        y += 2 * H + h;
        canvas.textOut(x, y, detail);
    }
    y += H + h;
    for (const QString &note : p.notes) {
        canvas.textOut(x, y, note);
        y += H;
    }
    // The notes loop has already stepped H past the last note, so the printed stamp lands 3H + h
    // below that note.
    y += 2 * H + h;
    canvas.textOut(x, y, p.printed);
    y += H;
    canvas.textOut(x, y, p.company);
    // The job is ended here; the caller does not end it.
    canvas.endDoc();
}

QStringList ProductListLines(qvn::db::Database &db, const WrapText &wrap, const QString &companyName,
                             const QDateTime &now)
{
    const QString separator(80, QLatin1Char('-'));
    QStringList lines;
    // The heading is cut to 52 characters before the general cut to 85.
    lines << (QStringLiteral("Product List for ") + companyName).left(52);
    lines << QStringLiteral("Date: ") + qvn::formatDateTime(now, kDateTimePattern);
    lines << separator;

    qvn::db::Table t(&db, QStringLiteral("Products"));
    t.setIndexName(QStringLiteral("PCode"));
    t.open();
    // Walks all records in the order of the PCode index the table was opened on.
    for (t.first(); !t.eof(); t.next()) {
        const QString description = get(t, "ProdDesc").trimmed();
        // A product with a blank description is left out of the list entirely, separator included.
        if (description.isEmpty())
            continue;
        const QString sell = get(t, "ProdSell");
        // A blank price becomes a default Decimal, so the product still gets its code line. Any
        // other text goes through qvn::toAmount.
        const qvn::Decimal price = sell.trimmed().isEmpty() ? qvn::Decimal() : qvn::toAmount(sell);
        // The code is padded to 20 so that, for codes up to 20 characters, the "Price:" labels
        // line up in one column.
        lines << QStringLiteral("Product Code: ") + pad(get(t, "ProdCode"), 20) + QStringLiteral("    Price: ") +
                     pad(price.format(u",0.00"), 12);
        // wrap returns several lines, and all of them are appended in order.
        lines << wrap(QStringLiteral("Product Description: ") + description);
        lines << QStringLiteral("Setup Date: ") + pad(get(t, "ProdAdded"), 10) +
                     QStringLiteral("      Last Modified: ") + pad(get(t, "ProdModi"), 10) +
                     QStringLiteral("   Taxed: ") + yesNo(t, "ProdTaxed");
        lines << QStringLiteral("Key Code: ") + pad(get(t, "PKeyCd"), 10) + QStringLiteral("   Type: ") +
                     get(t, "PPriceTyp") + QStringLiteral("    Pricing: ") + get(t, "PUMethod") +
                     QStringLiteral("    Non-Stock: ") + yesNo(t, "PNoStock") + QStringLiteral("    Non-Deplete: ") +
                     yesNo(t, "PNoDeplet");
        // Stock and batch number are printed as stored, unpadded, so the storage location shifts
        // with their length.
        lines << QStringLiteral("In Stock: ") + get(t, "ProdOnHand") + QStringLiteral("    Batch# ") +
                     get(t, "PBatchNo") + QStringLiteral("    Storage Location: ") + pad(get(t, "PLoc"), 20);
        lines << wrap(QStringLiteral("PO Description: ") + get(t, "PPODesc").trimmed());
        lines << wrap(QStringLiteral("Notes/Comments: ") + get(t, "ProdNotes").trimmed());
        lines << separator;
    }
    // Truncation comes last, so wrapped lines and padded fields alike are cut to the list width.
    for (QString &line : lines)
        line.truncate(kListWidth);
    return lines;
}

/*
 * Imports products from grid rows and exports them as text lines, through the Products table on
 * its PCode index. ImportProducts builds each new product as a full list of values by field
 * position and checks its code against a KeysOnFile set that grows as rows are stored. It leaves
 * the looping, the rollback and the progress to RunInStretches, which calls a start, a per-row and
 * an end callback for each stretch. New records are appended kWriteBatch at a time and again at
 * each stretch's end. ExportProducts walks the products in code order, writes the code and the
 * ticked fields, and hands each line to the shared export helpers.
 */
#include "transfer/ProductTransfer.h"

#include "platform/db/Database.h"
#include "platform/db/RecordBatch.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"
#include "transfer/ImportStretch.h"

using qvn::db::Table;

namespace {

// Builds one single-field export check box; flag marks a Y/N field that the non-CSV layouts
// rewrite as "Y" or "N".
ExportField productField(const char *caption, const char *field, bool flag = false)
{
    ExportField f;
    f.caption = QString::fromLatin1(caption);
    f.fields = {QString::fromLatin1(field)};
    f.flag = flag;
    return f;
}

// A valid number is stored trimmed and anything else gets the fallback: "abc" in the cost column
// stores "0.00".
QString numberOr(const QString &cell, const char *otherwise)
{
    return IsValidTrimmedNumber(cell) ? cell.trimmed() : QString::fromLatin1(otherwise);
}

// A blank cell means taxable. Otherwise only an exact "Y" is taxable, so "y" or " Y" store "N".
QString taxFlag(const QString &cell)
{
    return cell.trimmed().isEmpty() || cell == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

// Unlike taxFlag, a blank cell gives "N"; only an exact "Y" gives "Y".
QString yesFlag(const QString &cell)
{
    return cell == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

// These positions are the column numbers storeRow reads, and the heading at a column names that
// column in the report's notes.
const QStringList &ProductImportHeadings()
{
    static const QStringList headings = {QStringLiteral("Product Code"),
                                         QStringLiteral("Invoice Line-Item Description"),
                                         QStringLiteral("PO Line-Item Description"),
                                         QStringLiteral("Inv. Tax"),
                                         QStringLiteral("PO Tax"),
                                         QStringLiteral("Non-Stock"),
                                         QStringLiteral("Non-Deplete"),
                                         QStringLiteral("Sales Price"),
                                         QStringLiteral("List Price"),
                                         QStringLiteral("Your Cost"),
                                         QStringLiteral("Stock Balance"),
                                         QStringLiteral("Storage Location"),
                                         QStringLiteral("Key Code"),
                                         QStringLiteral("Max. Quan."),
                                         QStringLiteral("Min. Quan."),
                                         QStringLiteral("Target Quan.")};
    return headings;
}

// Position 0 is the code. ExportProducts writes it whatever ticked says, and the form disables its
// box.
const QList<ExportField> &ProductExportFields()
{
    static const QList<ExportField> fields = {
        productField("Product Code (always)", "ProdCode"),
        productField("Invoice Description", "ProdDesc"),
        productField("PO Description", "PPODesc"),
        productField("Taxable Code (invoice)", "ProdTaxed", true),
        productField("Taxable Code (PO)", "PPOTaxed", true),
        productField("Non-stock Code", "PNoStock", true),
        productField("Non-Depleting Code", "PNoDeplet", true),
        productField("Sales Price", "ProdSell"),
        productField("List Price", "PListPr"),
        productField("Your Cost", "PCost"),
        productField("Stock Balance", "ProdOnHand"),
        productField("Storage Location", "PLoc"),
        productField("Key Code", "PKeyCd"),
        productField("Maximum Quantity", "PMaxQuan"),
        productField("Minimum Quantity", "PMinQuan"),
        productField("Target Quantity", "PTarQuan"),
    };
    return fields;
}

ImportReport ImportProducts(qvn::db::Database &db, const QList<QStringList> &rows, bool forcePoDescription,
                            const QString &today, const std::function<void(int)> &progress)
{
    ImportReport report;
    // The same import with no way to stop it.
    ImportProducts(db, rows, forcePoDescription, today, ImportRun{progress, {}}, report);
    return report;
}

void ImportProducts(qvn::db::Database &db, const QList<QStringList> &rows, bool forcePoDescription,
                    const QString &today, const ImportRun &run, ImportReport &report)
{
    const QStringList &headings = ProductImportHeadings();
    Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    KeysOnFile codes(db, QStringLiteral("Products"), QStringLiteral("PCode"));
    // One counter serves both blank codes and "DUP" renames: with 250 products on file, the first
    // blank code becomes "251".
    qint64 next = products.recordCount() + 1;
    QList<QStringList> newProducts; // the stretch's, written at its end in few requests
    auto storeRow = [&](int r, ImportReport &stretch) {
        const QStringList &row = rows.at(r);
        auto cell = [&](int column) { return row.value(column); };
        QList<ImportChange> stage;
        // Codes are cut to 20 characters, and a cut is noted only when it changes the trimmed
        // code. A blank code is numbered without a note.
        QString code = cell(0).left(20);
        if (code.trimmed().isEmpty())
            code = QString::number(next++);
        else if (code.trimmed() != cell(0).trimmed())
            NoteIfCut(stage, headings.at(0), cell(0).trimmed(), 20);
        QString was;
        // The code as found on file, upper-cased, is kept for the report and for the product's
        // notes.
        if (codes.contains(code.trimmed())) {
            was = codes.find(code.trimmed()).trimmed().toUpper();
            // Numbers are taken until one is free: with next at 251 and "DUP251" on file, the code
            // becomes "DUP252".
            do
                code = QStringLiteral("DUP") + QString::number(next++);
            while (codes.contains(code));
            stage << RowChange(ImportChangeKind::CodeRenamed,
                               QStringLiteral("the code %1 is on file: stored as %2").arg(was, code));
        }
        // Fields this row does not fill stay as empty strings.
        QStringList values(products.fieldCount());
        auto put = [&](const char *field, const QString &value) {
            values[products.fieldByName(QString::fromLatin1(field)).position()] = value;
        };
        // A cell stored in its field, cut to the field's width as the table cuts it, the cut noted.
        auto putCell = [&](const char *field, const QString &value, int column) {
            const qvn::db::Field f = products.fieldByName(QString::fromLatin1(field));
            NoteIfCut(stage, headings.at(column), value, f.width());
            values[f.position()] = value;
        };
        // A number, or what stands for none; a cell that holds something else is noted.
        auto putNumber = [&](const char *field, int column, const char *otherwise) {
            // A blank cell is not noted; it only gets the fallback.
            if (!cell(column).trimmed().isEmpty() && !IsValidTrimmedNumber(cell(column)))
                stage << RowChange(ImportChangeKind::NotANumber,
                                   QStringLiteral("%1 \"%2\" is no number: stored as %3")
                                       .arg(headings.at(column), cell(column), QLatin1String(otherwise)));
            putCell(field, numberOr(cell(column), otherwise), column);
        };
        put("ProdCode", code.trimmed());
        if (!was.isEmpty())
            put("ProdNotes", QStringLiteral("Duplicate code was: ") + was);
        putCell("ProdDesc", cell(1).trimmed(), 1);
        // Under forcePoDescription the invoice description is stored here, but a cut is still
        // reported under the PO description's heading.
        putCell("PPODesc", forcePoDescription ? cell(1).trimmed() : cell(2).trimmed(), 2);
        put("ProdTaxed", taxFlag(cell(3)));
        put("PPOTaxed", taxFlag(cell(4)));
        put("PNoStock", yesFlag(cell(5)));
        put("PNoDeplet", yesFlag(cell(6)));
        putNumber("ProdSell", 7, "0.00");
        putNumber("PListPr", 8, "0.00");
        putNumber("PCost", 9, "0.00");
        putNumber("ProdOnHand", 10, "0");
        // Blank locations and key codes get placeholders; a nonblank key code is stored untrimmed.
        putCell("PLoc", cell(11).trimmed().isEmpty() ? QStringLiteral("*none*") : cell(11).trimmed(), 11);
        putCell("PKeyCd", cell(12).trimmed().isEmpty() ? QStringLiteral("*None*") : cell(12), 12);
        putNumber("PMaxQuan", 13, "0");
        putNumber("PMinQuan", 14, "0");
        putNumber("PTarQuan", 15, "0");
        // Imported products get a fixed price type and update method "A", so the price change
        // search, which wants "M", does not pick them.
        put("PPriceTyp", QStringLiteral("F"));
        put("PUMethod", QStringLiteral("A"));
        put("PrPct", QStringLiteral("0.00"));
        put("PBatchNo", QStringLiteral("0"));
        put("Pwgt", QStringLiteral("0"));
        put("PPrefVend", QStringLiteral("*none*"));
        put("ProdAdded", today);
        newProducts << values;
        if (newProducts.size() >= kWriteBatch) {
            qvn::db::AppendRecords(products, newProducts);
            newProducts.clear();
        }
        // The code is added after the row is queued, so a later row of the same file with this
        // code is renamed as well.
        codes.add(code.trimmed());
        ++stretch.added;
        stretch.addRow(r + 1, code.trimmed(), stage);
    };
    // The start callback empties the buffer, so rows queued by a stretch that was rolled back are
    // not written by the next one. The end callback writes whatever is still queued.
    RunInStretches(
        {&products}, int(rows.size()), run, report, [&] { newProducts.clear(); }, storeRow,
        [&] { qvn::db::AppendRecords(products, newProducts); });
}

ExportResult ExportProducts(qvn::db::Database &db, const QList<bool> &ticked, ExportLayout layout, QChar delimiter)
{
    const QList<ExportField> &fields = ProductExportFields();
    Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    ExportResult result;
    for (products.first(); !products.eof(); products.next()) {
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            // Column 0 is written without looking at ticked; a ticked list shorter than the fields
            // counts as unticked.
            if (i > 0 && !ticked.value(i))
                continue;
            QString value = products.fieldByName(fields.at(i).fields.first()).asString();
            // CSV keeps the flags as stored; the other layouts get "Y" or "N".
            if (fields.at(i).flag && layout != ExportLayout::Csv)
                value = yesFlag(value.trimmed());
            values << ExportValue(value);
        }
        const QString line = BuildExportLine(values, layout, delimiter);
        // The count covers only the lines KeepExportLine lets through.
        if (KeepExportLine(line, layout)) {
            result.lines << line;
            ++result.count;
        }
    }
    return result;
}

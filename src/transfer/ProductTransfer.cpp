#include "transfer/ProductTransfer.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

using qvn::db::Table;

namespace {

ExportField productField(const char *caption, const char *field, bool flag = false)
{
    ExportField f;
    f.caption = QString::fromLatin1(caption);
    f.fields = {QString::fromLatin1(field)};
    f.flag = flag;
    return f;
}

bool onFile(Table &products, const QString &code)
{
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(code);
    return products.gotoKey();
}

QString numberOr(const QString &cell, const char *otherwise)
{
    return IsValidTrimmedNumber(cell) ? cell.trimmed() : QString::fromLatin1(otherwise);
}

QString taxFlag(const QString &cell)
{
    return cell.trimmed().isEmpty() || cell == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

QString yesFlag(const QString &cell)
{
    return cell == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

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

ProductImportResult ImportProducts(qvn::db::Database &db, const QList<QStringList> &rows, bool forcePoDescription,
                                   const QString &today, const std::function<void(int)> &progress)
{
    Table products(&db, QStringLiteral("Products"));
    products.setIndexName(QStringLiteral("PCode"));
    products.open();
    qint64 next = products.recordCount() + 1;
    ProductImportResult result;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        auto cell = [&](int column) { return row.value(column); };
        qvn::db::InTransaction(products, [&] {
            QString code = cell(0).left(20);
            if (code.trimmed().isEmpty())
                code = QString::number(next++);
            QString was;
            if (onFile(products, code.trimmed())) {
                was = products.fieldByName(QStringLiteral("ProdCode")).asString().trimmed().toUpper();
                do
                    code = QStringLiteral("DUP") + QString::number(next++);
                while (onFile(products, code));
                result.renamed << was + QStringLiteral(" -> ") + code;
            }
            products.append();
            auto put = [&](const char *field, const QString &value) {
                products.fieldByName(QString::fromLatin1(field)).setAsString(value);
            };
            put("ProdCode", code.trimmed());
            if (!was.isEmpty())
                put("ProdNotes", QStringLiteral("Duplicate code was: ") + was);
            put("ProdDesc", cell(1).trimmed());
            put("PPODesc", forcePoDescription ? cell(1).trimmed() : cell(2).trimmed());
            put("ProdTaxed", taxFlag(cell(3)));
            put("PPOTaxed", taxFlag(cell(4)));
            put("PNoStock", yesFlag(cell(5)));
            put("PNoDeplet", yesFlag(cell(6)));
            put("ProdSell", numberOr(cell(7), "0.00"));
            put("PListPr", numberOr(cell(8), "0.00"));
            put("PCost", numberOr(cell(9), "0.00"));
            put("ProdOnHand", numberOr(cell(10), "0"));
            put("PLoc", cell(11).trimmed().isEmpty() ? QStringLiteral("*none*") : cell(11).trimmed());
            put("PKeyCd", cell(12).trimmed().isEmpty() ? QStringLiteral("*None*") : cell(12));
            put("PMaxQuan", numberOr(cell(13), "0"));
            put("PMinQuan", numberOr(cell(14), "0"));
            put("PTarQuan", numberOr(cell(15), "0"));
            put("PPriceTyp", QStringLiteral("F"));
            put("PUMethod", QStringLiteral("A"));
            put("PrPct", QStringLiteral("0.00"));
            put("PBatchNo", QStringLiteral("0"));
            put("Pwgt", QStringLiteral("0"));
            put("PPrefVend", QStringLiteral("*none*"));
            put("ProdAdded", today);
            products.post();
        });
        ++result.imported;
        if (progress)
            progress(r + 1);
    }
    return result;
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
            if (i > 0 && !ticked.value(i))
                continue;
            QString value = products.fieldByName(fields.at(i).fields.first()).asString();
            if (fields.at(i).flag && layout != ExportLayout::Csv)
                value = yesFlag(value.trimmed());
            values << ExportValue(value);
        }
        const QString line = BuildExportLine(values, layout, delimiter);
        if (KeepExportLine(line, layout)) {
            result.lines << line;
            ++result.count;
        }
    }
    return result;
}

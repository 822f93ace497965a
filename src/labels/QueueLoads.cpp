/*
 * Fills the label queue from the tables and builds the aging open-item lines that one of the loads
 * filters. The two record loads share walk, which opens a table with only the fields a row needs
 * and keeps each row its per-row function returns. BuildAgingOpenItems produces sorted text lines
 * with the category at a fixed column. AgingCategoryRows reads that column back, finds each
 * customer once, and emits rows in line order.
 */
#include "labels/QueueLoads.h"

#include "masterdata/Party.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Collation.h"
#include "platform/db/Table.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/OpenItems.h"

#include <algorithm>
#include <map>
#include <optional>

using qvn::db::Row;
using qvn::db::Table;
using qvn::db::TableDef;

namespace {

// Key order as the tables compare keys (without regard to case).
struct KeyLess {
    // Used as the map order so that numbers differing only in the way keys compare collapse into
    // one entry.
    bool operator()(const QString &a, const QString &b) const { return qvn::db::compareKeyText(a, b) < 0; }
};

// About how many rows of a walk cost what one look-up by key costs (its round trip).
constexpr qint64 kRowsPerLookup = 32;

QString get(Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

const PartyDef &partyOf(LabelSource source)
{
    return source == LabelSource::Vendors ? VendorParty() : CustomerParty();
}

QString tableOf(LabelSource source)
{
    return source == LabelSource::Products ? QStringLiteral("Products") : partyOf(source).tableName;
}

// What a queue row is made of: only these fields travel from the table.
QStringList fieldsOf(LabelSource source)
{
    if (source == LabelSource::Products)
        return {QStringLiteral("ProdCode"), QStringLiteral("ProdDesc"), QStringLiteral("ProdSell"),
                QStringLiteral("PKeyCd")};
    return PartyLabelFields();
}

// Rows come out in the order of the index the table opens on; a row is added only when take
// returns a value.
template <class Take>
QList<LabelRow> walk(qvn::db::Database &db, LabelSource source, Take take)
{
    Table t(&db, tableOf(source));
    t.setFieldsWanted(fieldsOf(source));
    t.open();
    QList<LabelRow> rows;
    for (t.first(); !t.eof(); t.next())
        if (std::optional<LabelRow> row = take(t))
            rows << *row;
    return rows;
}

} // namespace

QList<LabelRow> AllRecordRows(qvn::db::Database &db, LabelSource source)
{
    return walk(db, source, [source](Table &t) -> std::optional<LabelRow> {
        if (source == LabelSource::Products) {
            if (get(t, "ProdDesc").isEmpty())
                return std::nullopt;
            // The description is cut to 32 characters before trimming, so a 32-character result
            // can end in blanks cut from the middle.
            return LabelRow{get(t, "ProdCode").trimmed(), get(t, "ProdDesc").left(32).trimmed(),
                            get(t, "ProdSell").trimmed(), get(t, "PKeyCd").trimmed(), QStringLiteral("P")};
        }
        if (get(t, "CustName").isEmpty())
            return std::nullopt;
        return PartyLabelRow(t, partyOf(source));
    });
}

QList<LabelRow> FilteredRecordRows(qvn::db::Database &db, LabelSource source, const QString &filter)
{
    // The filter is upper-cased once and each field is upper-cased before contains, so the match
    // ignores case; an empty filter matches every record.
    const QString wanted = filter.toUpper();
    return walk(db, source, [source, &wanted](Table &t) -> std::optional<LabelRow> {
        if (source == LabelSource::Products) {
            if (!get(t, "ProdDesc").toUpper().contains(wanted) && !get(t, "PKeyCd").toUpper().contains(wanted))
                return std::nullopt;
            return LabelRow{get(t, "ProdCode").trimmed(), get(t, "ProdDesc").left(32), get(t, "ProdSell"),
                            get(t, "PKeyCd"), QStringLiteral("P")};
        }
        if (!get(t, "CType").toUpper().contains(wanted) && !get(t, "MLSC").toUpper().contains(wanted))
            return std::nullopt;
        return PartyLabelRow(t, partyOf(source));
    });
}

AgingOpenItems BuildAgingOpenItems(qvn::db::Database &db, const QString &days1, const QString &days2,
                                   const QString &days3, const QDate &today)
{
    AgingOpenItems out;
    // Only a blank limit stops here, before any table is opened; the message numbers the limits
    // from 1.
    const QString limits[] = {days1, days2, days3};
    for (int i = 0; i < 3; ++i)
        if (limits[i].trimmed().isEmpty()) {
            out.blankLimit = QStringLiteral("Category %1 has a bad value in your aging days (Company Setup). Unable "
                                            "to process.")
                                 .arg(i + 1);
            return out;
        }
    AgingLimits l{qvn::toInteger(days1.trimmed()), qvn::toInteger(days2.trimmed()), qvn::toInteger(days3.trimmed())};
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);

    Table invs(&db, QStringLiteral("Invs"));
    invs.setFieldsWanted({QStringLiteral("IvNum"), QStringLiteral("IvTran"), QStringLiteral("IvCustNo"),
                          QStringLiteral("IvDate"), QStringLiteral("IvBalDue"), QStringLiteral("IvPdDate"),
                          QStringLiteral("IvPostFlg")});
    invs.open();
    auto add = [&] {
        // Days from the invoice date to today; a date after today gives a negative age and falls
        // in category 1.
        const int age = int(qvn::toDate(get(invs, "IvDate"), qvn::ShortDatePattern::MonthFirst).daysTo(today));
        // With limits 30, 60 and 90: age 30 is category 1, 45 is 2, 75 is 3 and 95 is 4.
        QString category = QStringLiteral("1");
        if (age > l.days1 && age <= l.days2)
            category = QStringLiteral("2");
        if (age > l.days2 && age <= l.days3)
            category = QStringLiteral("3");
        if (age > l.days3)
            category = QStringLiteral("4");
        // The customer number fills columns 0–7 and the category sits at index 9, which is where
        // inCategory in AgingCategoryRows reads it; the balance is right-aligned and cut to 12.
        out.lines << get(invs, "IvCustNo").leftJustified(8, QLatin1Char(' ')) + QLatin1Char(' ') + category +
                         QLatin1Char(' ') + get(invs, "IvBalDue").trimmed().rightJustified(12, QLatin1Char(' '), true);
    };
    // add runs for each item that WalkOpenItems passes on, reading the current Invs row.
    WalkOpenItems(invs, add);
    invs.close();

    out.none = out.lines.isEmpty();
    // The customer number leads each line, so the sort groups a customer's items together; the
    // stable sort keeps walk order for lines that compare equal.
    std::stable_sort(out.lines.begin(), out.lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QList<LabelRow> AgingCategoryRows(qvn::db::Database &db, const QStringList &openItems, const QString &category)
{
    Table customers(&db, QStringLiteral("Customer"));
    customers.setIndexName(QStringLiteral("custno"));
    customers.setFieldsWanted(PartyLabelFields());
    customers.open();
    const TableDef &def = customers.definition();
    const int index = customers.indexNumber();
    // Normalising the number to the index's key form lets the map's keys match what recordKey
    // yields for a row on the walk.
    auto keyOf = [&](const QString &number) { return qvn::db::normalisedSearchKey(def, index, {number}).value(0); };
    auto inCategory = [&](const QString &line) { return line.mid(9, 1).trimmed() == category; };

    // Each customer is found by number as the index compares keys: the first record on the key
    // in the index's order.
    std::map<QString, std::optional<LabelRow>, KeyLess> found;
    for (const QString &line : openItems)
        if (inCategory(line))
            found.emplace(keyOf(line.left(8).trimmed()), std::nullopt);
    if (found.empty())
        return {};
    // One look-up costs a round trip to the server, a row of a walk a small part of one: when the
    // category names a good part of the customers, one walk down the index finds them all.
    if (qint64(found.size()) * kRowsPerLookup >= customers.recordCount()) {
        for (customers.first(); !customers.eof(); customers.next()) {
            const std::optional<Row> row = customers.currentRecord();
            const auto it = found.find(qvn::db::recordKey(def, index, *row).value(0));
            // Only an entry still empty is filled, so the first record on a key in index order
            // wins.
            if (it != found.end() && !it->second)
                it->second = PartyLabelRow(customers, CustomerParty());
        }
    } else {
        for (auto &[key, row] : found) {
            customers.setKey();
            customers.fieldByName(QStringLiteral("CustNo")).setAsString(key);
            if (customers.gotoKey())
                row = PartyLabelRow(customers, CustomerParty());
        }
    }

    QList<LabelRow> rows;
    QString last;
    for (const QString &line : openItems) {
        const QString number = line.left(8).trimmed();
        if (!inCategory(line) || qvn::db::compareKeyText(number, last) == 0)
            continue;
        // at cannot miss here, because every in-category line's key was put in the map above.
        const std::optional<LabelRow> &row = found.at(keyOf(number));
        if (!row)
            continue;
        rows << *row;
        // A later line is skipped when its number compares equal to this caption, so adjacent
        // lines of one customer yield one row.
        last = row->caption.trimmed().left(9);
    }
    return rows;
}

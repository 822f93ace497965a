/*
 * Holds the customer and vendor transfer settings and carries out both imports and exports.
 * ImportParties works out once where each grid cell goes. For each row it settles the number
 * (typed, or drawn from the counter) and the name against KeysOnFile sets, and records every
 * alteration. It gathers records and counter entries, which RunInStretches writes inside each
 * stretch's transaction. ExportParties walks the table in the chosen index's order and builds each
 * line from the ticked fields, with customer balances summed once from Invs beforehand when their
 * box is ticked.
 */
#include "transfer/PartyTransfer.h"

#include "masterdata/PartyEntry.h"
#include "masterdata/PartyPostings.h"
#include "platform/core/Decimal.h"
#include "platform/db/Collation.h"
#include "platform/db/Counter.h"
#include "platform/db/Database.h"
#include "platform/db/RecordBatch.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "transfer/ImportStretch.h"

#include <QHash>

using qvn::db::Table;

namespace {

// The grid's titles for positions 1 to 15, in order; ImportParties names its report entries by
// def.titles.at(position), so the E-Mail title must stay at 15.
const QStringList kTitleTail = {
    QStringLiteral("Number"),          QStringLiteral("Address Filed 1"), QStringLiteral("Address Field 2"),
    QStringLiteral("Address Field 3"), QStringLiteral("Address Field 4"), QStringLiteral("Ship Address 1"),
    QStringLiteral("Ship Address 2"),  QStringLiteral("Ship Address 3"),  QStringLiteral("Ship Address 4"),
    QStringLiteral("Phone 1"),         QStringLiteral("Phone 2"),         QStringLiteral("Type"),
    QStringLiteral("Short Name"),      QStringLiteral("Mail/Sort Code"),  QStringLiteral("E-Mail")};

// Column widths for grid positions 0 to 15; each definition appends the widths of its own trailing
// columns.
const QList<int> kWidths = {143, 60, 120, 130, 124, 127, 125, 129, 117, 123, 110, 91, 98, 84, 64, 195};

ExportField field(const char *box, const char *caption, QStringList fields, bool ticked)
{
    ExportField f;
    f.objectName = QString::fromLatin1(box);
    f.caption = QString::fromLatin1(caption);
    f.fields = std::move(fields);
    f.tickedAtStart = ticked;
    return f;
}

// The order of this list is the order of options.ticked and of an exported line's values. Entry 0,
// the name, is written whether ticked or not. Captions that include the noun are set after the
// call, because field() takes Latin-1 C strings.
QList<ExportField> partyFields(const char *noun, const QString &emailField)
{
    const QString n = QString::fromLatin1(noun);
    QList<ExportField> list;
    list << field("", "", {QStringLiteral("CustName")}, true);
    list.back().caption = n + QStringLiteral(" Name (always)");
    list << field("CExport", "", {QStringLiteral("CustNo")}, true);
    list.back().caption = n + QStringLiteral(" Number");
    list << field("CheckBox1", "Billing Address (4 lines)",
                  {QStringLiteral("CustAdd1"), QStringLiteral("CustAdd2"), QStringLiteral("CustAdd3"),
                   QStringLiteral("CustAdd4")},
                  true);
    list << field("CheckBox2", "Shipping Address (4 lines)",
                  {QStringLiteral("CustShp1"), QStringLiteral("CustShp2"), QStringLiteral("CustShp3"),
                   QStringLiteral("CustShp4")},
                  false);
    list << field("CheckBox7", "Phone Number 1", {QStringLiteral("CustPh1")}, false);
    list << field("CheckBox10", "Shipping Phone Number 2", {QStringLiteral("CustPh2")}, false);
    list << field("CheckBox3", "", {QStringLiteral("CType")}, false);
    list.back().caption = n + QStringLiteral(" Type");
    list << field("CheckBox5", "Short Name", {QStringLiteral("CShortName")}, false);
    list << field("CheckBox6", "Mail List Sort Code", {QStringLiteral("MLSC")}, false);
    list << field("CheckBox4", "E-Mail Address", {emailField}, true);
    return list;
}

QString cell(const QStringList &row, int column)
{
    // value() yields an empty string past the row's end, so a short line reads as blank cells.
    return row.value(column);
}

} // namespace

const PartyTransferDef &CustomerTransfer()
{
    // A function-local static, built on the first call only.
    static const PartyTransferDef def = [] {
        PartyTransferDef d;
        d.party = &CustomerParty();
        d.counterTable = QStringLiteral("ccounter");
        d.importObjectName = QStringLiteral("CustImp");
        d.importCaption = QStringLiteral("Customer Import");
        d.confirmCaption = QStringLiteral("Import Customers");
        d.nameLabel = QStringLiteral("Customer Name:");
        d.titles = QStringList{QStringLiteral("Customer Name")} + kTitleTail +
                   QStringList{QStringLiteral("Balance"), QStringLiteral("Notes")};
        d.widths = kWidths + QList<int>{64, 64};
        d.importCompleteLabel = QStringLiteral("Import Complete.");
        d.importHelp = QStringLiteral("Customer Import");
        d.exportObjectName = QStringLiteral("CustExp");
        d.exportCaption = QStringLiteral("Customer Export to File");
        d.exportHelp = QStringLiteral("Customer Export");
        d.fileName = QStringLiteral("CustList");
        d.csvFilter = QStringLiteral("CSV List (*.CSV)");
        d.textFilter = QStringLiteral("Record List (*.TXT)");
        d.exportFields = partyFields("Customer", QStringLiteral("CEmailAdd"));
        // The balance entry has no fields; ExportParties fills it from Invs.
        ExportField balance = field("CBCustBal", "Customer Account Balance", {}, false);
        balance.balance = true;
        d.exportFields << balance;
        d.exportFields << field("CheckBox9", "Customer Notes/Comments", {QStringLiteral("CNotes")}, false);
        d.recordsExported = QStringLiteral(" customer records exported.");
        d.allExported = QStringLiteral("All customers have been exported to text file.");
        d.toExport = QStringLiteral(" customers to export...");
        return d;
    }();
    return def;
}

const PartyTransferDef &VendorTransfer()
{
    static const PartyTransferDef def = [] {
        PartyTransferDef d;
        d.party = &VendorParty();
        d.counterTable = QStringLiteral("VenCount");
        d.importObjectName = QStringLiteral("VenImp");
        d.importCaption = QStringLiteral("Vendor Import");
        d.confirmCaption = QStringLiteral("Import Vendors");
        d.nameLabel = QStringLiteral("Vendor Name:");
        d.titles = QStringList{QStringLiteral("Vendor Name")} + kTitleTail +
                   QStringList{QStringLiteral("Notes/Comments")};
        d.widths = kWidths + QList<int>{323};
        d.importCompleteLabel = QStringLiteral("Import complete.");
        d.importHelp = QStringLiteral("Customer Import");
        d.exportObjectName = QStringLiteral("VenExp");
        d.exportCaption = QStringLiteral("Vendor Export to File");
        d.exportHelp = QStringLiteral("Vendor Export");
        d.fileName = QStringLiteral("VendList");
        d.csvFilter = QStringLiteral("CSV File (*.CSV)");
        d.textFilter = QStringLiteral("Record List (*.TXT)");
        d.exportFields = partyFields("Vendor", QStringLiteral("VEmailAdd"));
        d.exportFields << field("CheckBox9", "Vendor Notes/Comments", {QStringLiteral("CNotes")}, false);
        d.recordsExported = QStringLiteral(" vendor records exported.");
        d.allExported = QStringLiteral("All vendors have been exported to text file.");
        d.toExport = QStringLiteral(" vendors to export...");
        return d;
    }();
    return def;
}

bool ImportableEmail(const QString &email)
{
    const QString e = email.trimmed();
    if (e.isEmpty())
        return true;
    return e.contains(QLatin1Char('@')) && e.contains(QLatin1Char('.')) && !e.contains(QLatin1Char(','));
}

namespace {

// A cell of the import grid and the field it goes into.
struct CellField {
    int column; // the grid position read
    // This differs from column only for the shipping cells under forceShip, whose cut notes keep
    // the shipping titles.
    int title;  // the position whose title names the value in the report
    int field;  // the field's position in the record
    int width;
};

// Why a row was left out for its typed number.
QString leftOutWhy(const QString &typed, const PartyRefusal &refusal)
{
    // The wording depends on the typed number alone: blank means the drawn number was refused, so
    // the refusal speaks for itself. One character too many for a "B" means no room; anything else
    // means both numbers are taken.
    if (typed.isEmpty())
        return QStringLiteral("not imported: ") + refusal.message().text;
    if (typed.size() + 1 > kPartyNumberWidth)
        return QStringLiteral("not imported: the number %1 is on file and has no room for \"B\"").arg(typed);
    return QStringLiteral("not imported: the numbers %1 and %1B are both on file").arg(typed);
}

} // namespace

ImportReport ImportParties(qvn::db::Database &db, const QList<QStringList> &rows, const PartyImportOptions &options,
                           const PartyTransferDef &def, const std::function<void(int)> &progress)
{
    ImportReport report;
    // Runs without a stop and hands back a fresh report.
    ImportParties(db, rows, options, def, ImportRun{progress, {}}, report);
    return report;
}

void ImportParties(qvn::db::Database &db, const QList<QStringList> &rows, const PartyImportOptions &options,
                   const PartyTransferDef &def, const ImportRun &run, ImportReport &report)
{
    const PartyDef &party = *def.party;
    Table parties(&db, party.tableName);
    parties.open();
    Table counter(&db, def.counterTable);
    counter.setIndexNumber(0);
    counter.open();
    KeysOnFile numbers(db, party.tableName, party.numberIndex);
    KeysOnFile names(db, party.tableName, party.nameIndex);
    // Drawn values are cut to this width before use.
    const int counterWidth = counter.field(0).width();

    // The counter's last number in the stretch under way, read at its first draw; a number is appended only for
    // a row that is stored, as a draw rolled back with its row would leave it. The stretch's records and numbers
    // are written at its end, in few requests.
    std::optional<QString> lastDrawn;
    QList<QStringList> newParties;
    QList<QStringList> newNumbers;
    // The last counter record is read at most once per stretch. lastDrawn advances only when a row
    // is accepted, so a left-out row does not use up a number. When nextCounterValue gives
    // nothing, drawCounter is called so the refusal surfaces as a draw's error would.
    auto nextDrawn = [&]() -> QString {
        if (!lastDrawn) {
            counter.last();
            // eof and bof together mean the counter table has no record, which starts drawing from
            // an empty value.
            lastDrawn = counter.eof() && counter.bof() ? QString() : counter.field(0).asString();
        }
        const std::optional<QString> next = qvn::db::nextCounterValue(*lastDrawn);
        if (!next)
            counter.drawCounter(); // an empty counter, or one without a number: refused as a draw refuses it
        return qvn::db::cutToWidth(next.value_or(QString()), counterWidth);
    };

    // Where each value goes, worked out once: the values every imported party gets, and the cells by position.
    auto position = [&](const QString &field) { return parties.fieldByName(field).position(); };
    // Template copied for each row: balance fields "0.00", flag fields "N", the default terms,
    // every other field empty.
    QStringList blankRecord(parties.fieldCount());
    for (const char *balance : {"CustBal", "CAgeCur", "CAge3060", "CAge6090", "CAgeOver90", "CCreditL"})
        blankRecord[position(QString::fromLatin1(balance))] = QStringLiteral("0.00");
    for (const char *no : {"CTaxed", "CCredHold", "CE1", "CE2"})
        blankRecord[position(QString::fromLatin1(no))] = QStringLiteral("N");
    blankRecord[position(QStringLiteral("CPayTerms"))] = options.defaultTerms;
    const int numberField = position(QStringLiteral("CustNo"));
    const int nameField = position(QStringLiteral("CustName"));
    auto cellField = [&](const QString &field, int column, int title) {
        const qvn::db::Field f = parties.fieldByName(field);
        return CellField{column, title, f.position(), f.width()};
    };
    // With forceShip, the shipping fields read the billing columns 2 to 5 instead of 6 to 9.
    const int ship = options.forceShip ? 2 : 6;
    QList<CellField> leadingCells{cellField(QStringLiteral("CType"), 12, 12)};
    for (int i = 0; i < 4; ++i) {
        leadingCells << cellField(QStringLiteral("CustAdd%1").arg(i + 1), 2 + i, 2 + i);
        leadingCells << cellField(QStringLiteral("CustShp%1").arg(i + 1), ship + i, 6 + i);
    }
    leadingCells << cellField(QStringLiteral("CustPh1"), 10, 10) << cellField(QStringLiteral("CustPh2"), 11, 11);
    const CellField shortNameCell = cellField(QStringLiteral("CShortName"), 13, 13);
    const CellField mailSortCell = cellField(QStringLiteral("MLSC"), 14, 14);
    const CellField emailCell = cellField(party.emailField, 15, 15);

    // Counter entries go before party records. This runs both when a batch fills and as
    // endStretch, so every gathered record is written inside its stretch's transaction.
    auto writeGathered = [&] {
        qvn::db::AppendRecords(counter, newNumbers);
        qvn::db::AppendRecords(parties, newParties);
        newNumbers.clear();
        newParties.clear();
    };
    auto storeRow = [&](int r, ImportReport &stretch) {
        const QStringList &row = rows.at(r);
        const QString typedCell = cell(row, 1).trimmed();
        // typedCell is the whole trimmed cell, while typed cuts the raw cell to the number's width
        // first; a cut is noted only when they differ.
        const QString typed = cell(row, 1).left(kPartyNumberWidth).trimmed();
        const QString name = cell(row, 0).trimmed().left(40);
        // A nameless row is passed over without a report entry or a count.
        if (name.isEmpty())
            return;
        QList<ImportChange> changes;
        NoteIfCut(changes, def.titles.at(0), cell(row, 0).trimmed(), 40);
        if (typed != typedCell)
            NoteIfCut(changes, def.titles.at(1), typedCell, kPartyNumberWidth);
        const bool drawn = typed.isEmpty();
        const QString drawnValue = drawn ? nextDrawn() : QString();
        // For a drawn number the expected result is base followed by userId; for a typed one it is
        // base itself.
        const QString base = drawn ? drawnValue.trimmed() : typed;
        QString number;
        try {
            // The lambda tests candidates against numbers on file, including those stored earlier
            // in this run.
            number = NumberForNewParty(base, drawn ? options.userId : QString(),
                                       [&](const QString &n) { return numbers.contains(n); }, party);
        } catch (const PartyRefusal &refusal) {
            // A drawn number's row is labelled with an empty number, for example "Acme ()".
            stretch.addRow(r + 1, QStringLiteral("%1 (%2)").arg(name, typed),
                           {RowChange(ImportChangeKind::LeftOut, leftOutWhy(typed, refusal))});
            return;
        }
        // The counter entry is gathered only once the number has been accepted.
        if (drawn) {
            QStringList numberRecord(counter.fieldCount());
            numberRecord[0] = drawnValue;
            newNumbers << numberRecord;
            lastDrawn = drawnValue;
        }
        // Example: typed 100 already on file comes back as 100B, noted as "the number 100 is on
        // file: stored as 100B".
        if (number != base + (drawn ? options.userId : QString()))
            changes << RowChange(ImportChangeKind::NumberLetter,
                                 QStringLiteral("the number %1 is on file: stored as %2").arg(base, number));
        QString stored = name;
        if (names.contains(name)) {
            // Example: "Acme" with number 100B becomes "Acme 100B". A name already 40 characters
            // long is unchanged by left(40), hence the second message.
            stored = (name + QLatin1Char(' ') + number).left(40);
            changes << RowChange(ImportChangeKind::NameExtended,
                                 stored == name ? QStringLiteral("the name is on file, and the number after it does "
                                                                 "not fit in 40 characters: stored as it is on file")
                                                : QStringLiteral("the name is on file: stored as \"%1\"").arg(stored));
        }
        // The raw cell is tested and stored untrimmed when it passes.
        QString email = cell(row, 15);
        if (!ImportableEmail(email)) {
            changes << RowChange(ImportChangeKind::EmailCleared,
                                 QStringLiteral("%1 \"%2\" is no address the editor takes: left empty")
                                     .arg(def.titles.at(15), email));
            email.clear();
        }
        QStringList values = blankRecord;
        // A cell goes into its field cut to the field's width, as the table cuts it; the cut is noted under the
        // title of the position the field is imported from.
        auto putCell = [&](const CellField &c, const QString &value) {
            NoteIfCut(changes, def.titles.at(c.title), value, c.width);
            values[c.field] = value;
        };
        // Number and name bypass putCell; their cuts were noted above, or are settled by the
        // number rules.
        values[numberField] = number;
        values[nameField] = stored;
        for (const CellField &c : leadingCells)
            putCell(c, cell(row, c.column));
        const QString shortName = cell(row, 13);
        // A blank short name is made from the raw name cell.
        putCell(shortNameCell, shortName.trimmed().isEmpty() ? ShortNameFromName(cell(row, 0)) : shortName);
        putCell(mailSortCell, cell(row, 14));
        putCell(emailCell, email);
        newParties << values;
        // Sends a long stretch's records in pieces, all still inside its transaction.
        if (newParties.size() >= kWriteBatch)
            writeGathered();
        // The sets learn the new number and name before the next row, so a later duplicate in the
        // same file is caught.
        numbers.add(number);
        names.add(stored);
        ++stretch.added;
        stretch.addRow(r + 1, QStringLiteral("%1 (%2)").arg(stored, number), changes);
    };
    RunInStretches(
        {&parties, &counter}, int(rows.size()), run, report,
        [&] {
            // Every stretch re-reads the counter at its first draw and starts with nothing
            // gathered.
            lastDrawn.reset();
            newParties.clear();
            newNumbers.clear();
        },
        storeRow, writeGathered);
}

namespace {

// The balance of every customer number (trimmed, upper-cased): what `Invs` says is due, quotes left out.
QHash<QString, qvn::Decimal> balances(qvn::db::Database &db)
{
    QHash<QString, qvn::Decimal> sums;
    Table invs(&db, QStringLiteral("Invs"));
    invs.open();
    const qvn::db::Field number = invs.fieldByName(QStringLiteral("IvCustNo"));
    const qvn::db::Field due = invs.fieldByName(QStringLiteral("IvBalDue"));
    const qvn::db::Field tran = invs.fieldByName(QStringLiteral("IvTran"));
    for (invs.first(); !invs.eof(); invs.next()) {
        // Quotes are left out of the balance.
        if (tran.asString() == QLatin1String("Q"))
            continue;
        const QString text = due.asString().trimmed();
        const std::optional<qvn::Decimal> amount = qvn::Decimal::fromText(text);
        // An amount that is not a number throws, naming Invs, which ends the export before any
        // line is built.
        if (!amount)
            throw qvn::db::DbError(qvn::db::DbError::Kind::BadValue,
                                   QStringLiteral("'%1' is not a valid floating point value").arg(text),
                                   QStringLiteral("Invs"));
        // Keys are trimmed and upper-cased; ExportParties looks customers up the same way. The
        // first invoice of a number adds to a default-constructed Decimal.
        sums[number.asString().trimmed().toUpper()] = sums.value(number.asString().trimmed().toUpper()) + *amount;
    }
    return sums;
}

} // namespace

ExportResult ExportParties(qvn::db::Database &db, const PartyExportOptions &options, const PartyTransferDef &def,
                           const std::function<void(int)> &progress)
{
    const PartyDef &party = *def.party;
    bool withBalances = false;
    // Only a ticked balance entry reads Invs; vendors have no such entry, so their export never
    // does.
    for (int i = 0; i < def.exportFields.size(); ++i)
        if (def.exportFields.at(i).balance && options.ticked.value(i))
            withBalances = true;
    const QHash<QString, qvn::Decimal> due = withBalances ? balances(db) : QHash<QString, qvn::Decimal>{};

    Table parties(&db, party.tableName);
    parties.setIndexName(options.index.isEmpty() ? party.numberIndex : options.index);
    parties.open();
    ExportResult result;
    qvn::Decimal total;
    int read = 0;
    for (parties.first(); !parties.eof(); parties.next()) {
        QStringList values;
        for (int i = 0; i < def.exportFields.size(); ++i) {
            const ExportField &f = def.exportFields.at(i);
            // Entry 0 is written whatever its tick.
            if (i > 0 && !options.ticked.value(i))
                continue;
            if (f.balance) {
                const qvn::Decimal balance = due.value(
                    parties.fieldByName(QStringLiteral("CustNo")).asString().trimmed().toUpper());
                total = total + balance;
                values << ExportValue(balance.toFixed(2));
                continue;
            }
            for (const QString &name : f.fields)
                values << ExportValue(parties.fieldByName(name).asString());
        }
        const QString line = BuildExportLine(values, options.layout, options.delimiter);
        // count includes only the lines KeepExportLine keeps.
        if (KeepExportLine(line, options.layout)) {
            result.lines << line;
            ++result.count;
        }
        // Counts every record read, kept or not, and reports on every tenth.
        if (++read % 10 == 0 && progress)
            progress(read);
    }
    // The trailer is the total, only when balances were exported, then the count line.
    if (withBalances)
        result.lines << ExportTotalLine(total.toFixed(2));
    result.lines << ExportCountLine(result.count, def.recordsExported);
    return result;
}

#pragma once
// Importing customers or vendors from a text file and exporting them to one. One routine serves both tables; what
// tells them apart (titles, columns, indexes, e-mail field, counter, texts, balances for customers only) is a
// PartyTransferDef.
//
// Import: each row is one line's cells by the import grid's position. A row without a name is passed over. A blank
// number is drawn from the party's counter table in the same transaction as the record it goes to, followed by the
// user id letter, so that a failure leaves neither a record without its number drawn nor a drawn number without
// its record. A typed number is stored as typed; when it is on file it gets "B"; when that is on file too, or a "B"
// does not fit, the row is left out (never stored under a number another party has). A name on file gets a blank
// and the number after it. An e-mail address that the editor would refuse is stored empty. The rows are stored in
// stretches (ImportStretch.h): a database error rolls back the stretch it happened in and stops the run there; the
// stretches before it stay.

#include "masterdata/Party.h"
#include "transfer/ExportLayout.h"
#include "transfer/ImportReport.h"
#include "transfer/ImportStretch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvn::db {
class Database;
}

struct PartyTransferDef {
    const PartyDef *party = nullptr;
    QString counterTable; // "ccounter"

    // The import dialog and its confirmation.
    QString importObjectName;    // "CustImp"
    QString importCaption;       // "Customer Import"
    QString confirmCaption;      // "Import Customers"
    QString nameLabel;           // "Customer Name:"
    QStringList titles;          // the grid's titles by position
    QList<int> widths;           // the grid's column widths
    int importedColumns = 16;    // positions 0 to 15 are imported
    QString importCompleteLabel; // "Import Complete."
    QString importHelp;          // "Customer Import"

    // The export dialog.
    QString exportObjectName; // "CustExp"
    QString exportCaption;    // "Customer Export to File"
    QString exportHelp;       // "Customer Export"
    QString fileName;         // "CustList"
    QString csvFilter;        // "CSV List (*.CSV)"
    QString textFilter;       // "Record List (*.TXT)"
    QList<ExportField> exportFields;
    QString recordsExported; // " customer records exported."
    QString allExported;     // "All customers have been exported to text file."
    QString toExport;        // " customers to export..."
};

const PartyTransferDef &CustomerTransfer();
const PartyTransferDef &VendorTransfer();

struct PartyImportOptions {
    bool forceShip = false; // the billing address into the shipping address
    QString userId;
    QString defaultTerms;
};

// progress(row) after each row, rows counted from 1. The report names every record stored otherwise than its
// row had it, and every row left out for its number.
ImportReport ImportParties(qvn::db::Database &db, const QList<QStringList> &rows, const PartyImportOptions &options,
                           const PartyTransferDef &def, const std::function<void(int)> &progress = {});
// The same with a stop (the window's Cancel); report tells what is stored, also when a failure is passed on.
void ImportParties(qvn::db::Database &db, const QList<QStringList> &rows, const PartyImportOptions &options,
                   const PartyTransferDef &def, const ImportRun &run, ImportReport &report);

// Whether an e-mail address passes the editor's checks (blank passes).
bool ImportableEmail(const QString &email);

struct PartyExportOptions {
    QList<bool> ticked; // per exportFields entry (the first, always written, is ignored)
    ExportLayout layout = ExportLayout::Csv;
    QChar delimiter = QLatin1Char(';');
    QString index; // the order of the lines: an index of the table ("" the number index)
};

struct ExportResult {
    QStringList lines; // with the trailer lines
    int count = 0;     // the lines of records
};

// Every party in the index's order. A customer's balance sums `IvBalDue` over the rows of `Invs` with its number,
// quotes left out (a balance that is not a number stops the export with an error). progress(done) every 10 records.
ExportResult ExportParties(qvn::db::Database &db, const PartyExportOptions &options, const PartyTransferDef &def,
                           const std::function<void(int)> &progress = {});

#pragma once
// Importing products from a text file and exporting them to one.
//
// Import: each row is one line's 16 cells by the import grid's position. A blank code gets the next number (the
// count of products on file plus one at the start, one more for each number used). A code on file is renamed
// "DUP" and the next number, passing over "DUP" codes on file too, and the product notes the code it had. The rows
// are stored in stretches (ImportStretch.h): a database error rolls back the stretch it happened in and stops the
// run there; the stretches before it stay.

#include "transfer/ExportLayout.h"
#include "transfer/ImportReport.h"
#include "transfer/ImportStretch.h"
#include "transfer/PartyTransfer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvn::db {
class Database;
}

// The import grid's headings, by position.
const QStringList &ProductImportHeadings();

// The export's check boxes: the code, always written, then the fields in the import grid's order.
const QList<ExportField> &ProductExportFields();

// forcePoDescription: the invoice description goes into the PO description. today: `ProdAdded`. The report names
// every product stored otherwise than its row had it (a code renamed or cut, a value cut, a number that was none).
ImportReport ImportProducts(qvn::db::Database &db, const QList<QStringList> &rows, bool forcePoDescription,
                            const QString &today, const std::function<void(int)> &progress = {});
// The same with a stop (the window's Cancel); report tells what is stored, also when a failure is passed on.
void ImportProducts(qvn::db::Database &db, const QList<QStringList> &rows, bool forcePoDescription,
                    const QString &today, const ImportRun &run, ImportReport &report);

// Every product in code order; the flags as stored in CSV, as "Y" or "N" in the other layouts.
ExportResult ExportProducts(qvn::db::Database &db, const QList<bool> &ticked, ExportLayout layout, QChar delimiter);

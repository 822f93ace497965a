#pragma once
// What the posting tests of invoices, purchase orders and receipts stand on: a fresh company database on an engine
// whose writes fail when asked (FailingInsertEngine), with the tables of one kind of document. The members go away
// in the order a closing must take: tables, database, engine, folder.

#include "support/DataFolder.h"
#include "support/ForwardingEngine.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QString>

namespace qvn::test {

struct PostingStore {
    // The document's header, line and counter tables (opened unless openTables is false) and Products (not opened).
    PostingStore(const char *header, const char *lines, const char *counter, bool openTables = true);

    // A product's stock on hand as stored.
    QString onHand(const QString &code);

    DataFolder data;
    FailingInsertEngine engine;
    db::Database db;
    db::Table header, lines, counter, products;
};

} // namespace qvn::test

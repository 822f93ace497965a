/*
 * Reads a document's header row and its party row from the database into structs of strings, and
 * rereads a browsing view. DocumentHeaderOf copies fields of the table's current row without
 * moving it. FindDocumentParty opens its own table handle on the given index and seeks the trimmed
 * number as an exact key; it fills the party's fields only when the key is found. ShowWrittenMarks
 * refreshes a view only while it is open and browsing.
 */
#include "documents/DocumentRecords.h"

#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace {

QString get(qvn::db::Table &t, const char *field)
{
    // Every field is looked up by its name and taken as a string, as stored.
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

} // namespace

DocumentHeader DocumentHeaderOf(qvn::db::Table &t)
{
    DocumentHeader h;
    h.ivNum = get(t, "IvNum");
    h.tran = get(t, "IvTran");
    h.date = get(t, "IvDate");
    h.sortDate = get(t, "IvSortDt");
    h.custNo = get(t, "IvCustNo");
    h.terms = get(t, "IvTerms");
    h.notes = get(t, "IvNotes");
    const char *const ship[4] = {"IvShip1", "IvShip2", "IvShip3", "IvShip4"};
    for (std::size_t i = 0; i < 4; ++i)
        h.ship[i] = get(t, ship[i]);
    h.net = get(t, "IvNet");
    h.tax = get(t, "IvTax");
    h.total = get(t, "IvTot");
    h.paid = get(t, "IvPaid");
    h.balance = get(t, "IvBalDue");
    h.taxRate = get(t, "IvTaxRt");
    h.pdDate = get(t, "IvPdDate");
    h.printed = get(t, "IvPrinted");
    h.emDate = get(t, "IvEMDate");
    return h;
}

DocumentParty FindDocumentParty(qvn::db::Database &db, const QString &table, const QString &index,
                                const QString &number, const QString &emailField)
{
    DocumentParty c;
    qvn::db::Table t(&db, table);
    t.setIndexName(index);
    t.open();
    t.setKey();
    t.fieldByName(QStringLiteral("CustNo")).setAsString(number.trimmed());
    // Not on file: the party comes back with found false and every string empty.
    if (!t.gotoKey())
        return c;
    c.found = true;
    c.number = get(t, "CustNo");
    c.name = get(t, "CustName");
    const char *const address[4] = {"CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"};
    for (std::size_t i = 0; i < 4; ++i)
        c.address[i] = get(t, address[i]);
    c.sortCode = get(t, "MLSC");
    c.type = get(t, "CType");
    c.printNotes = get(t, "CE1") == QLatin1String("Y");
    c.notes = get(t, "CNotes");
    // The caller names the e-mail field, so the same reader serves tables whose e-mail fields
    // differ.
    c.email = t.fieldByName(emailField).asString();
    return c;
}

void ShowWrittenMarks(qvn::db::Table &view)
{
    // The view is refreshed only in Browse state, so a row that is being edited is not reread.
    if (view.isOpen() && view.state() == qvn::db::Table::State::Browse)
        view.refresh();
}

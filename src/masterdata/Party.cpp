/*
 * Describes the customer and vendor tables as two PartyDef constants, each built once, and moves
 * one party record between a qvn::db::Table's current row and the editor's PartyFields, the pick
 * list's PartyPick, the clipboard and the label queue. Every record routine reads the same field
 * names on both tables; only the e-mail field, the pick's name width and the credit-limit and
 * statement-note options come from the PartyDef passed in. ReadPartyFields and WritePartyFields
 * are counterparts, but the write leaves the number untouched, so the caller positions or appends
 * the row and sets its number.
 */
#include "masterdata/Party.h"

#include "platform/db/Table.h"
#include "shell/common/Helpers.h"

namespace {

// The four billing and four shipping address fields, walked in parallel by index 0 to 3 in
// ReadPartyFields and WritePartyFields; PartyClipboardText uses only the billing set.
const char *const kBilling[4] = {"CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"};
const char *const kShipping[4] = {"CustShp1", "CustShp2", "CustShp3", "CustShp4"};

// Reads a field of the current row as text, the field named by a Latin-1 C string.
QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

// Counterpart of get: sets a field of the current row from text, by its Latin-1 name.
void put(qvn::db::Table &t, const char *field, const QString &value)
{
    t.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

// Turns a tick into the stored letter: true gives "Y", false gives "N".
QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

// The lambda runs on the first call only; the function-local static lives until the program ends,
// so the returned reference may be kept by callers.
const PartyDef &CustomerParty()
{
    static const PartyDef def = [] {
        PartyDef d;
        d.tableName = QStringLiteral("Customer");
        d.numberIndex = QStringLiteral("custno");
        d.nameIndex = QStringLiteral("cname");
        d.emailField = QStringLiteral("CEMailAdd");
        d.kind = QStringLiteral("C");
        d.pickNameWidth = 40;
        d.noun = QStringLiteral("Customer");
        d.nounLower = QStringLiteral("customer");
        d.documentsTable = QStringLiteral("Invs");
        d.documentsIndex = QStringLiteral("custn");
        d.documentsField = QStringLiteral("IvCustNo");
        d.hasDocuments = {QStringLiteral("This customer has invoices on file. Unable to delete this customer. See the "
                                         "FAQ for more on this."),
                          QStringLiteral("Invoices Found")};
        d.deleteQuestion = QStringLiteral("Are you sure you want to delete this customer?");
        d.deleteCaptionPrefix = QStringLiteral("Delete Customer#: ");
        d.hasCreditLimit = true;
        d.hasStatementNotes = true;
        d.nameMissing = {QStringLiteral("You must enter a customer name."), QStringLiteral("Customer Name")};
        d.emailInvalid = {QStringLiteral("Invalid e-mail address."), QStringLiteral("Customer E-Mail Address")};
        d.numberExists = {
            QStringLiteral("That customer number already exists. You will need to use a different number."),
            QStringLiteral("Customer Number")};
        d.numberTooLong = {QStringLiteral("Please enter a customer number that is 6 characters or less in length."),
                           QStringLiteral("Customer Number")};
        d.nameExists = {QStringLiteral("This customer name already exists."), QStringLiteral("Customer Name Exists")};
        d.billingCaption = QStringLiteral("Billing Address:");
        d.termsCaption = QStringLiteral("Payment Terms: ");
        // The customer record printout cuts the company line to 49 characters.
        d.recordCompanyWidth = 49;
        return d;
    }();
    return def;
}

// Same scheme as CustomerParty. The vendor differences are the table and index names, the
// 35-character pick name, purchase orders as the documents that block deletion, and no
// credit-limit or statement-notes boxes.
const PartyDef &VendorParty()
{
    static const PartyDef def = [] {
        PartyDef d;
        d.tableName = QStringLiteral("Vendors");
        d.numberIndex = QStringLiteral("vnum");
        d.nameIndex = QStringLiteral("vname");
        d.emailField = QStringLiteral("VEmailAdd");
        d.kind = QStringLiteral("V");
        d.pickNameWidth = 35;
        d.noun = QStringLiteral("Vendor");
        d.nounLower = QStringLiteral("vendor");
        d.documentsTable = QStringLiteral("PORec");
        d.documentsIndex = QStringLiteral("vennum");
        d.documentsField = QStringLiteral("IvCustNo");
        d.hasDocuments = {QStringLiteral("This vendor has a PO on file. Unable to delete this vendor. See the FAQ for "
                                         "more on this."),
                          QStringLiteral("PO Found")};
        d.deleteQuestion = QStringLiteral("Are you sure you want to delete this Vendor?");
        d.deleteCaptionPrefix = QStringLiteral("Delete Vendor#: ");
        d.hasCreditLimit = false;
        d.hasStatementNotes = false;
        d.nameMissing = {QStringLiteral("You need a vendor name."), QStringLiteral("Vendor Name")};
        d.emailInvalid = {QStringLiteral("Invalid email address. The vendor e-mail address is not a valid email "
                                         "address."),
                          QStringLiteral("Vendor E-Mail Address")};
        d.numberExists = {QStringLiteral("That vendor number already exists. You will need to use a different number."),
                          QStringLiteral("Vendor Number")};
        // Vendor numbers are held to the customers' six typed characters, so that the letter and a "B" still fit.
        d.numberTooLong = {QStringLiteral("Please enter a vendor number that is 6 characters or less in length."),
                           QStringLiteral("Vendor Number")};
        d.nameExists = {QStringLiteral("This vendor name already exists."), QStringLiteral("Vendor Name Exists")};
        d.billingCaption = QStringLiteral("Office Address:");
        d.termsCaption = QStringLiteral("PO Payment Terms: ");
        d.recordCompanyWidth = 0;
        return d;
    }();
    return def;
}

// Only three boxes get a value; every other text is empty and all three ticks are off through the
// PartyFields defaults.
PartyFields NewPartyFields(const QString &defaultTerms)
{
    PartyFields f;
    f.taxExempt = QStringLiteral("N");
    f.creditLimit = QStringLiteral("0.00");
    f.terms = defaultTerms;
    return f;
}

// Reads every box from the current row, the number included. Without a credit limit in the
// PartyDef the credit limit stays an empty string, and notesOnStatements is false whatever CE2
// holds. A tick is on only for an exact "Y", so "y" or a blank reads as off.
PartyFields ReadPartyFields(qvn::db::Table &t, const PartyDef &def)
{
    PartyFields f;
    f.number = get(t, "CustNo");
    f.name = get(t, "CustName");
    f.shortName = get(t, "CShortName");
    f.type = get(t, "CType");
    f.taxExempt = get(t, "CTaxed");
    if (def.hasCreditLimit) {
        f.creditLimit = get(t, "CCreditL");
        // A blank or all-space limit, e.g. "  ", shows as "0.00" rather than empty.
        if (f.creditLimit.trimmed().isEmpty())
            f.creditLimit = QStringLiteral("0.00");
    }
    f.terms = get(t, "CPayTerms");
    for (int i = 0; i < 4; ++i) {
        f.billing[std::size_t(i)] = get(t, kBilling[i]);
        f.shipping[std::size_t(i)] = get(t, kShipping[i]);
    }
    f.phone1 = get(t, "CustPh1");
    f.phone2 = get(t, "CustPh2");
    f.sortCode = get(t, "MLSC");
    // The e-mail field differs per table, so it is looked up by the PartyDef's name instead of a
    // fixed one.
    f.email = t.fieldByName(def.emailField).asString();
    f.notes = get(t, "CNotes");
    f.creditHold = get(t, "CCredHold") == QLatin1String("Y");
    f.notesOnInvoices = get(t, "CE1") == QLatin1String("Y");
    f.notesOnStatements = def.hasStatementNotes && get(t, "CE2") == QLatin1String("Y");
    return f;
}

// Writes every box except the number into the current row.
void WritePartyFields(qvn::db::Table &t, const PartyFields &f, const PartyDef &def)
{
    put(t, "CustName", f.name);
    put(t, "CType", f.type);
    put(t, "CTaxed", f.taxExempt.toUpper());
    // StripCommas turns a typed "1,500.00" into "1500.00". For a PartyDef without a credit limit
    // the text is dropped, so CCreditL is always written as "0.00" for such parties.
    const QString limit = def.hasCreditLimit ? StripCommas(f.creditLimit) : QString();
    put(t, "CCreditL", limit.isEmpty() ? QStringLiteral("0.00") : limit);
    put(t, "CPayTerms", f.terms);
    for (int i = 0; i < 4; ++i) {
        put(t, kBilling[i], f.billing[std::size_t(i)]);
        put(t, kShipping[i], f.shipping[std::size_t(i)]);
    }
    put(t, "CNotes", f.notes);
    put(t, "CustPh1", f.phone1);
    put(t, "CustPh2", f.phone2);
    put(t, "CShortName", f.shortName);
    put(t, "CCredHold", yesNo(f.creditHold));
    put(t, "CE1", yesNo(f.notesOnInvoices));
    // A party without statement notes always stores "N" in CE2, even when the tick was set.
    put(t, "CE2", yesNo(def.hasStatementNotes && f.notesOnStatements));
    put(t, "MLSC", f.sortCode);
    t.fieldByName(def.emailField).setAsString(f.email);
}

// Builds the pick-list record from the current row, cutting each part with left() to the widths
// listed in PartyPick. Only the number is trimmed first, so a padded number keeps up to 8 real
// characters.
PartyPick PickOf(qvn::db::Table &t, const PartyDef &def)
{
    PartyPick p;
    p.CustNo = get(t, "CustNo").trimmed().left(8);
    p.CShortName = get(t, "CShortName").left(10);
    p.CustName = get(t, "CustName").left(def.pickNameWidth);
    p.CCreditL = get(t, "CCreditL").left(10);
    p.CustPh1 = get(t, "CustPh1").left(25);
    p.MLSC = get(t, "MLSC").left(15);
    p.CType = get(t, "CType").left(25);
    p.CPayTerms = get(t, "CPayTerms").left(35);
    p.CreditHold = yesNo(get(t, "CCredHold") == QLatin1String("Y"));
    // CTaxed "Y" marks a tax-exempt record, so such a record reports Taxable "N"; any other value,
    // blank included, reports "Y".
    p.Taxable = yesNo(get(t, "CTaxed") != QLatin1String("Y"));
    return p;
}

// Always seven lines with blank ones kept. A name with two address lines still gives two empty
// lines before the phone.
QString PartyClipboardText(qvn::db::Table &t, const PartyDef &def)
{
    QStringList lines{get(t, "CustName")};
    for (const char *field : kBilling)
        lines << get(t, field);
    lines << get(t, "CustPh1") << t.fieldByName(def.emailField).asString();
    return lines.join(QStringLiteral("\r\n"));
}

LabelRow PartyLabelRow(qvn::db::Table &t, const PartyDef &def)
{
    return {get(t, "CustNo"), get(t, "CustName"), get(t, "MLSC"), get(t, "CType"), def.kind};
}

// Must list the fields PartyLabelRow reads through get. The kind letter comes from the PartyDef
// rather than the table, so it has no entry here.
QStringList PartyLabelFields()
{
    return {QStringLiteral("CustNo"), QStringLiteral("CustName"), QStringLiteral("MLSC"), QStringLiteral("CType")};
}

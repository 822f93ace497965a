#pragma once
// Customers and vendors are twins: the same record layout (table `Customer`, and table `Vendors` with `VEmailAdd`
// for the e-mail address), the same pick record, numbers, postings, checks and printouts. What tells them apart
// is data, a PartyDef; every routine of this subsystem that serves both takes one. CustomerParty() describes the
// customers, VendorParty() the vendors.

#include "shell/common/LabelQueue.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

namespace qvn::db {
class Table;
}

// A message box's text and caption.
struct PartyText {
    QString text;
    QString caption;
    friend bool operator==(const PartyText &, const PartyText &) = default;
};

struct PartyDef {
    // The table and what is read of it.
    QString tableName;   // "Customer"
    QString numberIndex; // "custno"
    QString nameIndex;   // "cname"
    QString emailField;  // "CEMailAdd"
    QString kind;        // the label queue's kind letter
    int pickNameWidth = 40;

    // The words: "Customer" in captions and titles, "customer" inside sentences.
    QString noun;
    QString nounLower;

    // The documents that keep a party from being deleted, and the refusal.
    QString documentsTable; // "Invs"
    QString documentsIndex; // "custn"
    QString documentsField; // "IvCustNo"
    PartyText hasDocuments;
    QString deleteQuestion;      // "Are you sure you want to delete this customer?"
    QString deleteCaptionPrefix; // "Delete Customer#: "

    // The editor: which boxes it has and its refusals.
    bool hasCreditLimit = true;
    bool hasStatementNotes = true;
    PartyText nameMissing;
    PartyText emailInvalid;
    PartyText numberExists;
    PartyText numberTooLong;
    PartyText nameExists;

    // The record printout.
    QString billingCaption;     // "Billing Address:"
    QString termsCaption;       // "Payment Terms: "
    int recordCompanyWidth = 0; // the "from company: " line cut to this many characters; 0: not cut
};

const PartyDef &CustomerParty();
const PartyDef &VendorParty();

// The record as its editor shows it: the boxes' texts as typed and the three ticks.
struct PartyFields {
    QString number;      // CNo
    QString name;        // CName
    QString shortName;   // ShortName
    QString type;        // CustType
    QString taxExempt;   // CTE: "Y" tax exempt
    QString creditLimit; // CLimit
    QString terms;       // CTerms
    std::array<QString, 4> billing;
    std::array<QString, 4> shipping;
    QString phone1;
    QString phone2;
    QString sortCode; // MListCode
    QString email;    // EMadd
    QString notes;    // CstNote
    bool creditHold = false;
    bool notesOnInvoices = false;
    bool notesOnStatements = false;
    friend bool operator==(const PartyFields &, const PartyFields &) = default;
};

// The boxes of a new party: all empty but the tax-exempt box "N", the credit limit "0.00" and the default terms.
PartyFields NewPartyFields(const QString &defaultTerms);
// The current record into the boxes (a blank credit limit shows "0.00"; a box is ticked when its field is "Y").
PartyFields ReadPartyFields(qvn::db::Table &table, const PartyDef &def);
// The boxes into the record being edited or appended, every field but the number and the five balances. Texts are
// stored as typed; the tax-exempt letter upper-cased; the credit limit without its commas, "0.00" when blank; the
// ticks as "Y" or "N".
void WritePartyFields(qvn::db::Table &table, const PartyFields &fields, const PartyDef &def);

// The picked record that a pick list hands to its caller (each part cut to its width).
struct PartyPick {
    QString CustNo;     // 8, trimmed
    QString CShortName; // 10
    QString CustName;   // 40 (vendors 35)
    QString CCreditL;   // 10
    QString CustPh1;    // 25
    QString MLSC;       // 15
    QString CType;      // 25
    QString CPayTerms;  // 35
    QString CreditHold; // "Y" when the record's credit hold is "Y", else "N"
    QString Taxable;    // "N" when the record is tax exempt, else "Y"
    friend bool operator==(const PartyPick &, const PartyPick &) = default;
};
PartyPick PickOf(qvn::db::Table &table, const PartyDef &def);

// Name, the four billing lines, phone 1 and the e-mail address, as stored, joined by CR LF.
QString PartyClipboardText(qvn::db::Table &table, const PartyDef &def);
// The label queue row of the current record: number, name, sort code, type as stored, and the kind letter.
LabelRow PartyLabelRow(qvn::db::Table &table, const PartyDef &def);
// The fields PartyLabelRow reads, for a walk that reads no others (Table::setFieldsWanted).
QStringList PartyLabelFields();

// The width of a party number (CustNo).
inline constexpr int kPartyNumberWidth = 8;
// The most characters a typed number may have, so that the user id letter and a "B" still fit.
inline constexpr int kTypedPartyNumberWidth = 6;

#pragma once
// The pattern of the postings invoices and purchase orders share, each kind's differences as data or steps of its
// own: one posting over a document's tables (Products opened for it and one transaction over them all, run through
// qvn::db::Posting, so that every step says whether it was stored and a number drawn for it is named as skipped when
// it was not); a new document numbered, its number checked again inside the transaction against another
// workstation's, its header appended, its lines written and its stock moved; an edited document's lines written
// over its stored rows slot by slot; the stored lines read back into the editor's; and the header and line fields
// both kinds write.

#include "invoicing/LineArithmetic.h"
#include "invoicing/Numbering.h"
#include "platform/core/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qvn::db {
class Table;
}

// The table components of one posting.
struct DocumentPostingTables {
    qvn::db::Table *headers = nullptr;  // `Invs`, `PORec` (an edit: on the locked record, in edit state)
    qvn::db::Table *lines = nullptr;    // `idetail`, `PODetRec`
    qvn::db::Table *counter = nullptr;  // `icounter`, `POCounter`
    qvn::db::Table *products = nullptr; // `Products` (opened when closed, closed afterwards)
};

// Runs work as one posting: Products opened for it, one transaction over the headers, lines and products.
void InDocumentPosting(const DocumentPostingTables &tables, const std::function<void()> &work);

// The header fields both kinds write from the editor: `IvNotes`, `IvTerms`, `IvCustNo` (the party), `IvSName`,
// `IvSKey`, `IvNet`, `IvTax`, `IvTot` (commas stripped), `IvTaxRt` (trimmed) and `IvShip1` to `IvShip4`.
struct DocumentHeaderFields {
    QString notes, terms, partyNo, shortName, keyCode;
    QString net, tax, total, taxRate;
    std::array<QString, 4> ship;
};
void WriteDocumentHeader(qvn::db::Table &headers, const DocumentHeaderFields &header);

// The line fields whose names differ between the kinds, and the line key of a kind.
struct DocumentLineFields {
    const char *number;      // "DtlInvNum", "DtlPONum"
    const char *key;         // "Dtllineno", "DtlIndexLine"
    const char *party;       // "DtlCustNo", "DtlVendNo"
    const char *shortName;   // "DtlSName", "DTLSName"
    const char *description; // "DtlDesc", "DtlDesc2"
    const char *taxed;       // "DtlTaxed", "DtlTaxFlag"
    QString (*keyOf)(const QString &ivNum, int line);
};

// A line of the editor is written when its code (as far as a code reaches) or its description holds something.
bool IsWrittenLine(const InvoiceLine &line);

// What every line of one document carries besides its own cells.
struct DocumentLineContext {
    QString ivNum;
    QString sortDate; // "yyyy/mm/dd"
    QString type;     // `DtlType`
    QString partyNo;
    QString shortName;
};
// The line fields both kinds write: the number, line key k, date, type, party and short name, then the line's code
// (cut to its width), quantity, unit price and extension (commas stripped), description and taxed switch (trimmed).
void WriteDocumentLine(qvn::db::Table &lines, const DocumentLineFields &fields, const InvoiceLine &line, int k,
                       const DocumentLineContext &context);

// The stored lines (at most kInvoiceLines) read back into the editor's lines 1 on: line number, code, quantity,
// description, price, taxed switch and extension, trimmed; more reads what a kind keeps beside them, on the line's
// record. Returns how many were read.
int ReadDocumentLines(qvn::db::Table &lines, const std::vector<DocumentLine> &stored, const DocumentLineFields &fields,
                      InvoiceLines &into, const std::function<void(InvoiceLine &line)> &more = {});

struct NewDocumentResult {
    QString number; // the number box afterwards (a drawn number)
    QString ivNum;  // the stored number
    int lines = 0;  // lines written
};

// A new document's own steps.
struct NewDocumentSteps {
    // The number from the editor's box, drawn from the counter (each number drawn told before it is checked) or typed
    // (its refusal raised when in use).
    std::function<InvoiceNumber(const NumberDrawn &drawn)> number;
    // Whether a document holds the number, asked again inside the transaction, and the refusal then.
    std::function<bool(const QString &ivNum)> inUse;
    std::function<NumberInUseError()> refusal;
    // The appended header's fields besides `IvNum`, and an appended line's fields (line k of the document).
    std::function<void(const QString &ivNum)> writeHeader;
    std::function<void(const InvoiceLine &line, const QString &ivNum, int k)> writeLine;
    // What a written line moves the stock on hand of its product by; nullopt for nothing.
    std::function<std::optional<qvn::Decimal>(const InvoiceLine &line)> stockChange;
};
// The print of a new document inside its posting, given the number drawn for the document (empty for a typed one):
// a print that fails stores nothing, and so leaves a drawn number unused.
using NewDocumentPrint = std::function<void(const QString &drawn)>;

// Numbers and stores a new document: the header with its number, every written line of lines in order, then the
// stock of each; print runs inside the transaction once everything is written, with the new header current.
NewDocumentResult PostNewDocument(const DocumentPostingTables &tables, const InvoiceLines &lines,
                                  const NewDocumentSteps &steps, const NewDocumentPrint &print = {});

// An edited document's lines written over its stored rows: line k over the k-th stored row (deleted when the line is
// not written, else edited and marked "02E" in `DtlCoNum`), a written line past them appended and marked "01A".
// write fills line k's row and posts it.
void RewriteDocumentLines(qvn::db::Table &lines, const std::vector<qvn::db::Bookmark> &stored,
                          const InvoiceLines &draft, bool (*written)(const InvoiceLine &line),
                          const std::function<void(const InvoiceLine &line, int k)> &write);

// A document as stored, to tell whether another workstation changed it since an edit began: the values of the
// headers table's current record (of an edit, as its lock read it) and of its line records as linesOf gathers them.
// Record ids are left out: a record this workstation inserted is known to its session by an id that the session
// after a lost link does not share. So is the header's age in days: the aging pass writes it on any day's first
// login, also while an edit that lost its lock with the link is open, and the edit's posting writes it anew.
QList<QStringList> StoredDocumentValues(qvn::db::Table &headers, qvn::db::Table &lines,
                                        std::vector<DocumentLine> (*linesOf)(qvn::db::Table &, const QString &));
// Told when an edit that lost its lock with the link finds its document (as "Invoice A1001") changed meanwhile; in
// doubt when a try of the edit may have been stored before the link broke, so the change may be its own.
QString ChangedMeanwhileText(const QString &document, bool inDoubt = false);

#pragma once
// Document numbers. Every number of the program that comes from a counter table (invoices and quotes from
// `icounter`, customers from `ccounter`, vendors, purchase orders, receivers) is drawn by DrawCounterNumber: the
// engine reads the last record and appends the next number in one write transaction of its own, so two
// workstations never draw the same number, and a drawn number stays used when the document's own posting fails.
//
// An invoice or quote number is the user id letter and the number, upper-cased. A drawn one is never handed out
// while a document of `Invs` holds it (a number typed on another workstation may have overtaken the counter): the
// next one is drawn instead. A typed one that a document already holds is refused. Partial-payment and
// deposit-applied rows repeat their invoice's number, so only rows of their own numbers count.

#include "platform/db/Table.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// The next number of a counter table (opened when it is closed, and left open), trimmed; window messages run
// afterwards. An empty counter table or a last value that is not a number fails with qvn::db::DbError before
// anything is appended, its outcome "not stored" and its message CounterUnusableText, so that the editor stays
// while the counter is rebuilt. A link to the server lost during the draw fails with DbError Connection whose
// outcome is "not stored" and whose message is kLostNumberDrawText: the number may have been drawn, but the
// document it was for is not stored.
QString DrawCounterNumber(qvn::db::Table &counter);
QString CounterUnusableText(const QString &table);
inline constexpr char kLostNumberDrawText[] =
    "The connection to the database server was lost while the next number was being drawn. Nothing of what you "
    "entered was stored: it can be saved again once the server answers. The number may have been used up, and is "
    "then missing from the numbers in use.";

// Whether a row of `Invs` other than a partial payment ("X") or an applied deposit ("T") has this number (compared
// without regard to case, as the index does). Read through a table handle of its own.
bool DocumentNumberInUse(qvn::db::Database &db, const QString &ivNum);

// A typed number that a document already holds; by default an invoice's (another kind of document names its
// own message and caption).
class NumberInUseError : public std::runtime_error {
public:
    NumberInUseError();
    NumberInUseError(const QString &text, const QString &caption);
    QString caption() const;

private:
    QString m_caption;
};
inline constexpr char kDuplicateInvoiceNumberText[] =
    "This invoice number is already on file. Use a different number or leave field blank for auto-invoice number "
    "assignment.";
inline constexpr char kDuplicateInvoiceNumberCaption[] = "Duplicate Invoice Number";

// How many numbers a draw skips at most, looking for one no document holds, before it gives up with an error.
inline constexpr int kMaxNumberDraws = 100;

struct InvoiceNumber {
    QString box;        // what the number box shows afterwards: the drawn number, or the box as it was
    QString ivNum;      // the document number to store
    bool drawn = false; // from the counter table
};

// Told of each document number drawn, before it is checked: a posting names it as skipped when it ends not stored
// (a link lost at the check included). Told an empty number when the one told before is held by a document.
using NumberDrawn = std::function<void(const QString &ivNum)>;

// The number of a new invoice or quote from the editor's number box: a box that is blank or holds "UTO" anywhere
// ("*AUTO*") draws from the counter table (`icounter`); otherwise the trimmed text (at most 10 characters) is taken.
// The user id letter goes in front; the result is cut to 10 characters and upper-cased. `Invs` is read on the
// counter table's database.
InvoiceNumber InvoiceNumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                                   const NumberDrawn &drawn = {});

// What tells one kind of document's numbers apart: whether a document of the kind holds a number, the refusal
// of a typed number in use, and the documents' name in the error of a counter overtaken by typed numbers.
struct DocumentNumbering {
    std::function<bool(const QString &ivNum)> inUse;
    std::function<NumberInUseError()> refusal;
    QString documents; // "invoice", "PO"
};
// The rule of InvoiceNumberFromBox for any kind of document numbered from a counter table.
InvoiceNumber DocumentNumberFromBox(const QString &box, const QString &userId, qvn::db::Table &counter,
                                    const DocumentNumbering &kind, const NumberDrawn &drawn = {});

// The line key of `idetail`: the document number and the line number in two digits ("A1041" and 7 give "A104107").
QString DetailLineKey(const QString &ivNum, int line);

// One line record of a document, to come back to.
struct DocumentLine {
    qvn::db::Bookmark mark;
    QString key;         // Dtllineno, upper case
    qvn::db::Row record; // as the scan read it, for a reader that only reads the line
};
// The line records of one document in line-number order, found by index "DtlInvNo" (which the table is left on):
// all rows whose `DtlInvNum` is the number, compared without regard to case, and none of another document, also
// when one number begins another ("A1000" and "A100001", whose line keys interleave).
std::vector<DocumentLine> DocumentLinesOf(qvn::db::Table &lines, const QString &ivNum);
// The same gathering on any line table: the rows whose numberField holds the number (by index `index`, which the
// table is left on), in the order of keyField.
std::vector<DocumentLine> RowsOfNumber(qvn::db::Table &lines, const QString &index, const QString &numberField,
                                       const QString &keyField, const QString &number);

#pragma once
// Storing invoices and quotes: a new one with its number, its lines and its stock movements; a changed one under
// the lock its edit holds; a deleted one, with or without its stock returned; each on the posting pattern it shares
// with purchase orders (DocumentPosting.h). Each posting is one transaction of the database: it is stored whole or,
// on any failure, not at all (the transaction is rolled back and the error passed on). A number drawn from the
// counter stays used when the posting fails.
//
// Stock: a line moves the stock on hand of its product when the product is on file under the line's code and
// neither of its stock flags reads as true (StockFlags.h); the figure is written in the shortest decimal form and
// may go below zero. A figure that would not fit its field stops the posting instead of being cut.

#include "invoicing/DocumentPosting.h"
#include "invoicing/InvoiceEditing.h"
#include "invoicing/LineArithmetic.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qvn::db {
class Table;
}

// The table components a posting works on.
struct InvoiceTables {
    qvn::db::Table *invs = nullptr;     // Invs (an edit: on the locked record, in edit state)
    qvn::db::Table *lines = nullptr;    // idetail
    qvn::db::Table *counter = nullptr;  // icounter
    qvn::db::Table *products = nullptr; // Products (opened when closed, closed afterwards)
};

// What the editor holds when it closes with OK.
struct InvoiceDraft {
    QString number;                // INum
    QString date;                  // IDate, in the display order of the date order
    QString notes;                 // INVNOTES
    QString terms;                 // ITerms
    QString statementNote;         // IStmntNote
    QString custNo;                // ICustNo
    QString shortName;             // EBSName
    QString keyCode;               // KeyCode
    QString net, tax, total, paid; // Inet, ITax, ITotal, IPaid as shown
    QString taxRate;               // CTaxRate
    QString creditLimit;           // ICredLimit
    QString balance;               // BalDue
    bool quote = false;            // Aquote
    bool print = false;            // PrintFlag
    std::array<QString, 4> ship;   // ShipWin's Ship1-Ship4
    InvoiceLines lines = EmptyInvoiceLines();
    std::vector<DeletedLine> deleted;
};

// Who posts, and when.
struct PostingContext {
    QString loginId;
    QString userId;
    QString dateOrder; // "M" or "D"
    QDate today;
};

// The document date from the date box: under date order "D" the box is day first and is turned month first, and
// the short date format becomes "mm/dd/yyyy". A box that is no date raises qvn::ConversionError.
struct DocumentDate {
    QString ivDate; // "mm/dd/yyyy"
    QString mm, dd, yy;
    QString sortDate; // "yyyy/mm/dd"
    QDate date;
};
DocumentDate DocumentDateFrom(const QString &box, const QString &dateOrder);

// Opens a closed table for a posting and closes it again however the posting ends.
class OpenForPosting {
public:
    explicit OpenForPosting(qvn::db::Table &table);
    ~OpenForPosting();
    OpenForPosting(const OpenForPosting &) = delete;
    OpenForPosting &operator=(const OpenForPosting &) = delete;

private:
    qvn::db::Table &m_table;
    bool m_opened;
};

// Whether a product with this code (trimmed, without regard to case) is on file; it is then the current record.
bool ProductOnFile(qvn::db::Table &products, const QString &code);

// Adds change to the stock on hand of the product coded code, done by the database while it holds the table
// (Table::addToField): nothing is written when the product is not on file or its stock does not move. Inside a
// posting's transaction over a server its refusal (a figure too long for its field) may come only with the
// commit. Leaves the products table's cursor where it was.
void MoveStock(qvn::db::Table &products, const QString &code, const qvn::Decimal &change);
// Reads the products of these codes in one request before a posting looks them up (blank codes are passed over):
// inside the posting's transaction the ProductOnFile calls for them that follow ask the server nothing more.
void ReadProductsAhead(qvn::db::Table &products, const QStringList &codes);

using NewInvoiceResult = NewDocumentResult;

// Numbers and stores a new invoice or quote. A typed number a document holds already raises NumberInUseError,
// also when another workstation stored it meanwhile: the test is made again inside the transaction. print runs
// inside the transaction once everything is written, with the new `Invs` record current, given the number drawn for
// it (NewDocumentPrint).
NewInvoiceResult PostNewInvoice(const InvoiceTables &tables, const InvoiceDraft &draft, const PostingContext &context,
                                const NewDocumentPrint &print = {});

// A stored document as the edit loads it into the editor.
struct StoredInvoice {
    QString ivNum;  // IvNum trimmed, upper case
    QString tran;   // IvTran
    QString pdDate; // IvPdDate
    QString iulogin;
    QString date; // the date box: day first under date order "D"
    QString notes, terms, statementNote, custNo, shortName, keyCode;
    QString net, tax, total, paid, balance, taxRate;
    std::array<QString, 4> ship;
    QString origTotal;   // IvTot without commas
    QString custName;    // from the customer record
    QString creditLimit; // shown ",0.00"; "0.00" when blank
    QString taxable;     // "N" when the customer is tax exempt, else "Y"
    InvoiceLines lines = EmptyInvoiceLines();
    int storedLines = 0;
};

// Reads the current `Invs` record, its customer (table `Customer` of the same database) and its lines with their
// products, to fill the editor. nullopt when the customer is no longer on file.
std::optional<StoredInvoice> ReadStoredInvoice(const InvoiceTables &tables, const QString &dateOrder,
                                               const QString &companyTaxRate);
inline constexpr char kCustomerNotFoundText[] = "I do not find this customer number in your customer database.";

// Rewrites the locked `Invs` record (in edit state) and its lines, and moves the stock by the difference between
// the stored and the new lines. storedTran: the type stored when the edit began.
void PostEditedInvoice(const InvoiceTables &tables, const InvoiceDraft &draft, const QString &storedTran,
                       const PostingContext &context);

// Deletes the current `Invs` record. A document takes its lines with it, their stock returned when asked. A
// payment row (X partial payment, T applied deposit) has no lines: its amount goes back to the document of its
// number (balance raised, paid amount lowered, reopened when it was paid in full).
void DeleteInvoice(const InvoiceTables &tables, bool returnStock);

// Whether Delete offers to return the stock: invoices (I) and generated invoices (G), not interest invoices.
bool OffersStockReturn(const QString &tran, const QString &number);

// The note after a posting when the customer's balance is over the credit limit: its text and caption; nullopt
// when under it, or when the limit is "0.00" or no number.
struct CreditNote {
    QString text;
    QString caption;
};
std::optional<CreditNote> CreditLimitNote(const QString &creditLimit, const qvn::Decimal &balance);

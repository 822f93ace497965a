#pragma once
// One customer's statement as the statement window shows it and the statement renderers draw it: every document
// of `Invs` for the customer but quotes (or only those with a balance), the account totals and the four-bucket
// aging. LoadStatement is the only way a statement is made; it fills StmtSheet and the Stmt globals, which the
// window, the renderers and the batch run read afterwards, so the sheet keeps the last customer loaded.
//
// What must not be missed: the aging counts every document with a balance, shown or not (repeat masters too),
// while the list hides repeat masters and paid documents when only unpaid ones are asked for.

#include "shell/common/AgingCategory.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

inline constexpr int kStatementColumns = 7;
using StatementRow = std::array<QString, kStatementColumns>;

// The grid `S1Grid`: row 0 the headings, then the documents in date order, then the account totals.
struct StatementSheet {
    std::array<QString, 5> labels; // Label1..Label5: name and four address lines
    QString custNo;                // CNoLabel
    QList<StatementRow> grid;
    QString status; // the status panel: "There are n records selected."

    // Document rows 1 to row count - 2.
    qsizetype documentCount() const { return grid.size() < 2 ? 0 : grid.size() - 2; }
    const StatementRow &document(qsizetype k) const { return grid.at(k + 1); }
    const StatementRow &totals() const { return grid.last(); }
};

extern StatementSheet StmtSheet;
extern bool StmtUnpaidOnly; // list only documents with a balance
extern bool StmtBatchMode;  // a batch run is loading the statement
extern QString StmtAging1;  // the four aging amounts as shown, at most 14 characters each
extern QString StmtAging2;
extern QString StmtAging3;
extern QString StmtAging4;
extern QString StmtCustNotes; // the customer's CNotes, untrimmed
extern QString StmtNotesFlag; // the customer's CE2: "Y" prints the notes on statements

// The customer fields a statement reads.
struct StatementCustomer {
    QString custNo, name;
    std::array<QString, 4> address;
    QString notes, notesFlag, sortCode, type;
    QString email; // CEmailAdd
};
StatementCustomer StatementCustomerOf(qvn::db::Table &customer);

// The caption of a transaction type, shown when the document's statement note is blank.
QString TransactionCaption(const QString &tran);

// The aging category "1" to "4" of an open item `age` days old (the first that holds).
QString OpenItemCategory(int age, const AgingLimits &limits);

struct LoadedStatement {
    StatementSheet sheet;
    std::array<QString, 4> aging; // ",0.00"
};

// The fields of `Invs` a statement reads; a handle walking the documents for statements reads only these.
const QStringList &StatementDocumentFields();

// The statement of the customer as of today: reads `Invs` by index "custn" through a handle of its own. A stored
// amount or date that does not convert raises qvn::ConversionError.
LoadedStatement MakeStatement(qvn::db::Database &db, const StatementCustomer &customer, bool unpaidOnly,
                              const AgingLimits &limits, const QDate &today);
// The same through a handle of `Invs` the caller keeps (opened here when closed, its index set to "custn" and the
// fields it reads to StatementDocumentFields(), so its rows carry only those from then on): a run over many
// customers keeps one open, so the rows read ahead for one customer serve the next one's search.
LoadedStatement MakeStatement(qvn::db::Table &invs, const StatementCustomer &customer, bool unpaidOnly,
                              const AgingLimits &limits, const QDate &today);

// The routine as its callers use it: the data module's current `Customer` record, the company's aging limits
// (a limit that is not a whole number raises ConversionError) and StmtUnpaidOnly; fills StmtSheet and the
// globals, and in a batch run with "On batch print, copy customer to label queue" queues the customer's label.
void LoadStatement();
// The same for a customer read elsewhere (the batch run reads its customers through a handle of its own, and its
// documents through an `Invs` handle it keeps open for the run: invs; nullptr: one of the routine's own).
void LoadStatementOf(const StatementCustomer &customer, qvn::db::Table *invs = nullptr);

// The aging limits of the company, read strictly.
AgingLimits CompanyAgingLimits();

// The open items of `Invs` for a batch run, one line each: customer number padded to 8, the category, the balance
// padded to 12, sorted by customer number and category (the hidden grid `OpenInv`).
struct OpenItem {
    QString custNo;   // trimmed
    QString category; // "1" to "4"
    QString balance;
};
QList<OpenItem> ScanStatementOpenItems(qvn::db::Database &db, const AgingLimits &limits, const QDate &today);

// Which customers a batch run chooses: every customer with an open item (minimumCategory 1), or those with an
// item above category 1, 2 or 3 (minimumCategory 2, 3, 4); in customer order, each once.
QStringList ChooseStatementCustomers(const QList<OpenItem> &items, int minimumCategory);

inline constexpr char kStatementHeadings[kStatementColumns][20] = {
    "Year/Mo/Dy", "Invoice#", "Reference/Comment", "Total Amount", "Paid Amount", "Balance Due", "C"};
inline constexpr char kAccountTotalsText[] = "*** Account Totals:";

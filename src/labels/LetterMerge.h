#pragma once
// Form letters: the merge keywords, their values for one customer, their replacement in a letter, and the merge
// run that prints the letter once for every customer of the label queue.
//
// What must not be missed: every keyword is replaced in one pass over the letter, so a merged value that holds a
// keyword (a customer named "TLCMPNAME & Sons") is never replaced again; and only rows of customers on file (an
// exact key) get a letter, never the next customer's.

#include "invoicing/CustomerAging.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/LabelQueue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

namespace qvn::print {
class Canvas;
}

// A keyword and what it is replaced by.
struct MergeValue {
    QString keyword;
    QString value;
};

// The keyword list's reference entries ("TLCMPADD1 - Default Company Address Line 1", ...), sorted.
QStringList MergeKeywordEntries();

// The keywords whose values show a customer's balance or aging.
bool IsBalanceKeyword(const QString &keyword);

// The customer fields a letter merges, as stored.
struct LetterCustomer {
    QString custNo, name, type, creditLimit, terms, phone1, phone2, notes, shortName, sortCode;
    QString address[4];
    QString shipping[4];
};
LetterCustomer LetterCustomerOf(qvn::db::Table &customer);

// The company fields a letter merges (the company settings' globals).
struct LetterCompany {
    QString currencySymbol, name, phone, dateOrder;
    QString address[4];
};
LetterCompany LetterCompanyFromGlobals();

// Every keyword with its value for one customer, in the replacement table's order (TLCMPADD5 the company's
// phone last); texts trimmed, amounts ",0.00", dates month first or, with a date order other than "M", day first.
QList<MergeValue> MergeValuesFor(const LetterCustomer &customer, const CustomerAging &aging,
                                 const LetterCompany &company);

// Replaces every whole-word, case-sensitive occurrence of the keywords in the document by its value, in one
// pass from the start: a replacement takes the format of the keyword's first character, and the search goes on
// after it. Returns how many were replaced.
int ReplaceMergeKeywords(QTextDocument &document, const QList<MergeValue> &values);
// One keyword alone.
int ReplaceMergeKeyword(QTextDocument &document, const QString &keyword, const QString &value);

// Whether the letter holds a keyword of balance or aging (whole word, case-sensitive).
bool LetterUsesBalances(const QTextDocument &document);

// Draws a letter on the canvas: the document laid out on the canvas's page (its unit per inch from the
// canvas; the document's sizes are screen pixels at 96 dpi), paragraphs with their indents, spacing, alignment
// and bullets, lines broken at the page's width, pages added as they fill. Begins and ends the document with the
// title.
void DrawLetter(qvn::print::Canvas &canvas, const QTextDocument &letter, const QString &title);

// Runs one print job: draw begins and ends the document on the canvas it is given. The program's runs the job
// on the shared printer; a failure is raised.
using LetterPrintJob = std::function<void(const std::function<void(qvn::print::Canvas &)> &draw)>;

struct LetterRunResult {
    int printed = 0; // letters printed
    int skipped = 0; // queue rows that were no customer on file
};

// The merge run: for every queue row of kind "C" whose number is a customer on file, the letter with that
// customer's values, one print job each titled with the title; progress(row, count) after each row (row from 1).
// Any failure (a print job's, the database's) is raised and ends the run.
LetterRunResult RunLetterMerge(qvn::db::Database &db, const QList<LabelRow> &rows, const QTextDocument &letter,
                               const QString &title, const LetterCompany &company, const AgingLimits &limits,
                               const QDate &today, const LetterPrintJob &printJob,
                               const std::function<void(int row, int count)> &progress = {});

// The closing status of a run that skipped rows; empty when none was skipped.
QString LetterRunStatus(const LetterRunResult &result);

#pragma once
// The payment terms (table `ITerms`, one `term` text each) as the terms editor changes them.

#include <QString>

#include <optional>

namespace qvn::db {
class Table;
}

// What the terms editor's entry is for: 'A' a term being added, 'E' the current one being edited.
extern QChar TermEditMode;

struct TermRefusal {
    QString text;
    QString caption;
};

// Saves the typed term, trimmed: appended in mode 'A', replacing the current record's term in mode 'E'. A term
// of nothing but blanks, or one the index "ts" already finds (without regard to case, so also the current term
// unchanged), is refused and nothing is written. The table must be open.
std::optional<TermRefusal> SaveTerm(qvn::db::Table &terms, QChar mode, const QString &typed);

// Deletes the current term; on an empty table there is nothing to delete and nothing happens.
void DeleteCurrentTerm(qvn::db::Table &terms);

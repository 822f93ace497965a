#pragma once
// The filter language of a table:
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := "(" expression ")" | field op literal
//   op         := "=" | "<>" | "<" | ">" | "<=" | ">="
//   literal    := "'" text "'"        a quote inside the text is written doubled: 'O''Brien'
//
// Field names and the words AND / OR are matched without regard to case. Parentheses nest at
// most 16 deep and a filter holds at most 500 comparisons. Values compare
// exactly (case matters, no partial or wildcard compare), character code by character code.
// The text is compiled into a FilterProgram; values are never pasted into SQL.

#include "platform/db/Backend.h"
#include "platform/db/Schema.h"

#include <QString>

namespace qvn::db {

// Throws DbError BadFilter naming the table (and the unknown field) when the text does not
// parse. An empty or blank text gives an empty program (no filter).
FilterProgram compileFilter(const TableDef &def, const QString &text);

// Whether a program is well formed for a table of fieldCount fields (the storage side checks
// what it receives before it uses it).
bool isValidFilterProgram(const FilterProgram &program, int fieldCount);

// Evaluates a program on a record's values (the engine's own reference; the storage side
// evaluates the same rules in SQL).
bool filterMatches(const FilterProgram &program, const QStringList &values);

} // namespace qvn::db

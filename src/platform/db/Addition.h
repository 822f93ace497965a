#pragma once
// The rules of SessionBackend::addToField, the same whichever engine carries the addition out: what it searches,
// which record it takes, and what it writes or refuses.

#include "platform/db/Backend.h"

#include <QString>

#include <optional>

namespace qvn::db {

// Refuses (BadName) an index, a field or a flag field the table does not have.
void checkAddition(const TableDef &def, const FieldAddition &addition);

// The fetch that finds the record: the key search a table's gotoKey() makes, one row, whole.
FetchRequest additionSearch(const FieldAddition &addition);

// The field's new value in the record the search returned (none: no record at or after the key), or nullopt when
// nothing is to be written (another key, a flag reading as true). Throws the refusals (BadValue).
std::optional<QString> addedValue(const TableDef &def, const FieldAddition &addition, const std::optional<Row> &found);

} // namespace qvn::db

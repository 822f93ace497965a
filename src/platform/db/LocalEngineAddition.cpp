#include "platform/db/Addition.h"
#include "platform/db/LocalEngineInternal.h"

namespace qvn::db::detail {

void LocalSession::addToField(const FieldAddition &addition)
{
    // The read and the write run in one transaction, which holds the table file from the read on: no other
    // session's write can come between them.
    const bool own = !m_inTransaction;
    if (own)
        beginTransaction(addition.timeoutMs);
    try {
        const TableDef def = use(addition.table, addition.timeoutMs).def;
        checkAddition(def, addition);
        const QList<Row> rows = fetch(additionSearch(addition));
        const std::optional<Row> found = rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
        if (const std::optional<QString> value = addedValue(def, addition, found))
            setFields(def.name, found->id, {addition.field}, {*value}, addition.timeoutMs, false);
        if (own)
            commitTransaction(addition.timeoutMs);
    } catch (...) {
        if (own)
            rollbackTransaction();
        throw;
    }
}

} // namespace qvn::db::detail

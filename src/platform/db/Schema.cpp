/*
 * Case-insensitive look-ups in a table definition; the first match in list order wins.
 */
#include "platform/db/Schema.h"

namespace qvn::db {

const FieldDef *TableDef::field(const QString &n) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int TableDef::indexPosition(const QString &n) const
{
    for (qsizetype i = 0; i < indexes.size(); ++i)
        if (indexes[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return -1;
}

} // namespace qvn::db

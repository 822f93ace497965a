/*
 * Turns the engine-independent initial records into NewRecord entries and hands them, with the
 * company schema, to createDatabase; the randomly made password, or an empty text, goes back to
 * the caller.
 */
#include "platform/db/CompanyDatabase.h"

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

namespace qvn::db {

QString createCompanyDatabase(const QString &folder, const CompanyInitOptions &options)
{
    const CompanyInitContent content = companyInitialContent(options);
    QList<NewRecord> records;
    records.reserve(content.records.size());
    for (const InitialRecord &r : content.records)
        records.append(NewRecord{r.table, r.fields});
    createDatabase(folder, companySchema(), records);
    return content.generatedPassword;
}

} // namespace qvn::db

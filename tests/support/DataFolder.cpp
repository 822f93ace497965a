/*
 * Builds temporary data folders for tests, holding either a company database or the given tables
 * and records. The folder's local engine is created the first time it is asked for.
 */
#include "support/DataFolder.h"

#include "platform/db/CompanyDatabase.h"
#include "platform/db/PasswordHash.h"

namespace qvn::test {

void makeCompany(const QString &folder)
{
    // Sets the lowest hash cost before the company is made, so the ADMIN password is hashed
    // cheaply.
    db::setPasswordHashMinimumCost(true);
    db::CompanyInitOptions options;
    options.companyName = QString::fromLatin1(kCompanyName);
    options.adminPassword = QString::fromLatin1(kAdminPassword);
    db::createCompanyDatabase(folder, options);
}

DataFolder::DataFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(m_dir.errorString()));
    makeCompany(m_dir.path());
}

DataFolder::DataFolder(const QList<db::TableDef> &tables, const QList<db::NewRecord> &records)
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(m_dir.errorString()));
    db::createDatabase(m_dir.path(), tables, records);
}

db::LocalEngine *DataFolder::engine()
{
    // call_once creates exactly one engine even when threads ask at the same moment; later calls
    // return that same engine.
    std::call_once(m_engineMade, [this] { m_engine = std::make_unique<db::LocalEngine>(m_dir.path()); });
    return m_engine.get();
}

} // namespace qvn::test

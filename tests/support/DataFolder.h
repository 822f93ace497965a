#pragma once
// Data folders for tests: a company database, or tables of the test's own, in a temporary folder that goes
// with the object.

#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace qvn::test {

inline constexpr char kCompanyName[] = "Test Company";
inline constexpr char kAdminPassword[] = "Sesame-42";

// Makes a new company database in folder (created when missing) with the test company's name and ADMIN
// password. The password is hashed at the lowest cost: the tests log in often and test no hash strength.
void makeCompany(const QString &folder);

// A data folder of its own, removed with the object, with a local engine on it made when first asked for (a test
// that puts an engine of its own on the folder has only that one). Threads may ask for the engine at once.
class DataFolder {
public:
    // A fresh company database (see makeCompany).
    DataFolder();
    // The test's own tables with their first records.
    DataFolder(const QList<db::TableDef> &tables, const QList<db::NewRecord> &records = {});
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    db::LocalEngine *engine();

private:
    QTemporaryDir m_dir;
    std::once_flag m_engineMade;
    std::unique_ptr<db::LocalEngine> m_engine; // declared after the folder: it goes first
};

} // namespace qvn::test

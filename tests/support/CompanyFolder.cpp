#include "support/CompanyFolder.h"

#include "support/DataFolder.h"

#include "shell/start/ShippedDefaults.h"

#include <QDir>

namespace qvn::test {

// Builds a throwaway company folder inside a QTemporaryDir, adding only the parts the flags ask
// for, and stops the whole test run with qFatal when any part cannot be made. The constructor
// records the current folder, enter() switches to the temporary one, and the destructor switches
// back.
CompanyFolder::CompanyFolder(Parts parts) : m_oldCurrent(QDir::currentPath())
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder: %s", qPrintable(m_dir.errorString()));
    if ((parts & Uls) && !QDir(m_dir.path()).mkdir(QStringLiteral("uls")))
        qFatal("cannot make the uls folder in %s", qPrintable(m_dir.path()));
    QString error;
    if ((parts & ShippedDefaults) && !WriteShippedDefaults(m_dir.path(), &error))
        qFatal("cannot write the shipped default files: %s", qPrintable(error));
    if (parts & Company)
        makeCompany(dataPath());
}

CompanyFolder::~CompanyFolder()
{
    QDir::setCurrent(m_oldCurrent);
}

QString CompanyFolder::ulsPath(const QString &name) const
{
    const QString uls = m_dir.filePath(QStringLiteral("uls"));
    // An empty name gives the uls folder itself; the path is returned even when the Uls part was
    // never made.
    return name.isEmpty() ? uls : uls + QLatin1Char('/') + name;
}

void CompanyFolder::enter()
{
    if (!QDir::setCurrent(m_dir.path()))
        qFatal("cannot enter %s", qPrintable(m_dir.path()));
}

} // namespace qvn::test

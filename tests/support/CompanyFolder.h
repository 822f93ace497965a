#pragma once
// A company's folder as a workstation starts the program in it, in a temporary folder: on request its "uls"
// folder (the workstation's settings), the default settings files the program ships, and the company database
// in "data". The current folder the object found is current again when it goes.

#include <QFlags>
#include <QString>
#include <QTemporaryDir>

namespace qvn::test {

class CompanyFolder {
public:
    enum Part {
        Empty = 0,
        Uls = 1,             // the "uls" folder, empty
        ShippedDefaults = 2, // the shipped default settings files beside it
        Company = 4,         // a fresh company database in "data" (see makeCompany)
    };
    Q_DECLARE_FLAGS(Parts, Part)

    explicit CompanyFolder(Parts parts = Empty);
    ~CompanyFolder();
    CompanyFolder(const CompanyFolder &) = delete;
    CompanyFolder &operator=(const CompanyFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString dataPath() const { return m_dir.filePath(QStringLiteral("data")); }
    QString ulsPath(const QString &name = QString()) const;

    // Makes it the current folder, as the program's start folder is.
    void enter();

private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CompanyFolder::Parts)

} // namespace qvn::test

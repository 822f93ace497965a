#pragma once
// A new company database: every table of the company schema with its indexes and the initial
// records, in a folder that holds no table files yet.

#include "platform/db/CompanyInit.h"

#include <QString>

namespace qvn::db {

// Creates the fifteen table files in folder (created when missing). Returns the password made
// at random for the ADMIN user when options gave none (to be shown once, never stored), else
// an empty text. Throws DbError (Io: the folder already holds table files or cannot be
// written) and what companyInitialContent() throws for a password that cannot be used.
QString createCompanyDatabase(const QString &folder, const CompanyInitOptions &options);

} // namespace qvn::db

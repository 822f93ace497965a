#pragma once
// Loading the company settings: the company record (table `Global`) into the globals of CompanyGlobals.h, and
// the payment terms.

#include "shell/common/CompanyGlobals.h"

#include <QString>
#include <QStringList>

namespace qvn::db {
class Table;
}

// Copies the first record of the company table into the globals. Right after the date order is taken, the
// short date format follows it ("dd/mm/yyyy" for "D", "mm/dd/yyyy" otherwise) and today's date in that
// format goes into InvTodayDate and POTodayDate. The table must be open.
void LoadGlobalSettingsFrom(qvn::db::Table *global);
// The same on the data module's `VarTbl`.
void LoadGlobalSettings();

// The payment terms, in the order of the index "ts", read from `ITerms` (opened and closed again). The terms
// selection dialog shows them (LoadTermsList in SelTerms.h).
QStringList LoadTermsListFrom(qvn::db::Table *terms);

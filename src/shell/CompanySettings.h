#pragma once
// Company settings read everywhere, loaded from the company record (table `Global`) at login.
//
// Each global is a fixed-width text: a longer value is cut to its width when loaded.

#include <QString>
#include <QStringList>

namespace qvn::db {
class Table;
}

// Display order of dates: "M" month first ("mm/dd/yyyy"), "D" day first ("dd/mm/yyyy").
extern QString DateOrder;

extern QString CompanyName;      // 35, trimmed
extern QString CompanyAddr1;     // 40
extern QString CompanyAddr2;
extern QString CompanyAddr3;
extern QString CompanyAddr4;
extern QString CompanyPhone;     // 35
extern QString SalesMsg1;        // 78
extern QString SalesMsg2;
extern QString SalesMsg3;
extern QString SalesMsg4;
extern QString AgingDays1;       // 3, as stored (may carry blanks)
extern QString AgingDays2;
extern QString AgingDays3;
extern QString AgingCaption1;    // 10
extern QString AgingCaption2;
extern QString AgingCaption3;
extern QString AuditTrail;       // 1: "Y" audit trail required
extern QString TaxRate;          // 6
extern QString CalcTax;          // 1
extern QString TaxCaption;       // 10
extern QString DefaultTerms;     // 35, trimmed
extern QString CopyCustAddr;     // 1, trimmed
extern QString CopyVendAddr;     // 1, trimmed
extern QString BarCodeType;      // 1, trimmed: "C", "U", "E"
extern QString BarCodesOnInv;    // 1, trimmed
extern QString BarCodesOnPO;     // 1, trimmed
extern QString BarCodeInvNos;    // 1, trimmed
extern QString BarCodePONos;     // 1, trimmed
extern QString BarCodesOnLabels; // 1, trimmed
extern QString CurrencySymbol;   // 3, trimmed
extern QString POShipTo1;        // 40, trimmed
extern QString POShipTo2;
extern QString POShipTo3;
extern QString POShipTo4;
extern QString POMessage1;       // 78, trimmed
extern QString POMessage2;
extern QString POMessage3;
extern QString POMessage4;
extern QString LastRepeatDate;   // 10

// Copies the first record of the company table into the globals. Right after the date order is taken, the
// short date format follows it ("dd/mm/yyyy" for "D", "mm/dd/yyyy" otherwise) and today's date in that
// format goes into InvTodayDate and POTodayDate. The table must be open.
void LoadGlobalSettingsFrom(qvn::db::Table *global);
// The same on the data module's `VarTbl`.
void LoadGlobalSettings();

// The payment terms, in the order of the index "ts", read from `ITerms` (opened and closed again). The terms
// selection dialog shows them.
QStringList LoadTermsListFrom(qvn::db::Table *terms);
QStringList LoadTermsList();

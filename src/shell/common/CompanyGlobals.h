#pragma once
// Company settings read everywhere: the company record (table `Global`) as the login loaded it.
//
// Each global is a fixed-width text: a longer value is cut to its width when loaded.

#include "platform/core/DateFormat.h"

#include <QString>

// Display order of dates: "M" month first ("mm/dd/yyyy"), "D" day first ("dd/mm/yyyy").
extern QString DateOrder;
// The short date pattern of the date order: day first for "D", month first otherwise.
qvn::ShortDatePattern CompanyDatePattern();

extern QString CompanyName;  // 35, trimmed
extern QString CompanyAddr1; // 40
extern QString CompanyAddr2;
extern QString CompanyAddr3;
extern QString CompanyAddr4;
extern QString CompanyPhone; // 35
extern QString SalesMsg1;    // 78
extern QString SalesMsg2;
extern QString SalesMsg3;
extern QString SalesMsg4;
extern QString AgingDays1; // 3, as stored (may carry blanks)
extern QString AgingDays2;
extern QString AgingDays3;
extern QString AgingCaption1; // 10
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
extern QString POMessage1; // 78, trimmed
extern QString POMessage2;
extern QString POMessage3;
extern QString POMessage4;
extern QString LastRepeatDate; // 10

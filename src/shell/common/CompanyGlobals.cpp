/*
 * Defines the company setting globals, which stay empty until loaded, except the date order, which
 * starts month first. It also maps the date order to a short date pattern.
 */
#include "shell/common/CompanyGlobals.h"

QString DateOrder = QStringLiteral("M");

qvn::ShortDatePattern CompanyDatePattern()
{
    // Only an exact upper-case "D" selects day first; anything else, lower-case "d" included,
    // gives month first.
    return DateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst;
}

QString CompanyName;
QString CompanyAddr1;
QString CompanyAddr2;
QString CompanyAddr3;
QString CompanyAddr4;
QString CompanyPhone;
QString SalesMsg1;
QString SalesMsg2;
QString SalesMsg3;
QString SalesMsg4;
QString AgingDays1;
QString AgingDays2;
QString AgingDays3;
QString AgingCaption1;
QString AgingCaption2;
QString AgingCaption3;
QString AuditTrail;
QString TaxRate;
QString CalcTax;
QString TaxCaption;
QString DefaultTerms;
QString CopyCustAddr;
QString CopyVendAddr;
QString BarCodeType;
QString BarCodesOnInv;
QString BarCodesOnPO;
QString BarCodeInvNos;
QString BarCodePONos;
QString BarCodesOnLabels;
QString CurrencySymbol;
QString POShipTo1;
QString POShipTo2;
QString POShipTo3;
QString POShipTo4;
QString POMessage1;
QString POMessage2;
QString POMessage3;
QString POMessage4;
QString LastRepeatDate;

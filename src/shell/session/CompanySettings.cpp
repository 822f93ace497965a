/*
 * Fills the company globals from the first record of the company table and reads the payment terms
 * list. Each field comes from one of two tables of field, destination global, width and trim flag.
 * `LoadGlobalSettingsFrom` loads the first table, then sets the short date format from
 * `DateOrder`, then loads the second. The order matters because today's date is written into
 * InvTodayDate and POTodayDate in the new format.
 */
#include "shell/session/CompanySettings.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Table.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"

#include <QDate>

namespace {

// `field` is the column name, `global` the string that receives it, `width` the number of
// characters kept, and `trimmed` whether surrounding spaces are stripped before the cut.
struct GlobalField {
    const char *field;
    QString *global;
    int width;
    bool trimmed;
};

// In the order of the company record; the date order and the audit trail switch come before the fields
// that follow them, as the short date format is set right after those two.
const GlobalField kBeforeDateFormat[] = {
    {"DCName", &CompanyName, 35, true},   {"DCAdd1", &CompanyAddr1, 40, false}, {"DCAdd2", &CompanyAddr2, 40, false},
    {"DCAdd3", &CompanyAddr3, 40, false}, {"DCAdd4", &CompanyAddr4, 40, false}, {"DCPhone", &CompanyPhone, 35, false},
    {"DCSM1", &SalesMsg1, 78, false},     {"DCSM2", &SalesMsg2, 78, false},     {"DCSM3", &SalesMsg3, 78, false},
    {"DCSM4", &SalesMsg4, 78, false},     {"CAG1", &AgingDays1, 3, false},      {"CAG2", &AgingDays2, 3, false},
    {"CAG3", &AgingDays3, 3, false},      {"CAGT1", &AgingCaption1, 10, false}, {"CAGT2", &AgingCaption2, 10, false},
    {"CAGT3", &AgingCaption3, 10, false}, {"DCDispDate", &DateOrder, 1, false}, {"DCNum", &AuditTrail, 1, false},
};

// These fields are loaded only after the short date format and today's dates are set.
const GlobalField kAfterDateFormat[] = {
    {"DCTaxRate", &TaxRate, 6, false},         {"DCCalcTax", &CalcTax, 1, false},
    {"DCTaxHead", &TaxCaption, 10, false},     {"dcdefterms", &DefaultTerms, 35, true},
    {"TcCopyCustAdd", &CopyCustAddr, 1, true}, {"TcCopyVendAdd", &CopyVendAddr, 1, true},
    {"TCBCType", &BarCodeType, 1, true},       {"TcBConInv", &BarCodesOnInv, 1, true},
    {"TcBConPO", &BarCodesOnPO, 1, true},      {"TcBCInvNos", &BarCodeInvNos, 1, true},
    {"TcBCPONos", &BarCodePONos, 1, true},     {"TcBConLbls", &BarCodesOnLabels, 1, true},
    {"CurrSymbol", &CurrencySymbol, 3, true},  {"TPOSAdd1", &POShipTo1, 40, true},
    {"TPOSAdd2", &POShipTo2, 40, true},        {"TPOSAdd3", &POShipTo3, 40, true},
    {"TPOSAdd4", &POShipTo4, 40, true},        {"TcPOMsg1", &POMessage1, 78, true},
    {"TcPOMsg2", &POMessage2, 78, true},       {"TcPOMsg3", &POMessage3, 78, true},
    {"TcPOMsg4", &POMessage4, 78, true},       {"DcLReoccrD", &LastRepeatDate, 10, false},
};

void load(qvn::db::Table *global, const GlobalField &f)
{
    // With `trimmed` set, the spaces go first and the width is counted after. For example, "  Acme
    // " with width 3 gives "Acm". Untrimmed, the leading spaces count towards the width and the
    // same value gives "  A".
    QString value = global->fieldByName(QString::fromLatin1(f.field)).asString();
    if (f.trimmed)
        value = value.trimmed();
    *f.global = value.left(f.width);
}

} // namespace

void LoadGlobalSettingsFrom(qvn::db::Table *global)
{
    // Only the first record is read; any further records in the table are ignored.
    global->first();
    for (const GlobalField &f : kBeforeDateFormat)
        load(global, f);
    // Only "D" gives day first; any other value, including empty, gives month first.
    qvn::setShortDateFormat(DateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                            : qvn::ShortDatePattern::MonthFirst);
    // Depends on the format set just above, so these two steps must stay in this order.
    InvTodayDate = POTodayDate = qvn::formatShortDate(QDate::currentDate());
    for (const GlobalField &f : kAfterDateFormat)
        load(global, f);
}

void LoadGlobalSettings()
{
    LoadGlobalSettingsFrom(DataModule1->VarTbl);
}

QStringList LoadTermsListFrom(qvn::db::Table *terms)
{
    QStringList list;
    // The table is opened and closed here whatever state it was in. An empty table gives an empty
    // list.
    terms->open();
    terms->setIndexName(QStringLiteral("ts"));
    for (terms->first(); !terms->eof(); terms->next())
        list << terms->fieldByName(QStringLiteral("term")).asString();
    terms->close();
    return list;
}

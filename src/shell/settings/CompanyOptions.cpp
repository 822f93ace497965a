/*
 * Moves the company options between a CompanyOptions record, the single row of the global table,
 * the five counter tables and a marker file in the start folder. ReadCompanyOptions fills the
 * record from the first global row and from the last row of each counter table.
 * CheckCompanyOptions judges a typed record against the shown one and returns messages tagged with
 * a tab and a focus box. SaveCompanyOptions writes an accepted record in one transaction,
 * appending a row only to counters that changed. Table-driven field lists are walked in both
 * directions, so reading and writing stay symmetric.
 */
#include "shell/settings/CompanyOptions.h"

#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/files/FileLookup.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/NumberBoxes.h"
#include "shell/common/StartFolder.h"
#include "shell/session/CompanySettings.h"
#include "shell/session/DataModule.h"
#include "shell/settings/SettingsRecords.h"
#include "shell/start/StartSteps.h"

#include <QFile>

#include <algorithm>

#include <optional>

using qvn::ui::MsgType;

// Row i must describe the counter whose value is i, because callers index both this array and
// CompanyOptions::counters with the Counter value. Each row gives the counter, its stored column,
// its focus box name, the word used in messages and the message caption.
const std::array<CounterDef, kCounterCount> &CounterDefs()
{
    static const std::array<CounterDef, kCounterCount> defs = {{
        {Counter::Invoice, "nxtnum", "NextIno", "invoice", "Next Invoice Number", 7},
        {Counter::Customer, "Ncnum", "CNxtCustNo", "customer", "Next Customer Number", 6},
        {Counter::PurchaseOrder, "pnumber", "NextPONo", "PO", "Next PO Number", 7},
        {Counter::Receiver, "NRecNo", "NextRecvNo", "receiver", "Next Receiver Number", 7},
        {Counter::Vendor, "nvnum", "NextVendorNo", "vendor", "Next Vendor Number", 7},
    }};
    return defs;
}

// Table that holds a counter's history: ReadCompanyOptions takes its last row and
// SaveCompanyOptions appends to it.
qvn::db::Table *CounterTable(TDataModule1 &dm, Counter counter)
{
    switch (counter) {
    case Counter::Invoice: return dm.nxtnumTbl;
    case Counter::Customer: return dm.nxtcnotbl;
    case Counter::PurchaseOrder: return dm.NxtPONumbTbl;
    case Counter::Receiver: return dm.NxtRecvNumbTbl;
    case Counter::Vendor: return dm.NxtVenNumbTbl;
    }
    return nullptr;
}

namespace {

// The text fields of `Global` and where the options keep them; `trimmed` fields are stored without blanks
// around them.
struct TextField {
    const char *field;
    // single points at the record member for a one-column field.
    QString CompanyOptions::*single = nullptr;
    bool trimmed = false;
};

// N consecutive columns feeding one array member; trimmed applies to all N of them.
template <std::size_t N>
struct TextFields {
    const char *fields[N];
    std::array<QString, N> CompanyOptions::*array;
    bool trimmed;
};

const QList<TextField> &singleTextFields()
{
    static const QList<TextField> list = {
        {"DCName", &CompanyOptions::name},
        {"DCPhone", &CompanyOptions::phone},
        {"DCTaxRate", &CompanyOptions::taxRate},
        {"DCTaxHead", &CompanyOptions::taxHeading},
        {"CurrSymbol", &CompanyOptions::currency, true},
    };
    return list;
}

// Ship-to and PO message lines are trimmed on both read and write; address lines, sales messages,
// aging days and captions keep their blanks.
const TextFields<4> kAddress{{"DCAdd1", "DCAdd2", "DCAdd3", "DCAdd4"}, &CompanyOptions::address, false};
const TextFields<4> kSales{{"DCSM1", "DCSM2", "DCSM3", "DCSM4"}, &CompanyOptions::salesMessages, false};
const TextFields<4> kShipTo{{"TPOSAdd1", "TPOSAdd2", "TPOSAdd3", "TPOSAdd4"}, &CompanyOptions::poShipTo, true};
const TextFields<4> kPOMessages{{"TcPOMsg1", "TcPOMsg2", "TcPOMsg3", "TcPOMsg4"}, &CompanyOptions::poMessages, true};
const TextFields<3> kAgingDays{{"CAG1", "CAG2", "CAG3"}, &CompanyOptions::agingDays, false};
const TextFields<3> kAgingCaptions{{"CAGT1", "CAGT2", "CAGT3"}, &CompanyOptions::agingCaptions, false};

// Flags are stored as "Y" or "N". On read only an exact "Y" counts as set, so any other text reads
// as false.
struct FlagField {
    const char *field;
    bool CompanyOptions::*flag;
};

const QList<FlagField> &flagFields()
{
    static const QList<FlagField> list = {
        {"DCNum", &CompanyOptions::auditTrail},
        {"DCCalcTax", &CompanyOptions::calcTax},
        {"TcCopyCustAdd", &CompanyOptions::copyCustomerAddress},
        {"TcCopyVendAdd", &CompanyOptions::copyVendorAddress},
        {"TcBConInv", &CompanyOptions::barCodesOnInvoices},
        {"TcBConPO", &CompanyOptions::barCodesOnPOs},
        {"TcBCInvNos", &CompanyOptions::barCodeInvoiceNumbers},
        {"TcBCPONos", &CompanyOptions::barCodePONumbers},
        {"TcBConLbls", &CompanyOptions::barCodesOnLabels},
    };
    return list;
}

QString fieldText(qvn::db::Table *t, const char *field)
{
    return t->fieldByName(QString::fromLatin1(field)).asString();
}

void setField(qvn::db::Table *t, const char *field, const QString &value)
{
    t->fieldByName(QString::fromLatin1(field)).setAsString(value);
}

template <std::size_t N>
void readFields(qvn::db::Table *t, const TextFields<N> &f, CompanyOptions &o)
{
    for (std::size_t i = 0; i < N; ++i) {
        const QString v = fieldText(t, f.fields[i]);
        (o.*f.array)[i] = f.trimmed ? v.trimmed() : v;
    }
}

template <std::size_t N>
void writeFields(qvn::db::Table *t, const TextFields<N> &f, const CompanyOptions &o)
{
    for (std::size_t i = 0; i < N; ++i)
        setField(t, f.fields[i], f.trimmed ? (o.*f.array)[i].trimmed() : (o.*f.array)[i]);
}

// Leaves an already open table where it is; callers move to the first or last row themselves.
void openIfClosed(qvn::db::Table *t)
{
    if (!t->isOpen())
        t->open();
}

// All counter messages land on the General tab, focused on the counter's box from CounterDefs, for
// example "NextIno" for invoices.
OptionsMessage generalRefusal(const CounterDef &c, const QString &text)
{
    return {text, QString::fromLatin1(c.caption), MsgType::Warning, OptionsTab::General, QString::fromLatin1(c.box)};
}

std::optional<qvn::Decimal> number(const QString &text)
{
    return qvn::Decimal::fromText(text.trimmed());
}

// The rules every counter box answers to beyond the invoice and customer boxes' own: a number, and not below
// the last number in use, or the next draw would repeat numbers already given out.
std::optional<OptionsMessage> counterRefusal(const CounterDef &c, const QString &typed, const QString &shown)
{
    const QString name = QString::fromLatin1(c.name);
    const std::optional<qvn::Decimal> value = number(typed);
    if (!value)
        return generalRefusal(c, QStringLiteral("The last %1 number is not a valid number.").arg(name));
    const std::optional<qvn::Decimal> inUse = number(shown);
    // Example: with shown "1050", a typed "1049" is refused and "1060" passes. Where the shown
    // text gives no number, the floor rule is skipped.
    if (inUse && *value < *inUse)
        return generalRefusal(c, QStringLiteral("The last %1 number cannot be set below %2, the last %1 number "
                                                "in use. Numbers below it have been given out already.")
                                     .arg(name, shown.trimmed()));
    return std::nullopt;
}

int agingDays(const QString &text)
{
    // QString::toInt gives 0 for text that is not an integer, so such days compare as 0.
    return text.trimmed().toInt();
}

} // namespace

// Reads from the first row of the global table. Flags, bar code type and date order are normalized
// so the dialog always gets a value it can show.
CompanyOptions ReadCompanyOptions(TDataModule1 &dm, const QString &startFolder)
{
    CompanyOptions o;
    qvn::db::Table *global = dm.VarTbl;
    openIfClosed(global);
    global->first();
    for (const TextField &f : singleTextFields()) {
        const QString v = fieldText(global, f.field);
        o.*f.single = f.trimmed ? v.trimmed() : v;
    }
    readFields(global, kAddress, o);
    readFields(global, kSales, o);
    readFields(global, kShipTo, o);
    readFields(global, kPOMessages, o);
    readFields(global, kAgingDays, o);
    readFields(global, kAgingCaptions, o);
    for (const FlagField &f : flagFields())
        o.*f.flag = fieldText(global, f.field) == QLatin1String("Y");
    o.defaultTerms = fieldText(global, "dcdefterms");
    // The date order comes from the DateOrder value already held in memory, not from this row;
    // anything other than "M" or "D" becomes empty.
    o.dateOrder = (DateOrder == QLatin1String("M") || DateOrder == QLatin1String("D")) ? DateOrder : QString();
    const QString type = fieldText(global, "TCBCType").trimmed();
    // Example: a stored " E " trims to "E", while an empty or unknown type reads as 'C'.
    o.barCodeType = (type == QLatin1String("U") || type == QLatin1String("E")) ? type.at(0) : QLatin1Char('C');

    for (const CounterDef &c : CounterDefs()) {
        qvn::db::Table *t = CounterTable(dm, c.counter);
        openIfClosed(t);
        t->last();
        // An empty counter table gives an empty counter text; otherwise the value is the last
        // row's column, trimmed.
        o.counters[std::size_t(c.counter)] = t->isEmpty() ? QString() : fieldText(t, c.field).trimmed();
    }
    // Server start counts as on when the marker file exists under this exact name in the start
    // folder.
    o.startServer = QFile::exists(startFolder + QLatin1Char('/') + QString::fromLatin1(kLocalServerMarker));
    return o;
}

// Works on a copy of typed. Early refusals return before the defaults or any later check. The two
// aging rules are gathered together and only block acceptance at the end.
OptionsCheck CheckCompanyOptions(const CompanyOptions &typed, const CompanyOptions &shown,
                                 const CustomerNumberTaken &customerNumberTaken)
{
    OptionsCheck check;
    check.options = typed;
    CompanyOptions &o = check.options;

    if (o.name.trimmed().isEmpty()) {
        check.messages << OptionsMessage{QStringLiteral("A company name is required."),
                                         QStringLiteral("Invalid Company Name"), MsgType::Information,
                                         OptionsTab::AddressTaxes, QStringLiteral("CName")};
        return check;
    }

    // What is typed is stored as typed (and read as 0 where it is no number): such a box is refused instead.
    const QList<NumberBox> numbers{
        {o.taxRate, QStringLiteral("Tax Rate"), QStringLiteral("TaxCRate"), NumberKind::Plain},
        {o.agingDays[0], QStringLiteral("Aging Category 1 days"), QStringLiteral("CAVal1"), NumberKind::Whole},
        {o.agingDays[1], QStringLiteral("Aging Category 2 days"), QStringLiteral("CAVal2"), NumberKind::Whole},
        {o.agingDays[2], QStringLiteral("Aging Category 3 days"), QStringLiteral("CAVal3"), NumberKind::Whole},
    };
    // box is the index into numbers: 0 is the tax rate on Address/Taxes, and the others are aging
    // days.
    if (const std::optional<NumberRefusal> bad = CheckNumberBoxes(numbers)) {
        check.messages << OptionsMessage{bad->text, bad->caption, MsgType::Warning,
                                         bad->box == 0 ? OptionsTab::AddressTaxes : OptionsTab::AgingTerms, bad->focus};
        return check;
    }

    for (QString &days : o.agingDays)
        if (days.trimmed().isEmpty())
            days = QStringLiteral("0");
    if (o.taxRate.trimmed().isEmpty())
        o.taxRate = QStringLiteral("0.00");

    // Aging refusals do not return early: the counter checks still run, so one Save can report
    // aging and counter problems together.
    bool agingRefused = false;
    // Example: days 30, 60, 61 pass the first rule (60 > 30) but fail the second (61 < 60 + 2), so
    // category 3 is refused. Days 30, 60, 90 pass both rules.
    if (agingDays(o.agingDays[1]) <= agingDays(o.agingDays[0])) {
        agingRefused = true;
        check.messages << OptionsMessage{
            QStringLiteral("The aging days for category 2 must be greater than category 1."),
            QStringLiteral("Aging Category 2"), MsgType::Information, OptionsTab::AgingTerms, QStringLiteral("CAVal2")};
    }
    if (agingDays(o.agingDays[2]) < agingDays(o.agingDays[1]) + 2) {
        agingRefused = true;
        check.messages << OptionsMessage{
            QStringLiteral("The aging days for category 3 must be greater than category 2 by at least 2 days."),
            QStringLiteral("Aging Category 3"), MsgType::Information, OptionsTab::AgingTerms, QStringLiteral("CAVal3")};
    }

    const auto &defs = CounterDefs();
    const CounterDef &invoice = defs[std::size_t(Counter::Invoice)];
    const CounterDef &customer = defs[std::size_t(Counter::Customer)];
    const QString invoiceNo = o.counters[std::size_t(Counter::Invoice)].trimmed();
    const QString customerNo = o.counters[std::size_t(Counter::Customer)].trimmed();
    // Invoice and customer numbers need at least two characters and must pass IsValidNumber before
    // the general counter rules apply to them.
    if (invoiceNo.size() < 2) {
        check.messages << generalRefusal(
            invoice,
            QStringLiteral("Please enter a next invoice number that is between 2 and 7 characters in length."));
        return check;
    }
    if (!IsValidNumber(invoiceNo)) {
        check.messages << generalRefusal(invoice, QStringLiteral("The next invoice number is not a valid number."));
        return check;
    }
    if (customerNo.size() < 2) {
        check.messages << generalRefusal(
            customer,
            QStringLiteral("Please enter a next customer number that is between 2 and 6 characters in length."));
        return check;
    }
    if (!IsValidNumber(customerNo)) {
        check.messages << generalRefusal(customer, QStringLiteral("The next customer number is not a valid number."));
        return check;
    }
    // Runs whether or not the customer number changed; an empty callback skips it.
    if (customerNumberTaken && customerNumberTaken(customerNo)) {
        check.messages << generalRefusal(customer,
                                         QStringLiteral("That customer number already exists. You will need to use a "
                                                        "different next/starting customer number."));
        return check;
    }
    // Only changed counters meet counterRefusal, and the first refusal ends the check.
    for (const CounterDef &c : defs) {
        const std::size_t i = std::size_t(c.counter);
        if (o.counters[i].trimmed() == shown.counters[i].trimmed())
            continue; // unchanged: nothing is written for it
        if (const std::optional<OptionsMessage> refusal = counterRefusal(c, o.counters[i], shown.counters[i])) {
            check.messages << *refusal;
            return check;
        }
    }
    // accepted is true only when every step above passed and neither aging rule fired.
    check.accepted = !agingRefused;
    return check;
}

// Looks up the number on the custno index and closes the table on both paths, so the table is left
// closed even if it was open before. An error is rethrown after closing.
bool CustomerNumberInUse(qvn::db::Table &customers, const QString &number)
{
    const QString wanted = number.trimmed();
    customers.open();
    bool taken = false;
    try {
        customers.setIndexName(QStringLiteral("custno"));
        customers.setKey();
        customers.fieldByName(QStringLiteral("CustNo")).setAsString(wanted);
        taken = customers.gotoKey();
    } catch (...) {
        customers.close();
        throw;
    }
    customers.close();
    return taken;
}

void SaveCompanyOptions(TDataModule1 &dm, const CompanyOptions &o, const CompanyOptions &shown)
{
    qvn::db::Database *db = dm.ThisDB;
    qvn::db::Table *global = dm.VarTbl;
    // One transaction covers the global row and any appended counter rows; the commit comes only
    // after every post.
    db->startTransaction();
    try {
        openIfClosed(global);
        global->first();
        global->edit();
        for (const TextField &f : singleTextFields())
            setField(global, f.field, f.trimmed ? (o.*f.single).trimmed() : o.*f.single);
        writeFields(global, kAddress, o);
        writeFields(global, kSales, o);
        writeFields(global, kShipTo, o);
        writeFields(global, kPOMessages, o);
        writeFields(global, kAgingDays, o);
        writeFields(global, kAgingCaptions, o);
        for (const FlagField &f : flagFields())
            setField(global, f.field, o.*f.flag ? QStringLiteral("Y") : QStringLiteral("N"));
        // An empty date order leaves the stored display date untouched.
        if (o.dateOrder == QLatin1String("M") || o.dateOrder == QLatin1String("D"))
            setField(global, "DCDispDate", o.dateOrder);
        setField(global, "dcdefterms", o.defaultTerms);
        setField(global, "TCBCType", QString(o.barCodeType));
        global->post();

        // A changed counter gets a new row rather than an update, so earlier numbers stay as
        // history and the new one becomes the last row ReadCompanyOptions reads.
        for (const CounterDef &c : CounterDefs()) {
            const std::size_t i = std::size_t(c.counter);
            const QString value = o.counters[i].trimmed();
            if (value == shown.counters[i].trimmed())
                continue;
            qvn::db::Table *t = CounterTable(dm, c.counter);
            openIfClosed(t);
            t->append();
            setField(t, c.field, value);
            t->post();
        }
        db->commit();
    } catch (...) {
        // Errors from cancel are swallowed so that the rollback and the rethrow still run; the
        // caller sees the first error.
        try {
            global->cancel();
        } catch (...) {
        }
        db->rollback();
        throw;
    }
    // The settings in memory are reloaded from the saved row only after the commit, and then the
    // table is closed.
    LoadGlobalSettingsFrom(global);
    global->close();
}

bool ApplyServerStartMarker(const QString &startFolder, bool startServer)
{
    // A marker that is there already stays as it was made.
    if (startServer && qvn::fileExistsNoCase(startFolder, QString::fromLatin1(kLocalServerMarker)))
        return true;
    // Any other case goes to SetMarkerFile with the user options file name and the wanted state.
    // Its result reaches ShowGlobalOptions, which warns when it is false.
    return SetMarkerFile(startFolder, QString::fromLatin1(kLocalServerMarker), QString::fromLatin1(qvn::kUserOptsFile),
                         startServer);
}

#pragma once
// The company options apart from their dialog: the company record (`Global`) and the last numbers of the five
// counters as the dialog shows them, the checks of its Save button, and the save that writes the record and
// the changed counters in one transaction.

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class TDataModule1;

namespace qvn::db {
class Table;
}

// The five counters, in the order the save writes them.
enum class Counter { Invoice, Customer, PurchaseOrder, Receiver, Vendor };
inline constexpr int kCounterCount = 5;

struct CounterDef {
    Counter counter;
    const char *field;   // the number's field in the counter table
    const char *box;     // the dialog's box ("NextIno")
    const char *name;    // "invoice", as the messages name it
    const char *caption; // "Next Invoice Number"
    int width;           // characters the box takes
};
const std::array<CounterDef, kCounterCount> &CounterDefs();
qvn::db::Table *CounterTable(TDataModule1 &dm, Counter counter);

// Everything the dialog edits, as its controls hold it.
struct CompanyOptions {
    QString name;
    std::array<QString, 4> address;
    QString phone; // the fifth address line
    bool calcTax = false;
    QString taxRate;
    QString taxHeading;
    std::array<QString, 4> poShipTo;
    std::array<QString, 3> agingCaptions;
    std::array<QString, 3> agingDays;
    QString defaultTerms;
    QString dateOrder; // "M", "D", or empty when neither button is chosen
    bool auditTrail = false;
    QString currency;
    std::array<QString, kCounterCount> counters; // last numbers, in CounterDefs() order
    bool copyCustomerAddress = false;
    bool copyVendorAddress = false;
    bool startServer = false; // "lastserv.dat" in the start folder
    std::array<QString, 4> salesMessages;
    std::array<QString, 4> poMessages;
    QChar barCodeType = QLatin1Char('C'); // 'C' Code 39, 'U' UPC-A, 'E' EAN-13
    bool barCodesOnInvoices = false;
    bool barCodesOnPOs = false;
    bool barCodeInvoiceNumbers = false;
    bool barCodePONumbers = false;
    bool barCodesOnLabels = false;

    friend bool operator==(const CompanyOptions &, const CompanyOptions &) = default;
};

// The record and the counters' last numbers (trimmed) as the dialog shows them; the date order comes from
// the session's DateOrder, as the company settings loaded it. Opens `Global` and the counter tables when they
// are closed and leaves them open. A failure of the server is thrown as the engine's error.
CompanyOptions ReadCompanyOptions(TDataModule1 &dm, const QString &startFolder);

// The dialog's tabs, which a refusal brings forward.
enum class OptionsTab { AddressTaxes, AgingTerms, General, SalesMessage, BarCodes };

struct OptionsMessage {
    QString text;
    QString caption;
    qvn::ui::MsgType type = qvn::ui::MsgType::Information;
    OptionsTab tab = OptionsTab::AddressTaxes;
    QString focus; // object name of the box that gets the focus
};

struct OptionsCheck {
    bool accepted = false;
    CompanyOptions options;         // the input with empty aging days as "0" and an empty tax rate as "0.00"
    QList<OptionsMessage> messages; // in the order they are shown
};

// Whether a customer holds exactly this number. Numbers stored with a user letter ("1002A") do not count: the
// last number drawn is always on file that way, and it must stay savable.
using CustomerNumberTaken = std::function<bool(const QString &number)>;

// The checks of Save, in order. The aging days must rise (each category below the next, the third at least two
// days above the second); those refusals let the checks below run too, so the user sees every aging fault with
// the next one. The other refusals stop at the first. A counter may not be set below the last number in use
// (the number shown), nor to something that is not a number.
OptionsCheck CheckCompanyOptions(const CompanyOptions &typed, const CompanyOptions &shown,
                                 const CustomerNumberTaken &customerNumberTaken);

// The customer number check on the table `Customer` (opened and closed again): an exact look-up on "custno".
bool CustomerNumberInUse(qvn::db::Table &customers, const QString &number);

// In one transaction: the record with every field of the dialog, then for each counter whose box differs from
// what was shown a new record with the box's number. Any error rolls everything back and is thrown on. After
// the commit the company settings are loaded again and `Global` is closed.
void SaveCompanyOptions(TDataModule1 &dm, const CompanyOptions &options, const CompanyOptions &shown);

// The local server marker follows the "Start Server Automatically" box: made as a copy of "useropts.qvs" (or
// empty when that cannot be read) when ticked, removed when not. Returns false when it could not be changed.
bool ApplyServerStartMarker(const QString &startFolder, bool startServer);

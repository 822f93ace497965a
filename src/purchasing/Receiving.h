#pragma once
// Receiving goods against a purchase order: the lines of an order with what each received so far, the checks of
// a receipt, and its posting.
//
// A receipt is booked whole or not at all: the stock of the products, the receipt on the order's lines (the first
// into the "P" line itself, each later one as an "L" row) and the order's received date are written in one
// transaction, while the order's header is locked for this workstation, so a second workstation booking the same
// order is refused with the locked-record message. A receiver number drawn from `RecvTbl` is drawn before, in a
// transaction of its own, and stays used when the posting fails; a receipt refused for what can be seen before the
// draw draws none. Quantities are exact decimals throughout.

#include "invoicing/Notice.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qvn::db {
class Table;
} // namespace qvn::db

inline constexpr char kReceivingCaption[] = "Receiving Wizard";
inline constexpr char kAutoReceiver[] = "*AUTO*";
// The width of `DtlRecNum`: the user id letter and the receiver number together.
inline constexpr int kReceiverNumberWidth = 10;

// One listed "P" line, as the wizard's grid shows it.
struct ReceivingRow {
    QString description; // DtlDesc2 trimmed
    QString code;        // DtlPCode trimmed
    QString unitCost;    // DtlUnitPr trimmed
    QString ordered;     // DtlQuan trimmed
    QString type;        // DtlType
    QString toDate;      // received so far for this product
    QString inToday = QStringLiteral("0");
    QString balance; // ordered - to date - in today
};

struct ReceivingList {
    QString poKey;
    std::vector<ReceivingRow> rows;
    qvn::Decimal ordered;  // every line of the order, listed or not
    qvn::Decimal received; // every receipt of the order
    qvn::Decimal open() const { return ordered - received; }
};

// The key of an order from the PO number box: trimmed, upper-cased, the whole ten characters of a PO number.
QString ReceivingKey(const QString &box);

// The lines of the order (only those with a product code), in product code order; openOnly leaves out the lines
// whose balance is 0. Reads by index "reccontrol" of lines and takes the rows of that number only ("U1" none of
// "U101").
ReceivingList LoadReceiving(qvn::db::Table &lines, const QString &poBox, bool openOnly);

// Bal. Due of a row: ordered - to date - in today, each text that is no number counting as 0.
QString ReceivingBalance(const QString &ordered, const QString &toDate, const QString &inToday);
// In Today of the All button: ordered - to date.
QString ReceivingOutstanding(const QString &ordered, const QString &toDate);

// The message after a load: none, the closed order's note, or the not-found messages.
enum class ReceivingLoadState { Open, Closed, NoOpenItems, NotFound };
ReceivingLoadState ReceivingStateOf(const ReceivingList &list, bool openOnly);

inline constexpr char kReceivingNote[] = "NOTE: Only items setup with a Product Code in the Product Manager will be "
                                         "received. Click the help button for details.";

// What the wizard holds when Post is pressed.
struct ReceiptEntry {
    QString poBox;        // PONum
    QString receiverBox;  // RNum
    QString receiverDate; // RDate
    std::vector<ReceivingRow> rows;
    QString openAmt; // OpenAmt as the load showed it
};

// Where a refused receipt puts the focus.
enum class ReceiptFocus { PONum, RNum, RDate, Grid };

struct ReceiptRefusal {
    Notice notice;
    ReceiptFocus focus = ReceiptFocus::PONum;
    int row = -1;             // Grid: the row
    bool resetRNum = false;   // RNum := "*AUTO*"
    bool resetRDate = false;  // RDate := today
    bool zeroInToday = false; // the row's In Today := "0"
};

// The checks of a receipt before anything is read or written, in their order. Empty In Today cells become "0".
// userId is the user id letter the receiver number is stored behind.
std::optional<ReceiptRefusal> CheckReceiptEntry(ReceiptEntry &entry, const QString &userId);

// Whether a receipt already carries this receiver number (user id letter and number, without regard to case).
bool ReceiverNumberInUse(qvn::db::Table &lines, const QString &receiverNumber);
std::optional<ReceiptRefusal> DuplicateReceiverRefusal(qvn::db::Table &lines, const ReceiptEntry &entry,
                                                       const QString &userId);

// Whether the receiver date (in the display order of dateOrder) lies after today.
bool ReceiverDateAfterToday(const QString &receiverDate, const QString &dateOrder, const QDate &today);
inline constexpr char kFutureReceiverDateText[] =
    "Your received date is AFTER (older than) todays date. It will not appear on your receiving report unless you "
    "include this date in the search. Are you sure you want to do this?";

// Draws the next receiver number from `RecvTbl` (DrawCounterNumber; the table is closed again when it was).
QString DrawReceiverNumber(qvn::db::Table &counter);

struct ReceiptTables {
    qvn::db::Table *orders = nullptr;   // PORec
    qvn::db::Table *lines = nullptr;    // PODetRec
    qvn::db::Table *products = nullptr; // Products (opened when closed, closed afterwards)
    qvn::db::Table *counter = nullptr;  // RecvTbl, for a receiver number "*AUTO*"
};

struct ReceiptPosting {
    QString poKey;
    QString receiverNumber; // as typed, without the user id letter; "*AUTO*" draws one
    QString userId;
    QString receiverDate; // display date in the order of dateOrder
    QString dateOrder;
    std::vector<ReceivingRow> rows;
    QString openAmt;
};

struct ReceiptResult {
    bool missingProduct = false; // a row's product code is not on file: neither stock nor line was touched
    bool headerFound = false;
    bool closed = false;    // PORecDt now holds the receiver date
    QString receiverNumber; // as typed or drawn
};

// Books the receipt (see the unit's comment), as one posting with the draw of its receiver number. A header another
// workstation holds raises the engine's Locked error before anything is written or drawn; a receiver number that
// does not fit `DtlRecNum` raises ConversionError. When a row to be booked no longer has what was received of it
// when the wizard loaded it (another workstation received it meanwhile), ReceiptChangedError is raised and nothing
// is booked: the order's lines are read before the draw, and again inside the transaction for a receipt booked in
// between, whose refusal names the receiver number it skipped.
ReceiptResult PostReceipt(const ReceiptTables &tables, const ReceiptPosting &posting);

// Whether every row with something to book today still has the received-to-date it was loaded with.
bool StillAsLoaded(const ReceivingList &now, const std::vector<ReceivingRow> &loaded);
// skipped: the receiver number drawn for the refused receipt, empty when none was.
QString ReceiptChangedText(const QString &poKey, const QString &skipped = {});
class ReceiptChangedError : public std::runtime_error {
public:
    explicit ReceiptChangedError(const QString &poKey, const QString &skipped = {});
    const QString &poKey() const { return m_poKey; }

private:
    QString m_poKey;
};

QString ReceivingMissingProductText(const QString &poKey);
QString ReceivingPostedText(const QString &poKey);

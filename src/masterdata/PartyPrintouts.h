#pragma once
// The three printouts of a customer or vendor: the envelope, the list of all of them (text for the text viewer)
// and the one-page record. They draw on a Canvas in the printer's pixels and write nothing to the database; the
// list reads the parties through a table handle of its own, so the manager's grid keeps its row and index.

#include "masterdata/Party.h"
#include "platform/print/Canvas.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

namespace qvn {
struct FormSettingsRecord;
class Decimal;
} // namespace qvn
namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

// ---- envelope ----

struct EnvelopeLayout {
    int lineSpacing = 100;
    int left = 100;      // return address
    int top = 1300;      // return address; the addressee begins 8 line spacings lower
    int sendLeft = 1400; // addressee
    bool landscape = false;
    bool shipTo = false;        // the shipping lines, else the billing lines
    bool returnAddress = false; // the company's name and address
};
// From the forms settings; a number that is not a whole number raises qvn::ConversionError.
EnvelopeLayout EnvelopeLayoutFrom(const qvn::FormSettingsRecord &settings);

struct EnvelopeText {
    std::array<QString, 5> returnAddress; // company name and its four address lines
    QString name;
    std::array<QString, 4> lines; // printed as stored, empty ones included
};
// The current party's name and the lines the layout chooses.
EnvelopeText EnvelopeTextOf(qvn::db::Table &parties, const EnvelopeLayout &layout,
                            const std::array<QString, 5> &returnAddress);

// The whole job "Envelope" in the given font.
void DrawEnvelope(qvn::print::Canvas &canvas, const EnvelopeLayout &layout, const qvn::print::CanvasFont &font,
                  const EnvelopeText &text);

// ---- list ----

// "Customer List by Number" or "Customer List by Name".
QString PartyListTitle(const PartyDef &def, bool byNumber);
// The report lines (each cut to 85 characters): heading, date, separator, then five lines per party (nine with
// addresses) and a separator, in number or name order. Parties with a blank number are left out; a credit limit
// that is not a number raises qvn::ConversionError.
QStringList PartyListLines(qvn::db::Database &db, const PartyDef &def, bool byNumber, bool withAddresses,
                           const QString &companyName, const QDateTime &now);

// ---- record ----

// Where the page's lines start: x = twice the left margin, the first line at four times the top margin (forms
// settings); a margin that is not a whole number raises qvn::ConversionError.
struct RecordMargins {
    int x = 0;
    int top = 0;
};
RecordMargins RecordMarginsFrom(const qvn::FormSettingsRecord &settings);

// The top of a record page: the job begun under jobTitle, the title at double size at (x, top), and under it a
// rule of pen width 3 across the page (half a line height below the title); the font is back to normal after.
struct RecordPageTop {
    int rule = 0;       // the rule's y
    int lineHeight = 0; // of "MXjpy" in the normal font
};
RecordPageTop DrawRecordPageTop(qvn::print::Canvas &canvas, const QString &jobTitle, const QString &title,
                                const qvn::print::CanvasFont &font, const RecordMargins &margins);

// The balance block: "Account Balance: " and the four buckets under the company's aging captions.
QStringList RecordBalanceLines(const std::array<qvn::Decimal, 4> &buckets, const std::array<QString, 3> &captions,
                               const QString &agingDays3);

// The width of the hidden notes memo of the managers; the record page's notes are its lines
// (qvn::print::wrapText at qvn::print::memoTextWidth of it).
inline constexpr int kNotesMemoWidth = 432;

struct PartyRecordPage {
    QString jobTitle; // "Print: " + name
    QString title;    // "Customer: " + name, printed at double size
    QStringList details;
    QStringList balances; // none: no balance block
    QString billingCaption;
    std::array<QString, 4> billing;
    QString phone1;
    std::array<QString, 4> shipping;
    QString phone2;
    QString email;
    QString sortCode;
    QStringList notes;
    QString printed;
    QString company;
};
// The page of the current party. balances: RecordBalanceLines, or empty; notes: the memo's lines.
PartyRecordPage PartyRecordPageOf(qvn::db::Table &parties, const PartyDef &def, const QStringList &balances,
                                  const QStringList &notes, const QString &companyName, const QDateTime &now);
// The whole job in the given font (normally the report viewer's).
void DrawPartyRecord(qvn::print::Canvas &canvas, const PartyRecordPage &page, const qvn::print::CanvasFont &font,
                     const RecordMargins &margins);

/*
 * Turns party table rows into three printouts: an envelope, a plain-text list and a one-page
 * record. Each printout has a step that reads settings or rows into a plain value: EnvelopeLayout
 * and EnvelopeText, the list lines, or PartyRecordPage. For the envelope and the record, a second
 * step draws that value on a print canvas. Customers and vendors share the field names, while
 * captions, table, indexes and options come from the PartyDef.
 */
#include "masterdata/PartyPrintouts.h"

#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Decimal.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/Helpers.h"
#include "shell/settings/SettingsRecords.h"

namespace {

const QString kDateTimePattern = QStringLiteral("dddd, mmmm d, yyyy, hh:mm AM/PM");
// Billing and shipping lines pair up by index, so the list can print them side by side.
const char *const kBilling[4] = {"CustAdd1", "CustAdd2", "CustAdd3", "CustAdd4"};
const char *const kShipping[4] = {"CustShp1", "CustShp2", "CustShp3", "CustShp4"};
// Each list line is cut to this width after the whole list is built, so no padded column or long
// value runs past it.
constexpr int kListWidth = 85;

QString get(qvn::db::Table &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

QString pad(const QString &text, int width)
{
    return PadRight(text, QLatin1Char(' '), width);
}

QString separator()
{
    return QString(80, QLatin1Char('-'));
}

} // namespace

// ---- envelope ----

EnvelopeLayout EnvelopeLayoutFrom(const qvn::FormSettingsRecord &s)
{
    // Numbers are trimmed before conversion. Each flag is set only by its exact upper-case letter,
    // so a blank setting means portrait, billing address and no return address.
    EnvelopeLayout l;
    l.lineSpacing = qvn::toInteger(s.envelopeLineSpacing.trimmed());
    l.left = qvn::toInteger(s.envelopeLeftMargin.trimmed());
    l.top = qvn::toInteger(s.envelopeTopMargin.trimmed());
    l.sendLeft = qvn::toInteger(s.envelopeSendAddressLeft.trimmed());
    l.landscape = s.envelopeLandscape == QLatin1String("L");
    l.shipTo = s.envelopeUseShipTo == QLatin1String("S");
    l.returnAddress = s.envelopeReturnAddress == QLatin1String("Y");
    return l;
}

EnvelopeText EnvelopeTextOf(qvn::db::Table &parties, const EnvelopeLayout &layout,
                            const std::array<QString, 5> &returnAddress)
{
    EnvelopeText text;
    text.returnAddress = returnAddress;
    text.name = get(parties, "CustName");
    for (int i = 0; i < 4; ++i)
        text.lines[std::size_t(i)] = get(parties, layout.shipTo ? kShipping[i] : kBilling[i]);
    return text;
}

void DrawEnvelope(qvn::print::Canvas &canvas, const EnvelopeLayout &l, const qvn::print::CanvasFont &font,
                  const EnvelopeText &text)
{
    canvas.setFont(font);
    canvas.beginDoc(QStringLiteral("Envelope"));
    if (l.returnAddress) {
        for (int k = 0; k < 5; ++k)
            canvas.textOut(l.left, l.top + k * l.lineSpacing, text.returnAddress[std::size_t(k)]);
    }
    // Positions count rows of lineSpacing below top. The return address takes rows 0 to 4 at the
    // left margin, rows 5 to 7 stay blank, and the recipient takes rows 8 to 12 at sendLeft. With
    // top 100 and spacing 20, the name prints at 260.
    canvas.textOut(l.sendLeft, l.top + 8 * l.lineSpacing, text.name);
    for (int k = 0; k < 4; ++k)
        canvas.textOut(l.sendLeft, l.top + (9 + k) * l.lineSpacing, text.lines[std::size_t(k)]);
    canvas.endDoc();
}

// ---- list ----

QString PartyListTitle(const PartyDef &def, bool byNumber)
{
    return def.noun + (byNumber ? QStringLiteral(" List by Number") : QStringLiteral(" List by Name"));
}

QStringList PartyListLines(qvn::db::Database &db, const PartyDef &def, bool byNumber, bool withAddresses,
                           const QString &companyName, const QDateTime &now)
{
    QStringList lines;
    lines << def.noun + QStringLiteral(" List for ") + companyName;
    lines << QStringLiteral("Date: ") + qvn::formatDateTime(now, kDateTimePattern);
    lines << separator();

    qvn::db::Table t(&db, def.tableName);
    t.setIndexName(byNumber ? def.numberIndex : def.nameIndex);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        const QString number = get(t, "CustNo");
        // Rows with a blank number are left out. A blank credit limit gives a default amount
        // rather than being converted.
        if (number.trimmed().isEmpty())
            continue;
        const QString limit = get(t, "CCreditL");
        const qvn::Decimal credit = limit.trimmed().isEmpty() ? qvn::Decimal() : qvn::toAmount(limit);
        lines << pad(get(t, "CustName"), 35) + QStringLiteral("     Number: ") + pad(number, 8);
        lines << QStringLiteral("Short Name: ") + pad(get(t, "CShortName"), 10) + QStringLiteral("    Type: ") +
                     pad(get(t, "CType"), 25);
        lines << QStringLiteral("Credit Limit: ") + pad(credit.format(u",0.00"), 12) +
                     QStringLiteral("   Tax Exempt: ") + get(t, "CTaxed");
        lines << QStringLiteral("Phone1: ") + pad(get(t, "CustPh1"), 25) + QStringLiteral("     Phone2: ") +
                     get(t, "CustPh2");
        lines << QStringLiteral("Payment Terms: ") + get(t, "CPayTerms");
        // Without addresses each party takes six lines, separator included. The address block adds
        // its caption and four paired lines, eleven lines in all.
        if (withAddresses) {
            lines << pad(QStringLiteral("Billing Address:"), 35) + QStringLiteral("     Shipping Address:");
            for (int i = 0; i < 4; ++i)
                lines << pad(get(t, kBilling[i]), 35) + QStringLiteral("     ") + get(t, kShipping[i]);
        }
        lines << separator();
    }
    for (QString &line : lines)
        line.truncate(kListWidth);
    return lines;
}

// ---- record ----

RecordMargins RecordMarginsFrom(const qvn::FormSettingsRecord &s)
{
    // The left setting is doubled and the top setting multiplied by 4, so left 10 and top 15 give
    // x 20 and top 60.
    return {2 * qvn::toInteger(s.leftMargin.trimmed()), 4 * qvn::toInteger(s.topMargin.trimmed())};
}

QStringList RecordBalanceLines(const std::array<qvn::Decimal, 4> &b, const std::array<QString, 3> &captions,
                               const QString &agingDays3)
{
    QStringList lines;
    lines << QStringLiteral("Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00");
    for (std::size_t i = 0; i < 3; ++i)
        lines << (captions[i] + QLatin1Char(' ')).left(11) + b[i].format(u",0.00");
    // The label never exceeds 10 characters: days 90 give "Over 90: ", while days 1200 are cut to
    // "Over 120: ".
    lines << ((QStringLiteral("Over ") + agingDays3).left(8) + QStringLiteral(": ")).left(10) + b[3].format(u",0.00");
    return lines;
}

PartyRecordPage PartyRecordPageOf(qvn::db::Table &t, const PartyDef &def, const QStringList &balances,
                                  const QStringList &notes, const QString &companyName, const QDateTime &now)
{
    PartyRecordPage p;
    const QString name = get(t, "CustName");
    p.jobTitle = QStringLiteral("Print: ") + name;
    p.title = def.noun + QStringLiteral(": ") + name;
    p.details << def.noun + QStringLiteral(" Number: ") + get(t, "CustNo");
    p.details << QStringLiteral("Short Name: ") + get(t, "CShortName");
    p.details << QStringLiteral("Type: ") + get(t, "CType");
    // Credit Limit is printed only for kinds whose PartyDef allows it. Tax Exempt reads Yes only
    // for exactly Y.
    if (def.hasCreditLimit)
        p.details << QStringLiteral("Credit Limit: ") + get(t, "CCreditL");
    p.details << def.termsCaption + get(t, "CPayTerms");
    p.details << (get(t, "CTaxed") == QLatin1String("Y") ? QStringLiteral("Tax Exempt: Yes")
                                                         : QStringLiteral("Tax Exempt: No"));
    p.balances = balances;
    p.billingCaption = def.billingCaption;
    for (int i = 0; i < 4; ++i) {
        p.billing[std::size_t(i)] = get(t, kBilling[i]);
        p.shipping[std::size_t(i)] = get(t, kShipping[i]);
    }
    p.phone1 = QStringLiteral("Phone 1: ") + get(t, "CustPh1");
    p.phone2 = QStringLiteral("Phone 2: ") + get(t, "CustPh2");
    p.email = QStringLiteral("E-mail: ") + t.fieldByName(def.emailField).asString();
    p.sortCode = QStringLiteral("Mail List Sort Code: ") + get(t, "MLSC");
    p.notes = notes;
    p.printed = QStringLiteral("Printed: ") + qvn::formatDateTime(now, kDateTimePattern);
    p.company = QStringLiteral("from company: ") + companyName;
    if (def.recordCompanyWidth > 0)
        p.company.truncate(def.recordCompanyWidth);
    return p;
}

RecordPageTop DrawRecordPageTop(qvn::print::Canvas &canvas, const QString &jobTitle, const QString &title,
                                const qvn::print::CanvasFont &font, const RecordMargins &m)
{
    const QString measure = QStringLiteral("MXjpy");
    canvas.setFont(font);
    // The caller must end the document begun here; DrawPartyRecord does so with endDoc.
    canvas.beginDoc(jobTitle);
    RecordPageTop top;
    // The line height is taken in the normal font before the font is doubled, so body spacing does
    // not grow with the title.
    top.lineHeight = canvas.textHeight(measure);
    qvn::print::CanvasFont big = font;
    big.size = font.size * 2;
    canvas.setFont(big);
    canvas.textOut(m.x, m.top, title);
    // The rule lies the title's height plus half a body line below the title top. It spans the
    // page less the left margin on each side, and the body font is restored afterwards.
    top.rule = m.top + canvas.textHeight(measure) + top.lineHeight / 2;
    canvas.setPenWidth(3);
    canvas.line(m.x, top.rule, canvas.pageWidth() - m.x, top.rule);
    canvas.setFont(font);
    return top;
}

void DrawPartyRecord(qvn::print::Canvas &canvas, const PartyRecordPage &p, const qvn::print::CanvasFont &font,
                     const RecordMargins &m)
{
    const int x = m.x;
    const RecordPageTop top = DrawRecordPageTop(canvas, p.jobTitle, p.title, font, m);
    const int L = top.lineHeight;
    const int G = L / 2;
    // G is half a line, so the body starts about one line below the rule.
    int y = top.rule + 2 * G;
    // Steps one line before each text except the first, so y ends on the last text printed and
    // each caller adds the gap that follows. Serves both the QStringList and the four-element
    // arrays.
    auto lines = [&](const auto &texts) {
        bool first = true;
        for (const QString &text : texts) {
            if (!first)
                y += L;
            canvas.textOut(x, y, text);
            first = false;
        }
    };
    lines(p.details);
    // When there are no balance lines, the block and its gap are dropped together.
    if (!p.balances.isEmpty()) {
        y += 2 * L + G;
        lines(p.balances);
    }
    // Blocks are two and a half lines apart, and a caption sits one and a half lines above its
    // lines; with L 40 that is 100 and 60.
    y += 2 * L + G;
    canvas.textOut(x, y, p.billingCaption);
    y += L + G;
    lines(p.billing);
    y += L + G;
    canvas.textOut(x, y, p.phone1);
    y += 2 * L + G;
    canvas.textOut(x, y, QStringLiteral("Shipping Address:"));
    y += L + G;
    lines(p.shipping);
    y += L + G;
    canvas.textOut(x, y, p.phone2);
    y += 2 * L + G;
    canvas.textOut(x, y, p.email);
    y += L;
    canvas.textOut(x, y, p.sortCode);
    y += 2 * L + G;
    canvas.textOut(x, y, QStringLiteral("Notes / Comments:"));
    y += L + G;
    // This loop steps after every note, so Printed lands three lines below the last note rather
    // than two.
    for (const QString &note : p.notes) {
        canvas.textOut(x, y, note);
        y += L;
    }
    y += 2 * L;
    canvas.textOut(x, y, p.printed);
    y += L;
    canvas.textOut(x, y, p.company);
    canvas.endDoc();
}

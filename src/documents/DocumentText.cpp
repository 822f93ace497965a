/*
 * Builds the plain-text lines of a document, for an e-mail or for the clipboard, from a
 * DocumentTextSource. TextBuilder fixes its rule and separator once, in the constructor, from the
 * kind and the forms setting. build then appends to one list in a fixed order: head, items,
 * totals. A document with no detail lines stops after the head and is marked incomplete. Every
 * amount is prefixed with at most three characters of the trimmed currency symbol.
 */
#include "documents/DocumentText.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/settings/FormsOptions.h"

namespace {

// A line of one space marks each blank line in the output.
const QString kBlankLine = QStringLiteral(" ");

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

class TextBuilder {
public:
    TextBuilder(DocumentTextKind kind, const DocumentTextSource &source)
        : email(kind == DocumentTextKind::Email), s(source), currency(CurrencySymbol.trimmed().left(3))
    {
        const bool rules = FormSettings.textSeparatorLines == QLatin1String("Y");
        // The e-mail's rule is 40 underscores and the clipboard's is 42 hyphens. separator is that
        // rule only when the setting is "Y", and a blank line otherwise.
        rule = email ? QString(40, QLatin1Char('_')) : QString(42, QLatin1Char('-'));
        separator = rules ? rule : kBlankLine;
    }
    DocumentText build();

private:
    void head();
    void items();
    void totals();
    QString amount(const QString &stored) const { return currency + AmountText(stored); }
    QString amount(const qvn::Decimal &value) const { return currency + value.format(u",0.00"); }

    const bool email;
    const DocumentTextSource &s;
    const QString currency;
    QString rule;
    QString separator;
    QStringList out;
};

DocumentText TextBuilder::build()
{
    // Only the clipboard text opens with a blank line.
    if (!email)
        out << kBlankLine;
    head();
    // With no details, the items and totals are skipped and complete is false.
    if (s.details.empty())
        return {out, false};
    items();
    totals();
    return {out, true};
}

void TextBuilder::head()
{
    const DocumentHeader &h = s.header;
    out << s.title;
    out << kBlankLine;

    out << CompanyName;
    for (const QString &line : {CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4, CompanyPhone})
        if (!blank(line))
            out << line;
    out << separator;

    const DocumentParty &c = s.party;
    // The party's first address line is always written, even when blank; the other three are
    // written only when they hold text.
    out << c.name << c.address[0];
    for (std::size_t i = 1; i < 4; ++i)
        if (!blank(c.address[i]))
            out << c.address[i];
    out << kBlankLine;
    // The ship-to block, caption included, appears only when its first line holds text.
    if (!blank(h.ship[0])) {
        out << FormSettings.shippingCaption.trimmed() << h.ship[0];
        for (std::size_t i = 1; i < 4; ++i)
            if (!blank(h.ship[i]))
                out << h.ship[i];
    }
    out << separator;

    out << QStringLiteral("Date: ") + SortDateInWords(h.sortDate);
    out << QStringLiteral("Number: ") + h.ivNum.trimmed();
    out << QStringLiteral("Account Number: ") + h.custNo.trimmed();
    out << QStringLiteral("Payment Terms: ") + h.terms;
    out << h.notes.trimmed();
    // The clipboard always closes the head with its hyphen rule; the e-mail uses the separator,
    // which may be a blank line.
    out << (email ? separator : rule);
}

void TextBuilder::items()
{
    const qvn::FormSettingsRecord &f = FormSettings;
    int row = 0;
    for (const DocumentDetail &d : s.details) {
        ++row;
        const QString code = d.code.trimmed();
        const QString description = d.description.trimmed();
        const QString price = d.unitPrice.trimmed();
        const QString taxed = d.taxed.trimmed();
        const QString extension = d.extension.trimmed();
        // An item whose trimmed description is shorter than two characters is skipped, but row
        // still counts it. Item numbers therefore keep each detail's position: if the second
        // detail is skipped, the third is still "Line Item Number: 3".
        if (description.size() < 2)
            continue;
        // The quantity is cut to 20 characters both before and after it is formatted.
        const QString quantity = TypedDecimalsText(d.quantity.trimmed().left(20), 6).left(20);
        // The e-mail numbers an item when it has a product code; the clipboard numbers it when it
        // has an extension.
        if (email ? !code.isEmpty() : !extension.isEmpty())
            out << QStringLiteral("*** Line Item Number: ") + QString::number(row);
        if (s.printProductCodes && !code.isEmpty())
            out << f.productCodeHeading.trimmed() + QStringLiteral(": ") + code;
        if (!blank(quantity))
            out << f.quantityHeading.trimmed() + QStringLiteral(": ") + quantity;
        if (!price.isEmpty())
            out << f.unitCostHeading.trimmed() + QStringLiteral(": ") + amount(price);
        if (!taxed.isEmpty())
            out << QStringLiteral("Taxable: ") + taxed;
        const QString extensionLine = extension.isEmpty()
                                          ? QString()
                                          : f.extensionHeading.trimmed() + QStringLiteral(": ") + amount(extension);
        const QString captioned = f.descriptionHeading.trimmed() + QStringLiteral(": ") + description;
        // The e-mail puts the extension first and captions the description only when there is a
        // quantity. The clipboard captions it only when there is an extension, and otherwise
        // writes it bare.
        if (email) {
            if (!extension.isEmpty())
                out << extensionLine;
            out << (blank(quantity) ? description : captioned);
        } else if (!extension.isEmpty()) {
            out << extensionLine << captioned;
        } else {
            out << description;
        }
        out << kBlankLine;
    }
    out << (email ? separator : rule);
}

void TextBuilder::totals()
{
    const DocumentHeader &h = s.header;
    out << QStringLiteral("Total: ") + amount(h.net);
    // The tax line is written when a tax caption is set or the stored tax is not zero; a rate,
    // when stored, is put in front as "rate% ".
    if (!blank(TaxCaption) || !qvn::toAmount(h.tax).isZero()) {
        const QString rate = h.taxRate.trimmed();
        out << (rate.isEmpty() ? QString() : rate + QStringLiteral("% ")) + TaxCaption + QLatin1Char(' ') +
                   amount(h.tax);
    }
    out << QStringLiteral("Grand Total: ") + amount(h.total);
    out << s.afterGrandTotal;

    const DocumentParty &c = s.party;
    // Only the clipboard trims the notes. The caption "Notes: " is 7 characters, so 245 + 7 = 252
    // and the later cut to 252 never shortens the line.
    const QString notes = email ? c.notes.left(245) : c.notes.trimmed().left(245);
    // Notes are written only when the party asks for them and more than one character remains
    // after trimming.
    if (c.printNotes && notes.trimmed().size() > 1) {
        if (FormSettings.textSeparatorLines == QLatin1String("Y"))
            out << rule;
        out << (QStringLiteral("Notes: ") + notes).left(252);
    }
    if (FormSettings.salesMessage) {
        out << separator;
        // The separator is written whenever sales messages are on, but the four messages are
        // written, joined by spaces on one line, only when the first is not blank.
        if (!blank(s.messages[0]))
            out << QStringList{s.messages[0].trimmed(), s.messages[1].trimmed(), s.messages[2].trimmed(),
                               s.messages[3].trimmed()}
                       .join(QLatin1Char(' '));
    }
    out << s.closing;
}

} // namespace

DocumentText DocumentTextOf(DocumentTextKind kind, const DocumentTextSource &source)
{
    return TextBuilder(kind, source).build();
}

qvn::print::CanvasFont DocumentTextFont(DocumentTextKind kind)
{
    qvn::print::CanvasFont font;
    // E-mail text is set in Arial and clipboard text in the fixed-pitch Courier New, both at size
    // 10.
    font.name = kind == DocumentTextKind::Email ? QStringLiteral("Arial") : QStringLiteral("Courier New");
    font.size = 10;
    return font;
}

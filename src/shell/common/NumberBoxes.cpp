/*
 * Reads the text typed into a box as one of three kinds of number and finds the first box in a
 * list that fails, building its refusal. CheckNumberBoxes goes through the boxes in order, asks
 * IsTypedNumber (which calls TypedNumber) for each, and stops at the first failure.
 */
#include "shell/common/NumberBoxes.h"

#include "platform/core/Decimal.h"
#include "shell/common/Helpers.h"

std::optional<qvn::Decimal> TypedNumber(const QString &text, NumberKind kind)
{
    // Uses Qt's whitespace trimming, not the blanks rule of the helpers. Blank text gives nullopt,
    // so a caller that allows blanks must test for them first.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // An amount reads as the amount boxes are read (commas dropped); a plain number as stored rates are read.
    if (kind == NumberKind::Whole) {
        int value = 0;
        // A whole number goes through IsInteger: "30" passes, while "30.0" and "1,000" are
        // refused.
        return IsInteger(t, &value) ? std::optional<qvn::Decimal>(qvn::Decimal(value)) : std::nullopt;
    }
    if (kind == NumberKind::Plain)
        return qvn::Decimal::fromText(t);
    return qvn::Decimal::parse(t);
}

bool IsTypedNumber(const QString &text, NumberKind kind)
{
    return TypedNumber(text, kind).has_value();
}

namespace {

QString example(NumberKind kind)
{
    switch (kind) {
    case NumberKind::Plain: return QStringLiteral("8.125");
    case NumberKind::Whole: return QStringLiteral("30");
    case NumberKind::Amount: break;
    }
    // Amount, and any value outside the enum, gets the amount example.
    return QStringLiteral("1,200.00");
}

} // namespace

std::optional<NumberRefusal> CheckNumberBoxes(const QList<NumberBox> &boxes)
{
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const NumberBox &box = boxes.at(i);
        // A blank box is skipped only when blanks are allowed; otherwise it fails, because
        // TypedNumber gives nullopt for it.
        if (box.blankAllowed && box.text.trimmed().isEmpty())
            continue;
        if (IsTypedNumber(box.text, box.kind))
            continue;
        NumberRefusal r;
        // For the box "Tax Rate %" of kind Plain holding "abc", the text reads: The Tax Rate %
        // must be a number ("abc" is not one). Please type a number, such as 8.125.
        r.text = !box.message.isEmpty()
                     ? box.message
                     : QStringLiteral("The %1 must be a number (\"%2\" is not one). Please type a number, such as %3.")
                           .arg(box.name, box.text.trimmed(), example(box.kind));
        r.caption = box.caption.isEmpty() ? QString::fromLatin1(kNotANumberCaption) : box.caption;
        r.focus = box.focus;
        r.box = int(i);
        return r;
    }
    return std::nullopt;
}

#pragma once
// The check every window makes of the numbers typed into its boxes before OK goes on: a box whose text reads as
// no number is refused with a message and the focus on that box, so nothing typed is silently read as 0 or
// dropped. Stored records keep their own reading (a stored rate that is no number counts as 0); this is only
// about what a person types.

#include "platform/core/Decimal.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// How a box's text is read.
enum class NumberKind {
    Amount, // prices, quantities, amounts: thousands separators (",") are allowed and dropped
    Plain,  // rates, percentages and what is stored as typed: no "," at all, as "8,5" could mean 8.5 as well as 85
    Whole,  // counts and days: a whole number, no "," and no decimals
};

struct NumberBox {
    NumberBox(QString typed, QString shownName, QString focusName, NumberKind numberKind = NumberKind::Amount)
        : text(std::move(typed)), name(std::move(shownName)), focus(std::move(focusName)), kind(numberKind)
    {
    }

    QString text;  // as typed
    QString name;  // the box as the person sees it ("Tax Rate %")
    QString focus; // object name of the box, which gets the focus when refused
    NumberKind kind = NumberKind::Amount;
    bool blankAllowed = true; // blank text passes; the window then reads it as its rules say (mostly 0)
    QString message;          // text of the refusal; empty gives the shared text naming the box
    QString caption;          // caption of the refusal; empty gives kNotANumberCaption
};

struct NumberRefusal {
    QString text;
    QString caption;
    QString focus;
    int box = 0; // its place in the list checked
    friend bool operator==(const NumberRefusal &, const NumberRefusal &) = default;
};

inline constexpr char kNotANumberCaption[] = "Invalid Number";

// The number the text reads as, of that kind (blanks around it allowed); nullopt for blank text and for text that
// is no number of that kind.
std::optional<qvn::Decimal> TypedNumber(const QString &text, NumberKind kind);
// Whether the text reads as a number of that kind.
bool IsTypedNumber(const QString &text, NumberKind kind);

// The first box, in the order given, whose text is no number; nullopt when every box passes.
std::optional<NumberRefusal> CheckNumberBoxes(const QList<NumberBox> &boxes);

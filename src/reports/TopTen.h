#pragma once
// The top-ten chart's table: the ten largest group values the viewer's sort and sub-total pass offered, largest
// first, the sum of the others and the grand total. The pass empties it and offers each finished group; the chart
// draws what it holds. At every moment the grand total is the other total plus the ten slots.

#include "platform/core/Decimal.h"

#include <QString>

#include <array>

struct TopTenTable {
    static constexpr int Slots = 10;
    static constexpr int LabelWidth = 20;

    std::array<qvn::Decimal, Slots> values{}; // descending; 0 in slots not yet filled
    std::array<QString, Slots> labels{};      // at most 20 characters; empty in slots not yet filled
    qvn::Decimal grandTotal;
    qvn::Decimal otherTotal;

    void clear();
    // Takes the value into slot 10 when it is greater than what slot 10 holds (which then goes to the other total),
    // else adds it to the other total; so zero and negative values never get a slot.
    void add(const QString &label, const qvn::Decimal &value);
    qvn::Decimal sum() const; // of the ten slots
};

// The table the viewer fills and the chart shows.
extern TopTenTable TopTen;
void ClearTopTen();
void AddTopTenValue(const QString &label, const qvn::Decimal &value);

/*
 * Keeps the shared top-ten table: each offered value either displaces the smallest slot or joins
 * the other total, and the table is re-sorted at once.
 */
#include "reports/TopTen.h"

#include <utility>

TopTenTable TopTen;

void TopTenTable::clear()
{
    *this = TopTenTable();
}

void TopTenTable::add(const QString &label, const qvn::Decimal &value)
{
    grandTotal += value;
    if (value > values[Slots - 1]) {
        otherTotal += values[Slots - 1];
        values[Slots - 1] = value;
        labels[Slots - 1] = label.left(LabelWidth);
    } else {
        otherTotal += value;
    }
    // Only slot 10 can have changed, so this exchange sort just carries the new value up, and each
    // label moves with its amount.
    for (int i = 0; i < Slots; ++i)
        for (int j = i + 1; j < Slots; ++j)
            if (values[std::size_t(i)] < values[std::size_t(j)]) {
                std::swap(values[std::size_t(i)], values[std::size_t(j)]);
                std::swap(labels[std::size_t(i)], labels[std::size_t(j)]);
            }
}

qvn::Decimal TopTenTable::sum() const
{
    qvn::Decimal s;
    for (const qvn::Decimal &v : values)
        s += v;
    return s;
}

void ClearTopTen()
{
    TopTen.clear();
}

void AddTopTenValue(const QString &label, const qvn::Decimal &value)
{
    TopTen.add(label, value);
}

#pragma once
// The arithmetic of counter draws: the stored last number plus one, in shortest decimal form.

#include <QString>

#include <optional>

namespace qvn::db {

// "1000" -> "1001", " 41 " -> "42", "-1" -> "0", "2.5" -> "3.5". Spaces around the number are
// ignored (Blanks::SpaceOnly); anything that is not a decimal number (empty text included) gives
// nullopt.
std::optional<QString> nextCounterValue(const QString &stored);

} // namespace qvn::db

#pragma once
// Record bytes built by hand from a layout, so that a test does not check an encoder against itself.

#include <QByteArray>

namespace qvn::test {

// A short text field of n characters: its length byte, the characters, zeros up to n.
QByteArray shortText(const QByteArray &chars, int n);

} // namespace qvn::test

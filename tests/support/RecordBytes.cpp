/*
 * Builds a length-prefixed, zero-padded text field by hand: "AB" with n 5 gives 02 41 42 00 00 00.
 */
#include "support/RecordBytes.h"

namespace qvn::test {

QByteArray shortText(const QByteArray &chars, int n)
{
    QByteArray b(1, char(chars.size()));
    b += chars;
    b += QByteArray(n - chars.size(), '\0');
    return b;
}

} // namespace qvn::test

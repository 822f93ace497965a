#pragma once
// How a yes/no field stored as text reads: true when its text begins with "Y", "y", "T" or "t", false otherwise
// (an empty field among them). The program and the engine's writes that skip flagged records read them alike.

#include <QStringView>

namespace qvn {

inline bool readsAsTrue(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

} // namespace qvn

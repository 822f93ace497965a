#pragma once
// The style's standard icons at the one size a button shows them. The style's own icon decodes every size it
// ships (16, 32 and 128 pixels) as it is made; the main window's large buttons show theirs at 32 pixels only, and
// are made before the login.

#include <QIcon>
#include <QStyle>

namespace qvn::ui {

// The style's icon for which, holding only its image of size x size pixels. Falls back to the style's full
// icon where Qt ships no image of exactly that size for it, or where an icon theme supplies the style's icons;
// an icon of the theme smaller than the size in both directions gives way to Qt's image of that size.
QIcon StandardIconAtSize(const QStyle *style, QStyle::StandardPixmap which, int size);

} // namespace qvn::ui

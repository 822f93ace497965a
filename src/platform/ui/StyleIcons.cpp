#include "platform/ui/StyleIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace qvn::ui {

namespace {

// The name Qt's common style gives each icon's images in its resources ("<name>-<size>.png"), for the icons whose
// images it always takes from there.
const char *commonStyleImage(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_FileIcon: return "file";
    case QStyle::SP_DriveHDIcon: return "harddrive";
    case QStyle::SP_FileDialogDetailedView: return "viewdetailed";
    case QStyle::SP_DirIcon: return "dirclosed";
    case QStyle::SP_FileDialogContentsView: return "filecontents";
    case QStyle::SP_ArrowDown: return "down";
    default: return nullptr;
    }
}

} // namespace

QIcon StandardIconAtSize(const QStyle *style, QStyle::StandardPixmap which, int size)
{
    const char *name = commonStyleImage(which);
    const auto imageAtSize = [name, size]() -> QIcon {
        const QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                               .arg(QString::fromLatin1(name))
                               .arg(size));
        if (image.width() == size && image.height() == size)
            return QIcon(QPixmap::fromImage(image));
        return QIcon();
    };
    // Only Qt's own styles take their icons from these images, and only where no icon theme is in force (the
    // style would take the theme's icon first).
    const bool ownImages = style->inherits("QCommonStyle") &&
                           !(QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty());
    if (name && ownImages) {
        if (const QIcon icon = imageAtSize(); !icon.isNull())
            return icon;
    }
    const QIcon icon = style->standardIcon(which);
    // An icon that stops short of the size (a theme without a hard disk falls back on a small picture) takes the
    // image made for the size, so the picture stands as large as those beside it.
    const QSize actual = icon.actualSize(QSize(size, size));
    if (name && actual.width() < size && actual.height() < size) {
        if (const QIcon atSize = imageAtSize(); !atSize.isNull())
            return atSize;
    }
    return icon;
}

} // namespace qvn::ui

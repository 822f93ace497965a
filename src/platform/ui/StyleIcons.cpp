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
    // Only Qt's own styles take their icons from these images, and only where no icon theme is in force (the
    // style would take the theme's icon first).
    const bool ownImages = style->inherits("QCommonStyle") &&
                           !(QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty());
    if (const char *name = commonStyleImage(which); name && ownImages) {
        const QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                               .arg(QString::fromLatin1(name))
                               .arg(size));
        if (image.width() == size && image.height() == size)
            return QIcon(QPixmap::fromImage(image));
    }
    return style->standardIcon(which);
}

} // namespace qvn::ui

#include "platform/ui/FormFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace qvn::ui {

void SetFormFont(QWidget *form)
{
    if (!form)
        return;
    const QString segoe = QStringLiteral("Segoe UI");
    QFont font = form->font();
    if (font.family().compare(segoe, Qt::CaseInsensitive) == 0)
        return;

    const bool inPoints = font.pointSize() > 0;
    const int oldSize = inPoints ? font.pointSize() : font.pixelSize();
    font.setFamilies({segoe});
    // Only a family the system really has is used; a request for a missing one resolves to a substitute. Asked of
    // the font database, so that no font is loaded to answer it.
    if (QFontDatabase::hasFamily(segoe)) {
        if (inPoints)
            font.setPointSize(oldSize + 1);
        else if (oldSize > 0)
            font.setPixelSize(oldSize + 1);
    } else {
        font.setFamilies({QStringLiteral("Tahoma")});
    }
    form->setFont(font);
}

} // namespace qvn::ui

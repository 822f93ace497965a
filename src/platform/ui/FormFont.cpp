#include "platform/ui/FormFont.h"

#include <QFont>
#include <QFontInfo>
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
    // Ask what the font system would really use: a request for a missing family resolves to a substitute.
    if (QFontInfo(font).family().compare(segoe, Qt::CaseInsensitive) == 0) {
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

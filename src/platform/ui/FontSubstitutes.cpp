#include "platform/ui/FontSubstitutes.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace qvn::ui {

const QList<FontSubstitute> &FontSubstitutes()
{
    // Tahoma took over the windows from MS Sans Serif with the same widths, and unlike Wine's own MS Sans Serif
    // (bitmaps only) it scales; the Liberation fonts are made to the metrics of Arial, Times New Roman and Courier
    // New. Liberation Sans stands last for the window fonts where fonts-wine is missing.
    static const QList<FontSubstitute> list = {
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans")}},
        {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")}},
        {QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")}},
        {QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")}},
    };
    return list;
}

void InstallFontSubstitutes(const QString &fontFolder)
{
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
        const QDir folder(fontFolder);
        for (const char *file : {"tahoma.ttf", "tahomabd.ttf"})
            if (folder.exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(folder.filePath(QString::fromLatin1(file)));
    }
    for (const FontSubstitute &s : FontSubstitutes()) {
        QFont::removeSubstitutions(s.name);
        QFont::insertSubstitutions(s.name, s.substitutes);
    }
}

} // namespace qvn::ui

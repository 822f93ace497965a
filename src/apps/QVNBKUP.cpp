#include "backup/QVBkUp.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FontSubstitutes.h"
#include "platform/ui/OnScreen.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qvn::ui::InstallFontSubstitutes();
    qvn::ui::KeepWindowsOnScreen(&app);
    const QString title = QStringLiteral("QV Stockwright Summit Backup");
    qvn::ui::setApplicationTitle(title);
    // The table files are those of the folder it is started in; its own folder is where it works.
    TQVBkUp form(QDir::currentPath(), QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}

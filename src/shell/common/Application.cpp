#include "shell/common/Application.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>

bool ProgramEndRequested = false;
std::function<void(const QString &text)> ShowMainStatusText;

void ProcessMessages()
{
    QCoreApplication::processEvents();
}

void EndProgram()
{
    ProgramEndRequested = true;
    // exit() rather than quit(): quitting would ask the windows to close and run the main window's closing
    // steps (the logout stamp), which a failed login must not do.
    QCoreApplication::exit(0);
}

void ShowNotAvailable(const QString &caption)
{
    qvn::ui::MessageDlg(QString::fromLatin1(kNotAvailableText), caption, qvn::ui::MsgType::Information);
}

QString StandardErrorText(const std::exception &e)
{
    const auto *db = dynamic_cast<const qvn::db::DbError *>(&e);
    return db ? db->message() : QString::fromLocal8Bit(e.what());
}

void ShowStandardError(const std::exception &e)
{
    // A command the user cancelled ended as the user chose.
    if (dynamic_cast<const qvn::ui::Cancelled *>(&e))
        return;
    ShowStandardErrorText(StandardErrorText(e));
}

void ShowStandardErrorText(const QString &text)
{
    qvn::ui::MessageDlg(text, qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
}

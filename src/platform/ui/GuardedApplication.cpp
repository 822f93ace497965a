#include "platform/ui/GuardedApplication.h"

#include "platform/ui/Dialogs.h"

#include <exception>

namespace qvn::ui {

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Cancelled &) {
        // The user ended the command; there is nothing to tell.
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()), applicationTitle(), MsgType::Error);
    } catch (...) {
        MessageDlg(QStringLiteral("The command ended with an unknown error."), applicationTitle(), MsgType::Error);
    }
    return false;
}

} // namespace qvn::ui

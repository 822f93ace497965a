/*
 * Shows a warning box, then focuses the form's descendant with that object name when form and
 * focus are given.
 */
#include "platform/ui/Refusal.h"

#include "platform/ui/Dialogs.h"

#include <QWidget>

namespace qvn::ui {

void ShowRefusal(QWidget *form, const QString &text, const QString &caption, const QString &focus)
{
    MessageDlg(text, caption, MsgType::Warning);
    if (QWidget *box = form && !focus.isEmpty() ? form->findChild<QWidget *>(focus) : nullptr)
        box->setFocus();
}

} // namespace qvn::ui

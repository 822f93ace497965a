/*
 * Rights are single characters looked up in the session's SecurityLevel string. Both checks show
 * their own refusal dialog and return false, so the caller only has to stop.
 */
#include "shell/session/Rights.h"

#include "platform/ui/Dialogs.h"
#include "shell/common/Session.h"
#include "shell/session/ServerClientCount.h"

bool HasRight(QChar right)
{
    return SecurityLevel.contains(right);
}

bool CheckRight(QChar right, const QString &refusalText)
{
    if (HasRight(right))
        return true;
    qvn::ui::MessageDlg(refusalText, QStringLiteral("System Security: ") + right, qvn::ui::MsgType::Error);
    return false;
}

bool CheckExclusiveUse(const QString &caption)
{
    // A failed count is FailedServerClientCount, the largest int, so a failed count refuses too. A
    // count of exactly one, this workstation alone, passes.
    if (GetServerClientCount() < 2)
        return true;
    qvn::ui::MessageDlg(QString::fromLatin1(kExclusiveUseText), caption, qvn::ui::MsgType::Warning);
    return false;
}

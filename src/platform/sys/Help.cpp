#include "platform/sys/Help.h"

#include "platform/ui/Dialogs.h"

namespace qvn::sys {

QString HelpNotInstalledText(const QString &keyword)
{
    return QStringLiteral("Help is not installed on this computer. Topic: ") + keyword;
}

void ShowHelpTopic(const QString &keyword)
{
    qvn::ui::MessageDlg(HelpNotInstalledText(keyword), qvn::ui::applicationTitle(), qvn::ui::MsgType::Information,
                        qvn::ui::MsgButtons::Ok);
}

} // namespace qvn::sys

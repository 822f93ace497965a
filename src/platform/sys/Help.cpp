#include "platform/sys/Help.h"

#include "platform/ui/Dialogs.h"

namespace qvn::sys {

QString HelpNotInstalledText(const QString &keyword)
{
    // An empty keyword opens a help file at its contents, so that is the topic asked for.
    const QString topic = keyword.trimmed().isEmpty() ? QStringLiteral("Contents") : keyword;
    return QStringLiteral("Help is not installed on this computer. Topic: ") + topic;
}

void ShowHelpTopic(const QString &keyword)
{
    qvn::ui::MessageDlg(HelpNotInstalledText(keyword), qvn::ui::applicationTitle(), qvn::ui::MsgType::Information,
                        qvn::ui::MsgButtons::Ok);
}

} // namespace qvn::sys

/*
 * Builds an https address with only its host set, and opens the maker's page after a question
 * asked once a run, remembered in WebPageConfirmed.
 */
#include "shell/common/WebPage.h"

#include "platform/ui/Dialogs.h"
#include "shell/common/Session.h"

QUrl WebPageUrl(const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    return url;
}

bool OpenMakersWebPage()
{
    if (!WebPageConfirmed &&
        qvn::ui::MessageDlg(QStringLiteral("This feature will connect you to our home page for the latest news about "
                                           "this product. You must have an internet connection on this computer. "
                                           "Continue?"),
                            QStringLiteral("Internet Web Site"), qvn::ui::MsgType::Confirmation,
                            qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return false;
    // Set before the page is opened, so a failed open does not ask again this run.
    WebPageConfirmed = true;
    // With no UrlOpener set this returns false.
    return UrlOpener && UrlOpener(WebPageUrl(QString::fromLatin1(kWebHost)));
}

#pragma once
// The answers the document mail tests give to the shared mail dialogs, and the settings that point the program
// at the test mail server. Header only: each test links the dialogs and settings already.

#include "documents/EmailSelect.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "platform/ui/Dialogs.h"
#include "shell/settings/SmtpSettings.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>

namespace qvn::test {

// SMTP through the test server on 127.0.0.1; with authenticate, as the login "ann" with "s3cret".
inline void useServer(quint16 port, bool authenticate = false)
{
    SmtpConfig = SmtpSettings{};
    SmtpConfig.server = QStringLiteral("127.0.0.1");
    SmtpConfig.port = QString::number(port);
    SmtpConfig.returnAddress = QStringLiteral("office@example.com");
    if (authenticate) {
        SmtpConfig.authenticate = true;
        SmtpConfig.userLogin = QStringLiteral("ann");
        SmtpConfig.password = QStringLiteral("s3cret");
    }
}

// The single e-mail dialog answered with SMTP (or the mail program), a type and a subject.
inline void chooseEmail(qvn::ui::DialogScript &script, bool smtp, EmailType type, const QString &subject)
{
    script.onModal<TEmailSelect>([=](TEmailSelect *d) {
        (smtp ? d->CBsmtp : d->CBDefEM)->setChecked(true);
        QRadioButton *types[] = {d->RBPlain, d->RBPdf, d->RBBoth};
        types[int(type)]->setChecked(true);
        d->EMSubject->setText(subject);
        d->Button2Click();
        return qvn::ui::DialogScript::FormResult;
    });
}

// The batch dialog answered: printing, or e-mail of the type; the number to process when one is given.
inline void chooseBatch(qvn::ui::DialogScript &script, std::optional<EmailType> email, const QString &number)
{
    script.onModal<TInvBatch>([=](TInvBatch *d) {
        if (email) {
            d->RBtoEmail->setChecked(true);
            QRadioButton *types[] = {d->RBPlain, d->RBPdf, d->RBBoth};
            types[int(*email)]->setChecked(true);
        }
        if (!number.isEmpty())
            d->BatchNum->setText(number);
        d->Button1Click();
        return qvn::ui::DialogScript::FormResult;
    });
}

// The subject dialog answered, or cancelled without a subject.
inline void chooseSubject(qvn::ui::DialogScript &script, const QString &subject, bool bypass)
{
    script.onModal<TSetEmail>([=](TSetEmail *d) {
        if (subject.isEmpty())
            return int(qvn::ui::mrCancel);
        d->Edit4->setText(subject);
        d->CheckBox2->setChecked(bypass);
        d->Button1Click();
        return qvn::ui::DialogScript::FormResult;
    });
}

} // namespace qvn::test

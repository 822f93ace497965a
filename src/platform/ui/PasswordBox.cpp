#include "platform/ui/PasswordBox.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace qvn::ui {

namespace {

class AtPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '@';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void MakePasswordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    auto *style = new AtPasswordStyle;
    // A style given to a widget is not owned by it.
    style->setParent(box);
    box->setStyle(style);
}

} // namespace qvn::ui

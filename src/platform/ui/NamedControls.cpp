#include "platform/ui/NamedControls.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace qvn::ui {

QLineEdit *NamedEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox *NamedCheckBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QRadioButton *NamedRadioButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

namespace {

class InsideRightEnd : public QObject {
public:
    InsideRightEnd(QLineEdit *box, QToolButton *button) : QObject(button), m_button(button)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto *box = static_cast<QWidget *>(watched);
            const int h = box->height() - 4;
            m_button->setGeometry(box->width() - h - 2, 2, h, h);
        }
        return false;
    }

private:
    QToolButton *m_button;
};

} // namespace

QToolButton *NamedBoxButton(QLineEdit *box, const char *name)
{
    auto *b = new QToolButton(box);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    new InsideRightEnd(box, b);
    return b;
}

QPlainTextEdit *NamedMemo(QWidget *parent, const char *name, int maxLength)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, maxLength] {
        const QString text = m->toPlainText();
        if (text.size() > maxLength) {
            m->setPlainText(text.left(maxLength));
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

void OnRadioChecked(QRadioButton *button, QObject *context, std::function<void()> handler)
{
    QObject::connect(button, &QRadioButton::toggled, context, [handler = std::move(handler)](bool checked) {
        if (checked)
            handler();
    });
}

} // namespace qvn::ui

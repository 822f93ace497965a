/*
 * Each factory creates a control owned by parent and sets its objectName from the Latin-1 name.
 * NamedMemo enforces its length limit after each change, because QPlainTextEdit has no limit of
 * its own. OnRadioChecked filters toggled down to checking only.
 */
#include "platform/ui/NamedControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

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

QPlainTextEdit *NamedMemo(QWidget *parent, const char *name, int maxLength)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    // The connection is tied to m. setPlainText fires textChanged again, but the text then has
    // exactly maxLength characters, so that call changes nothing. With maxLength 5, pasting
    // "abcdefg" leaves "abcde", and the cursor is put back at the end.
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
    // toggled fires on unchecking as well, so only true runs the handler; context is the receiver,
    // so the connection ends when context is destroyed.
    QObject::connect(button, &QRadioButton::toggled, context, [handler = std::move(handler)](bool checked) {
        if (checked)
            handler();
    });
}

} // namespace qvn::ui

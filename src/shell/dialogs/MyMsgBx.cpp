/*
 * Builds the status box: a fixed 320 by 90 window holding only Lbl1, which is centred and wraps
 * long text, so a message of several lines still fits the box.
 */
#include "shell/dialogs/MyMsgBx.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

qvn::ui::FormInstance<TMyMsgBx> MyMsgBx;

TMyMsgBx::TMyMsgBx(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("MyMsgBx"));
    // Fixed border, a caption and no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(320, 90);

    Lbl1 = new QLabel(this);
    Lbl1->setObjectName(QStringLiteral("Lbl1"));
    Lbl1->setAlignment(Qt::AlignCenter);
    Lbl1->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Lbl1);
}

void TMyMsgBx::showEvent(QShowEvent *event)
{
    // Centring happens on every showing, before the base class handles the event, so each showing
    // places the box again.
    qvn::ui::centerOnOwnerOrScreen(this);
    qvn::ui::Form::showEvent(event);
}

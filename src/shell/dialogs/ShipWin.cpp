/*
 * Builds the shipping address dialog: four line edits of at most 40 characters, stacked in a
 * framed shape, and an Ok button that ends the modal run with mrOk. The dialog never reads or
 * stores the boxes itself; their text stays in them for the caller.
 */
#include "shell/dialogs/ShipWin.h"

#include "shell/common/FrameShape.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TShipWin> ShipWin;

TShipWin::TShipWin(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("ShipWin"));
    setWindowTitle(QStringLiteral("Shipping Address"));

    ShipShape = new FrameShape(this);
    ShipShape->setObjectName(QStringLiteral("ShipShape"));
    auto *lines = new QVBoxLayout(ShipShape);
    lines->setContentsMargins(10, 10, 10, 10);
    // Pointers to the members let a single loop create the four edits in order and store each one
    // in its member. i + 1 gives the names Ship1 to Ship4.
    QLineEdit **boxes[] = {&Ship1, &Ship2, &Ship3, &Ship4};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(ShipShape);
        edit->setObjectName(QStringLiteral("Ship%1").arg(i + 1));
        edit->setMaxLength(40);
        edit->setMinimumWidth(300);
        lines->addWidget(edit);
        *boxes[i] = edit;
    }

    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(ShipShape);
    main->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
}

void TShipWin::showEvent(QShowEvent *event)
{
    // Header colours are applied again on every showing, before the base class handles it.
    ShipShape->applyHeaderColors();
    qvn::ui::Form::showEvent(event);
}

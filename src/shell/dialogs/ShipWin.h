#pragma once
// The shipping address dialog "Shipping Address": the ship-to buffer of the document being edited. Callers
// fill Ship1-Ship4, position the window, show it modally and read the four boxes back when they save the
// document; "&Ok" only closes it.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLineEdit;
class QPushButton;
class FrameShape;

class TShipWin : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TShipWin(QWidget *parent = nullptr);

    FrameShape *ShipShape = nullptr;
    QLineEdit *Ship1 = nullptr; // at most 40 characters each
    QLineEdit *Ship2 = nullptr;
    QLineEdit *Ship3 = nullptr;
    QLineEdit *Ship4 = nullptr;
    QPushButton *OkBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TShipWin> ShipWin;

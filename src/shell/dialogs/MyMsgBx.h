#pragma once
// The status box: a small modeless window without title-bar buttons that tells the user what a long piece of
// work is doing. Callers set its caption and Lbl1, show it with qvn::ui::Show, let pending window messages run
// so that it paints, may change Lbl1 as the work goes on, and close it when done (closing a box that is not
// showing does nothing).

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;

class TMyMsgBx : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TMyMsgBx(QWidget *parent = nullptr);

    QLabel *Lbl1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TMyMsgBx> MyMsgBx;

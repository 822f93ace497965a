#pragma once
// The small amount dialog of the payment wizard: a partial payment of an open item, or a deposit on account. The
// wizard sets its caption, Label1 and the two limits below, shows it modally and, on OK, reads PPAmt. OK is
// refused while the amount is not above zero, or, for a partial payment, not below what the item owes.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

extern QString PPmtAmountDue; // 15: the amount due of the item being paid partly; "0" for a deposit
extern int PPmtDepositMode;   // 1 while a deposit is entered, else 0

class TPPmtDialog : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TPPmtDialog(QWidget *parent = nullptr);

    void FormShow();
    void OKBtnClick();

    QLabel *Label1 = nullptr;   // the context line
    QLineEdit *PPAmt = nullptr; // "Payment Amount:", 10
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TPPmtDialog> PPmtDialog;

#pragma once
// The "Payment Wizard": the user picks a customer, moves the open invoices and deposits being paid from the left
// list to the right one (whole, or partly through TPPmtDialog), may add a deposit on account, types the paid
// amount, the payment date and a statement note, and posts (PaymentPosting.h). Post is enabled only while the
// right list adds up to the paid amount. Nothing is written before Post; Cancel discards both lists.
//
// Each entry of the two lists carries its item (PaymentItem) as data; its text only shows it.

#include "invoicing/Payments.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class FrameShape;

class TPayBox : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TPayBox(QWidget *parent = nullptr);

    // The items of a list, top to bottom.
    QList<PaymentItem> items(const QListWidget *list) const;
    qvn::Decimal accountBalance() const { return m_balance; }

    // Handlers.
    void FormShow();
    void FormClose();
    void BitBtn3Click();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    void SrcListClick();
    void PAmtChange();
    void PPmtBtnClick();
    void AccountDepClick();
    void CalbuttonClick();
    void OKBtnClick();

    // Helpers.
    void MoveSelected(QListWidget *list, QListWidget *destination);
    int GetFirstSelection(const QListWidget *list) const;
    void SetItem(QListWidget *list, int index);
    void SetButtons();
    void UpdatePostedTotal();

    FrameShape *Shape1 = nullptr;
    QToolButton *BitBtn3 = nullptr;
    QLabel *PCustName = nullptr;
    QLabel *PCustNum = nullptr;
    QLabel *Sname = nullptr;
    QLabel *PCustPhone = nullptr;
    QLabel *PCustBal = nullptr;
    QLineEdit *PmtDate = nullptr;
    QToolButton *Calbutton = nullptr;
    QLineEdit *PNotes = nullptr; // 25
    QLineEdit *PAmt = nullptr;   // 10
    QListWidget *SrcList = nullptr;
    QListWidget *DstList = nullptr;
    QPushButton *IncludeBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExcludeBtn = nullptr;
    QPushButton *ExAllBtn = nullptr;
    QPushButton *PPmtBtn = nullptr;
    QPushButton *AccountDep = nullptr;
    QLabel *IPostedAmt = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addItem(QListWidget *list, const PaymentItem &item);
    void startEmpty();
    void moveAll(QListWidget *from, QListWidget *to);

    qvn::Decimal m_balance;
};

extern qvn::ui::FormInstance<TPayBox> PayBox;

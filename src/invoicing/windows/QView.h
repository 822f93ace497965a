#pragma once
// The quick view "Customer Data": one row of `Invs` with its amounts, and its customer's balance, last payment,
// last invoice and aging buckets. The invoice manager fills it and shows it modally.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QPushButton;
class FrameShape;

class TQView : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TQView(QWidget *parent = nullptr);

    QLabel *IvNum = nullptr;
    QLabel *DataType = nullptr;
    QLabel *Label10 = nullptr; // "Invoice Date:" / "Quote Date:"
    QLabel *IvDate = nullptr;
    QLabel *Label12 = nullptr; // "Invoice Total:" / "Quote Total:"
    QLabel *InvTot = nullptr;
    QLabel *Label13 = nullptr; // "Paid Amount:"
    QLabel *PdAmount = nullptr;
    QLabel *Label14 = nullptr; // "Balance Due:"
    QLabel *IBalDue = nullptr;
    QLabel *PIFlag = nullptr;  // "*Printed*"
    QLabel *Label18 = nullptr; // "*Repeat*"
    QLabel *CustName = nullptr;
    QLabel *CustNo = nullptr;
    QLabel *CustBal = nullptr;
    QLabel *LstInv = nullptr;
    QLabel *LstPmt = nullptr;
    QLabel *Pnum = nullptr;
    QLabel *Label4 = nullptr; // bucket captions
    QLabel *Label15 = nullptr;
    QLabel *Label16 = nullptr;
    QLabel *Label17 = nullptr;
    QLabel *a0to30 = nullptr;
    QLabel *a3160 = nullptr;
    QLabel *A6190 = nullptr;
    QLabel *AO90 = nullptr;
    FrameShape *CSShape1 = nullptr;
    QPushButton *CloseBtn = nullptr; // "&Close"

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TQView> QView;

#pragma once
// The batch statement run's two dialogs of its own: "Statement Selection" (TSelStmnt: which customers get a
// statement and how much it lists) and "Batch Print Statements" (TBatchStWin: the batch size and whether customers
// with an e-mail address are left out of printing). Both keep their last choices between runs.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSelStmnt : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TSelStmnt(QWidget *parent = nullptr);

    // The category an open item must exceed, as ChooseStatementCustomers takes it: 1 for every customer.
    int minimumCategory() const;

    QRadioButton *RBAll = nullptr;
    QRadioButton *RBover30 = nullptr;
    QRadioButton *RBover60 = nullptr;
    QRadioButton *RBover90 = nullptr;
    QRadioButton *RBActAll = nullptr;
    QRadioButton *RBActUnPd = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CanButn = nullptr;
    QPushButton *Button1 = nullptr; // help
};

class TBatchStWin : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TBatchStWin(QWidget *parent = nullptr);

    void OKButtonClick();

    QLabel *Label2 = nullptr; // "Last Batch Run: " + date
    QLabel *Label1 = nullptr; // "There are n statements to be printed."
    QLabel *StmntBatch = nullptr;
    QLineEdit *EMBNum = nullptr; // at most 4 digits
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CanButn = nullptr;
    QPushButton *HlpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TSelStmnt> SelStmnt;
extern qvn::ui::FormInstance<TBatchStWin> BatchStWin;

inline constexpr char kNoBatchSizeText[] = "You must enter the number of statements to print in this batch.";

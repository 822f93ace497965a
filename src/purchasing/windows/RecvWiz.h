#pragma once
// The "Receiving Wizard": the user finds a purchase order by number, enters per line the quantity received today,
// and posts; the posting (Receiving.h) books stock, the receipt on the order's lines and its received date in one
// transaction. The main window opens it modally, without a rights check.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "purchasing/Receiving.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QToolButton;
class FrameShape;

class TRecvWiz : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TRecvWiz(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void PONumChange();
    void LoadBtnClick();
    void CBFilterClick();
    void CalbuttonClick();
    void StringGrid1SetEditText(int row);
    void RecAllBtnClick();
    void NoneBtnClick();
    void PostBtnClick();
    void InvCloseClick();

    // The grid's rows as the post reads them.
    std::vector<ReceivingRow> gridRows() const;
    QString statusText() const;

    // --- controls (object names are the system's) ---
    FrameShape *RecvShape1 = nullptr;
    FrameShape *RecvShape2 = nullptr;
    QLineEdit *PONum = nullptr;
    QPushButton *LoadBtn = nullptr;
    QCheckBox *CBFilter = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *RDate = nullptr;
    QToolButton *Calbutton = nullptr;
    QLineEdit *RNum = nullptr;
    QPushButton *RecAllBtn = nullptr;
    QPushButton *NoneBtn = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QLabel *TotOrder = nullptr;
    QLabel *RecToDate = nullptr;
    QLabel *OpenAmt = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *PostBtn = nullptr;
    QToolButton *SpeedButton14 = nullptr; // Help
    QToolButton *InvClose = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Every closing ends here: the tables the wizard opened are closed.
    void done(int result) override;

private:
    void emptyGrid();
    void setNote(const QString &text, bool red);
    void setStatus(const QString &text);
    void setRow(int row, const ReceivingRow &line);
    void focusCell(int row);
    void refuse(const ReceiptRefusal &refusal);
    void closeTables();

    bool m_filling = false;
};

extern qvn::ui::FormInstance<TRecvWiz> RecvWiz;

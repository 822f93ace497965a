#pragma once
// The product editor "Edit Product" (the Product Manager captions it "Add Product", "Edit Product" or "Clone
// Product (New Product From Cloned Product)"). The manager fills it, sets ProdEditMode and ProdOrigCode (and for
// an edit EditPriceType and EditUpdateMethod), shows it modally and stores the product after an OK; the dialog
// writes nothing. While it is open it shows the sales price the product will sell at and the profit, worked out
// again as the cost, list price, percentage or price type change (RecalcSalesPrice of ProductEntry.h); OK runs
// the checks of CheckProductEntry.

#include "masterdata/Product.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
struct PriceDisplay;

// The stored price type ("F", "M", "G", "D") and update method ("A", "M") of the product being edited.
extern QString EditPriceType;
extern QString EditUpdateMethod;

class TUpdProd : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TUpdProd(QWidget *parent = nullptr);

    // The boxes as typed (for a calculated price type with the price SalesLBL shows), and filling them.
    ProductFields fields() const;
    void setFields(const ProductFields &fields);
    // The two status panels: the setup date and the last-changed date.
    void setStatusTexts(const QString &setup, const QString &changed);
    QString statusPanelText(int panel) const;

    // Handlers.
    void FormShow();
    void RecalcSalesPrice();
    void OkBtnClick();
    void EBPCostChange();
    void ListPRChange();
    void PCTMarkupChange();
    void BalOnHandChange();
    void PSellChange();
    void CBFixedClick();
    void RBMarkUpClick();
    void RBMarginClick();
    void RBDiscCostClick();
    void Button2Click(); // Help
    void CalcButnClick();

    QLineEdit *PNum = nullptr;
    QLineEdit *ListPR = nullptr;
    QLineEdit *EBPCost = nullptr;
    QLineEdit *BalOnHand = nullptr;
    QLineEdit *EBWeight = nullptr;
    QPlainTextEdit *PDesc = nullptr;
    QPlainTextEdit *PODesc = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "&Tax on Invoice"
    QCheckBox *POTaxed = nullptr;
    QCheckBox *CBNoStock = nullptr;
    QCheckBox *CBNoDeplete = nullptr;
    QLineEdit *EBLocation = nullptr;
    QLineEdit *EBKeyCode = nullptr;
    QRadioButton *CBFixed = nullptr;
    QRadioButton *RBMarkUp = nullptr;
    QRadioButton *RBMargin = nullptr;
    QRadioButton *RBDiscCost = nullptr;
    QLineEdit *PSell = nullptr;
    QLineEdit *PCTMarkup = nullptr;
    QLabel *Label10 = nullptr;  // "Calculated Sales Price:" / "Fixed Sales Price:"
    QLabel *SalesLBL = nullptr; // the price the product will sell at
    QLabel *ProfLBL = nullptr;  // the profit
    QLabel *Label14 = nullptr;  // the cost's caption
    QLabel *Label15 = nullptr;  // the list price's caption
    QLabel *Label8 = nullptr;   // the percentage's caption
    QLabel *Label9 = nullptr;   // the sales price's caption
    QRadioButton *RBAutoPrice = nullptr;
    QRadioButton *RBManualPr = nullptr;
    QComboBox *CBManNum = nullptr;
    QLineEdit *MaxQuan = nullptr;
    QLineEdit *MinQuan = nullptr;
    QLineEdit *TargetQ = nullptr;
    QLineEdit *PrefVndor = nullptr;
    QPlainTextEdit *PNote = nullptr;
    QCheckBox *HoldSale = nullptr;
    QLabel *AuditCap = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *CalcButn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *Button1 = nullptr; // "&Cancel"
    QPushButton *Button2 = nullptr; // "&Help"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyPrice(const PriceDisplay &display);
    // A cost, list price or percentage typed.
    void numberTyped(QLineEdit *box, const QString &caption);
    // Handlers of typing run only for what the user types, not while the boxes are filled.
    bool typing() const { return !m_filling && isVisible(); }

    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    bool m_filling = false;
    bool m_freshFill = false; // filled since the last showing: a new product starts as a fixed price
};

extern qvn::ui::FormInstance<TUpdProd> UpdProd;

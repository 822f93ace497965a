#pragma once
// The Company Options dialog "Global Setup Options": the company record and the last numbers of the five
// counters, on five tabs. Its Save button runs the checks (CompanyOptions.h) while it is open; the command that
// shows it saves what it confirmed.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "shell/settings/CompanyOptions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TCompSet : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TCompSet(QWidget *parent = nullptr);

    // The controls as one record, and back.
    CompanyOptions options() const;
    void setOptions(const CompanyOptions &options);
    // What the dialog showed when the command filled it (the counters' numbers in use).
    void setShown(const CompanyOptions &shown) { m_shown = shown; }
    const CompanyOptions &shown() const { return m_shown; }
    // What Save accepted (empty aging days as "0", an empty tax rate as "0.00").
    const CompanyOptions &confirmed() const { return m_confirmed; }

    // Handlers.
    void FormShow();
    void SaveBtnClick();
    void TermsBtnClick();
    void TermsSetupBtnClick();
    void HelpBtnClick();

    QLineEdit *CName = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *AddressSheet = nullptr; // "Address/Taxes"
    QWidget *AgingSheet = nullptr;   // "Aging / Terms"
    QWidget *GeneralSheet = nullptr; // "General"
    QWidget *SalesSheet = nullptr;   // "Sales Message"
    QWidget *BarCodeSheet = nullptr; // "Bar Codes"
    QLineEdit *CAdd1 = nullptr;
    QLineEdit *CAdd2 = nullptr;
    QLineEdit *CAdd3 = nullptr;
    QLineEdit *CAdd4 = nullptr;
    QLineEdit *ExtraAdd1 = nullptr;
    QCheckBox *CalcTaxes = nullptr;
    QLineEdit *TaxCRate = nullptr;
    QLineEdit *TaxName = nullptr;
    QLineEdit *POShip1EB = nullptr;
    QLineEdit *POShip2EB = nullptr;
    QLineEdit *PoShip3EB = nullptr;
    QLineEdit *PoShip4EB = nullptr;
    QLineEdit *CACap1 = nullptr;
    QLineEdit *CACap2 = nullptr;
    QLineEdit *CACap3 = nullptr;
    QLineEdit *CAVal1 = nullptr;
    QLineEdit *CAVal2 = nullptr;
    QLineEdit *CAVal3 = nullptr;
    QLabel *DFTerms = nullptr;
    QPushButton *TermsBtn = nullptr;      // "Terms"
    QPushButton *TermsSetupBtn = nullptr; // "Terms Setup"
    QRadioButton *MMDDYY = nullptr;
    QRadioButton *DDMMYY = nullptr;
    QCheckBox *CBAudit = nullptr;
    QLineEdit *CurrEB = nullptr;
    QLineEdit *NextIno = nullptr;
    QLineEdit *CNxtCustNo = nullptr;
    QCheckBox *ACBillAdd = nullptr;
    QLineEdit *NextPONo = nullptr;
    QLineEdit *NextRecvNo = nullptr;
    QLineEdit *NextVendorNo = nullptr;
    QCheckBox *CBCopyVBill = nullptr;
    QLabel *ServerLabel = nullptr; // "Database Engine Server:" when the server program is installed
    QCheckBox *CBServStart = nullptr;
    QLineEdit *SM1 = nullptr;
    QLineEdit *SM2 = nullptr;
    QLineEdit *SM3 = nullptr;
    QLineEdit *SM4 = nullptr;
    QLineEdit *POSM1 = nullptr;
    QLineEdit *POSM2 = nullptr;
    QLineEdit *POSM3 = nullptr;
    QLineEdit *POSM4 = nullptr;
    QRadioButton *BC1 = nullptr;     // "Code 39  (best choice)"
    QRadioButton *BC2 = nullptr;     // "UPC - Version A"
    QRadioButton *BCEan13 = nullptr; // "EAN-13"
    QCheckBox *BCOnInv = nullptr;
    QCheckBox *BCOnPo = nullptr;
    QCheckBox *BCIno = nullptr;
    QCheckBox *BCPOno = nullptr;
    QCheckBox *BCOnLBL = nullptr;
    QPushButton *SaveBtn = nullptr;   // "&Save"
    QPushButton *CancelBtn = nullptr; // "&Cancel"
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *tabWidget(OptionsTab tab) const;

    CompanyOptions m_shown;
    CompanyOptions m_confirmed;
};

extern qvn::ui::FormInstance<TCompSet> CompSet;

// The work of the main window's "&Global System Options..." command, once it passed its rights and
// exclusive-use tests: the dialog filled from the company record and the counters, then saved when it ends with
// OK. A save that fails shows the error and the dialog again with what the user typed, so nothing is lost.
void ShowGlobalOptions();

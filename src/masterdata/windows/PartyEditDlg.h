#pragma once
// The editor of one customer or vendor, shown modally by its manager, which fills it beforehand and stores the
// record after an OK. The dialog itself writes nothing: it checks what was typed (CheckPartyEntry), fills the
// short name from the name, copies the billing address to the shipping address on request and picks the terms.
// The customer editor (TEditDlg) and the vendor editor are this dialog with their own words and boxes.

#include "masterdata/Party.h"
#include "platform/ui/Form.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What tells the customer editor from the vendor editor.
struct PartyEditorDef {
    const PartyDef *party = nullptr;
    QString objectName;                          // "EditDlg"
    QString positionSection;                     // "CuedForm"
    QString numberLabel;                         // "C&ustomer #:"
    QString typeLabel;                           // "Customer Type:"
    QString billingLabel;                        // "&Billing Address:"
    QString emailLabel;                          // "&E-Mail:"
    QString holdCaption;                         // "Credit &Hold / Inactive Account"
    QString notesOnInvCaption;                   // "Print notes / comments on invoices"
    QString notesGroupCaption;                   // " Replaces Sales Message. (see online help) "
    QString helpTopic;                           // "Creating a New Customer"
    QString *editNo = nullptr;                   // CustEditNo
    const QString *copyAddressSetting = nullptr; // CopyCustAddr: "Y" ticks "&Auto-Copy to Shipping"
};

class TPartyEditDlg : public qvn::ui::Form {
    Q_OBJECT
public:
    TPartyEditDlg(const PartyEditorDef &def, QWidget *parent = nullptr);

    const PartyEditorDef &editorDef() const { return m_def; }

    // The boxes as typed, and filling them.
    PartyFields fields() const;
    void setFields(const PartyFields &fields);
    // The number box and its note: enabled for a new party, disabled while one is edited.
    void setNumberEnabled(bool enabled);

    // Handlers.
    void OKBtnClick();
    void CNameExit(); // the short-name rule
    void TermsBtnClick();
    void Button1Click(); // "Copy Billing &to Shipping"
    void Button2Click(); // "Clear S&hipping"
    void billingChanged(int line);

    QLineEdit *CNo = nullptr;
    QLabel *Label7 = nullptr; // "Leave blank for auto-assign."
    QLineEdit *CName = nullptr;
    QLineEdit *ShortName = nullptr;
    QLineEdit *CustType = nullptr;
    QLineEdit *CTE = nullptr;
    QLineEdit *CLimit = nullptr; // customers only
    QLabel *CTerms = nullptr;
    QPushButton *TermsBtn = nullptr;
    std::array<QLineEdit *, 4> CAddEdit{}; // CAdd1Edit .. CAdd4Edit
    std::array<QLineEdit *, 4> CShip{};    // CShip1 .. CShip4
    QLineEdit *CPhone1 = nullptr;
    QLineEdit *CPhone2 = nullptr;
    QLineEdit *MListCode = nullptr;
    QLineEdit *EMadd = nullptr;
    QPlainTextEdit *CstNote = nullptr; // at most 240 characters
    QCheckBox *CRHold = nullptr;
    QCheckBox *NotesOnInv = nullptr;
    QCheckBox *NotesOnStmnt = nullptr; // customers only
    QCheckBox *CheckBox1 = nullptr;    // "&Auto-Copy to Shipping"
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PartyEditorDef m_def;
};

inline constexpr int kNotesWidth = 240;

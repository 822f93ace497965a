#pragma once
// The "Interest Wizard": on showing it collects the open items older than the first aging limit; Scan File lists
// each customer to be charged with the sum of the items over the chosen limit and the charge; Generate Invoices
// writes the interest invoices (Interest.h), remembers the settings and offers the printed report. The main window
// opens it after its right and exclusive-use tests.

#include "invoicing/Interest.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class FrameShape;

// Set when the collection on showing found no open item to charge.
extern bool NoInterestItems;

class TInterestWiz : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TInterestWiz(QWidget *parent = nullptr);

    InterestOptions options() const;
    const InterestScan &scan() const { return m_scan; }
    // The open items the showing collected.
    const QList<InterestItem> &openItems() const { return m_items; }

    // Handlers.
    void FormShow();
    void Button1Click(); // Scan File
    void GenInvClick();
    void CalbuttonClick();
    void TermsBtnClick();
    void FlatCBClick();
    void FlatRateChange();
    void OptionChanged(); // the radio buttons and IPct
    void PrintInterestReport();

    FrameShape *Shape1 = nullptr;
    FrameShape *Shape2 = nullptr;
    QRadioButton *days30 = nullptr;
    QRadioButton *days60 = nullptr;
    QRadioButton *days90 = nullptr;
    QLineEdit *IPct = nullptr;   // "9.999"
    QLineEdit *MinChg = nullptr; // "9.00"
    QCheckBox *FlatCB = nullptr;
    QLineEdit *FlatRate = nullptr; // 6
    QPushButton *Button1 = nullptr;
    QLabel *Label3 = nullptr;
    QTableWidget *CustGrid = nullptr;
    QTableWidget *OpenInv = nullptr; // hidden: customer number, age category, balance
    QLineEdit *IDate = nullptr;
    QToolButton *Calbutton = nullptr;
    QLineEdit *InvComm = nullptr;   // 80
    QLineEdit *StmntNote = nullptr; // 35
    QPushButton *TermsBtn = nullptr;
    QLabel *ITerms = nullptr;
    QCheckBox *IPrin = nullptr;
    QLabel *LastRun = nullptr;
    QPushButton *GenInv = nullptr;
    QPushButton *CanButn = nullptr;
    QPushButton *Button2 = nullptr; // Help

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRadioButton *checkedAge() const;
    void emptyGrid();
    void setCell(int row, int column, const QString &text);

    QList<InterestItem> m_items;
    InterestScan m_scan;
};

extern qvn::ui::FormInstance<TInterestWiz> InterestWiz;

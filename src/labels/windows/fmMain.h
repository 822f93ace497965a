#pragma once
// The label-printer utility "QV Stockwright Summit Dymo Label Printer Utility": one customer's or vendor's address
// printed as one label, with a POSTNET bar code above or below it. The maker's label software does not exist here;
// the label is drawn by the program on one of the system's printers, with the label wizard's current layout
// (margins, font; a built-in address label while none is loaded). The memo's lines are the label's address.
//
// The managers open it through OpenDymoUtility (set as their hook at start); with no printer on the system when the
// utility was made, at its first opening (DymoUnavailable), they show the "not found" message instead.

#include "labels/windows/LabelPrinters.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qvn::db {
class Table;
}

extern bool DymoUnavailable;    // no printer on the system when the utility was made
extern QString DymoAddressMode; // "C" customer, "V" vendor: the last opener
extern QString DymoLabelDir;    // the label software's folder: always empty here

// The address of the record the utility was opened for: the name, the billing and the shipping lines, as stored.
struct DymoAddress {
    QString name;
    std::array<QString, 4> billing;
    std::array<QString, 4> shipping;
};
DymoAddress DymoAddressOf(qvn::db::Table &parties);

class TfmMain : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TfmMain(QWidget *parent = nullptr);

    // Fill the memo from the address kept for the opener.
    void LoadCustomerAddressToDymo();
    void LoadVendorAddressToDymo();
    // Sends the memo to the label: here the memo is the label's address, so nothing is left to send.
    void buUpdateAddressClick();
    // The label as it would print (the memo's lines and the bar code's place).
    QStringList labelLines() const;

    // Handlers.
    void FormShow();
    void RBBillClick();
    void RBShipClick();
    void ComboBox1Change();
    void buPrintClick();
    void Button3Click(); // left tray
    void Button4Click(); // right tray

    DymoAddress address;

    QGroupBox *gbAddressFields = nullptr;
    QPlainTextEdit *meAddressText = nullptr;
    QRadioButton *RBBill = nullptr;
    QRadioButton *RBShip = nullptr;
    QRadioButton *rbNone = nullptr;
    QRadioButton *rbAbove = nullptr;
    QRadioButton *rbBelow = nullptr;
    QCheckBox *ckHideDL = nullptr;
    QCheckBox *ckSysTray = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *buPrint = nullptr;
    QPushButton *buClose = nullptr;
    QPushButton *HlpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void printOn(LabelTray tray);
    void fillMemo(const std::array<QString, 4> &lines);
};

extern qvn::ui::FormInstance<TfmMain> fmMain;

// What a manager's Send to Dymo command does with its current record: the refusal when no printer was found,
// otherwise the utility shown modally over the record's address ("C" customer: shipping ticked, "V" vendor: billing).
void OpenDymoUtility(qvn::db::Table &parties, const QString &kind);

inline constexpr char kDymoNotFound[] = "A Dymo Label Printer was not found on this computer. See the Online Help "
                                        "for Dymo Label Printer for details on using this feature.";

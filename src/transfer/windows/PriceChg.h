#pragma once
// The "Price Change Wizard": Search lists the products of one manual pricing batch with the prices a markup on
// cost, a discount from list or a margin on cost would give them; Change Prices writes those prices with the type
// and percentage the search used (PriceChange.h). Changing the type, batch or percentage after a search turns
// Change Prices off until the next search. The main window opens it after its right and exclusive-use tests.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "transfer/PriceChange.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

class TPriceChg : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TPriceChg(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void SearchButClick();
    void ChgPricesClick();
    void ListView1ColumnClick(int column);

    PriceMethod method() const;
    QString statusText() const;

    QRadioButton *MarkupRB = nullptr;   // "% Markup from cost"
    QRadioButton *DiscountRB = nullptr; // "% Discount from list"
    QRadioButton *MarginRB = nullptr;   // "Margin from cost"
    QComboBox *PBatchNum = nullptr;
    QLineEdit *PSPct = nullptr;
    QPushButton *SearchBut = nullptr;
    QPushButton *ChgPrices = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton14 = nullptr; // Help
    QLabel *LastChange = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTreeWidget *ListView1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void searchChanged();
    void setStatus(const QString &text);

    QList<PriceRow> m_rows;
    PriceMethod m_searchedMethod = PriceMethod::Markup;
    QString m_searchedPercentage;
    QLabel *m_status = nullptr;
};

extern qvn::ui::FormInstance<TPriceChg> PriceChg;

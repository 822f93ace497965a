#pragma once
// The terms selection dialog "Terms Selection": the company's payment terms to pick from. A caller may place
// it, shows it modally and, when it ends with OK and a line is selected, takes that line's text as the terms.
// The list is filled at login and by "&Refresh"; terms added in the terms editor reach it only so.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QStringList>

#include <optional>

class QListWidget;
class QPushButton;

class TSelTerms : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TSelTerms(QWidget *parent = nullptr);

    // The selected line's text; empty when none is selected.
    QString selectedTerm() const;

    // Places the dialog's left edge (in screen coordinates) for its next showing; otherwise it is centred on its
    // owner.
    void placeLeftEdge(int x) { m_left = x; }

    void RefreshBtnClick();

    QListWidget *TermsLB = nullptr;
    QPushButton *OkBtn = nullptr;      // "&Ok"
    QPushButton *RefreshBtn = nullptr; // "&Refresh"
    QPushButton *CancelBtn = nullptr;  // "&Cancel"
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<int> m_left;
};

extern qvn::ui::FormInstance<TSelTerms> SelTerms;

// Puts the terms into the selection dialog's list (when the dialog exists) and selects the first line.
void FillTermsList(const QStringList &terms);
// Reads the terms from the data module's `ITerms` into the selection dialog's list.
void LoadTermsList();

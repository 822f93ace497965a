#pragma once
// The customer import (TCustImp, "Customer Import") and the vendor import (TVenImp, "Vendor Import"): one dialog
// with the table's data (PartyTransferDef). Open File loads the file into the grid; Import shows the first row in
// the confirmation dialog TImpShow and, on Yes, appends a party per row (PartyTransfer.h). The manager opens it
// after its right and exclusive-use tests and closes itself when it returns.

#include "platform/ui/FormInstance.h"
#include "transfer/PartyTransfer.h"
#include "transfer/windows/ImportForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

// "Please verify! This is record 1 from your import file:", shared by both imports; Yes gives mrOk.
class TImpShow : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TImpShow(QWidget *parent = nullptr);

    // Fills the labels from the row's cells by position.
    void fill(const PartyTransferDef &def, const QStringList &row, bool forceShip);

    // The captions and values by their system names (Label1 ... Label28).
    QLabel *label(int number) const;
    QPushButton *YesBtn = nullptr;
    QPushButton *NoBtn = nullptr;

private:
    QList<QLabel *> m_labels; // index: the label's number
};

class TPartyImport : public TImportForm {
    Q_OBJECT
public:
    TPartyImport(const PartyTransferDef &def, QWidget *parent = nullptr);

    const PartyTransferDef &transferDef() const { return m_def; }
    QCheckBox *ForceShip = nullptr;

protected:
    bool confirm(const QStringList &row) override;
    void importRows(const QList<QStringList> &rows) override;

private:
    const PartyTransferDef &m_def;
};

using TCustImp = TPartyImport;
using TVenImp = TPartyImport;

extern qvn::ui::FormInstance<TImpShow> ImpShow;
extern qvn::ui::FormInstance<TPartyImport> CustImp;
extern qvn::ui::FormInstance<TPartyImport> VenImp;

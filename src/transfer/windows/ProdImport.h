#pragma once
// The product import ("Product Import"): Open File loads the file into the grid of 16 columns; Import appends a
// product per row (ProductTransfer.h). The Product Manager opens it after its tests and closes itself when it
// returns.

#include "platform/ui/FormInstance.h"
#include "transfer/windows/ImportForm.h"

class QCheckBox;

class TProdImport : public TImportForm {
    Q_OBJECT
public:
    explicit TProdImport(QWidget *parent = nullptr);

    QCheckBox *ForcePODesc = nullptr; // "Force Invoice description into PO description"

protected:
    void importRows(const QList<QStringList> &rows) override;
};

extern qvn::ui::FormInstance<TProdImport> ProdImport;

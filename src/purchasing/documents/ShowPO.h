#pragma once
// The quick view of a purchase order, "Quick View Purchase Order: <n>" (DocumentView.h), with the received date
// beside its grand total. Its showing reads the manager's current `PORec` row, its vendor (by exact number: a
// vendor not on file shows no name, never another vendor's) and its lines once. A stored amount that is no number
// is reported once, when the window is shown, and the page stays empty.

#include "documents/DocumentView.h"
#include "platform/ui/FormInstance.h"

namespace qvn::db {
class Database;
}

// The preview of an order of `PORec` (its header, received date and number).
DocumentPreview LoadPOPreview(qvn::db::Database &db, const DocumentHeader &header, const QString &receivedDate,
                              const QString &number);

class TShowPO : public TDocumentView {
    Q_OBJECT
public:
    explicit TShowPO(QWidget *parent = nullptr);

protected:
    DocumentViewContent loadContent() override;
};

extern qvn::ui::FormInstance<TShowPO> ShowPO;

#pragma once
// The export dialogs: customers (TCustExp, "Customer Export to File"), vendors (TVenExp) and products (TProdExp)
// are one dialog with their own data: the check boxes of their fields, the four layouts of "Delimited by:", the
// progress bar, the save dialog and the closing message. The customers' balance option makes its own tests (right
// 5, the question, exclusive use).

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"
#include "transfer/ExportLayout.h"
#include "transfer/PartyTransfer.h"

#include <QList>

#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

struct ExportFormDef {
    QString objectName;      // "CustExp"
    QString caption;         // "Customer Export to File"
    QString helpTopic;       // "Customer Export"
    QString table;           // counted for the label: "Customer"
    QString toExport;        // " customers to export..."
    QString recordsExported; // " customer records exported."
    QString allExported;     // "All customers have been exported to text file."
    QString fileName;        // "CustList"
    QString csvFilter;       // "CSV List (*.CSV)"
    QString textFilter;      // "Record List (*.TXT)"
    QList<ExportField> fields;
    // The export: ticked per field, layout, delimiter, progress.
    std::function<ExportResult(const QList<bool> &, ExportLayout, QChar, const std::function<void(int)> &)> run;
};

ExportFormDef PartyExportFormDef(const PartyTransferDef &def);
ExportFormDef ProductExportFormDef();

class TExportForm : public qvn::ui::Form {
    Q_OBJECT
public:
    TExportForm(ExportFormDef def, QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void Button1Click(); // Export

    QList<bool> ticked() const;
    ExportLayout layout() const;

    QLabel *Label3 = nullptr;
    QList<QCheckBox *> FieldBoxes; // by field (the first, always written, disabled)
    QRadioButton *RBCSV = nullptr;
    QRadioButton *Quote = nullptr;
    QRadioButton *Comma2 = nullptr;
    QRadioButton *CDem = nullptr;
    QLineEdit *Edit1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Button1 = nullptr; // "&Export"
    QPushButton *Button2 = nullptr; // "&Cancel"
    QPushButton *Button3 = nullptr; // "&Help"
    QFileDialog *SaveDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool balancesAllowed();

    ExportFormDef m_def;
};

using TCustExp = TExportForm;
using TVenExp = TExportForm;
using TProdExp = TExportForm;

extern qvn::ui::FormInstance<TExportForm> CustExp;
extern qvn::ui::FormInstance<TExportForm> VenExp;
extern qvn::ui::FormInstance<TExportForm> ProdExp;

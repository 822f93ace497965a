/*
 * Provides one export dialog shared by the customer, vendor and product exports. An ExportFormDef
 * carries the dialog's texts, table, field list and a run function, and the two builders fill it
 * for parties and for products. The constructor lays out one check box per field, the layout radio
 * buttons and a progress bar, and each showing recounts the table for the label and the bar's
 * range. The Export button checks the balance rights, asks for a file and disables the buttons. It
 * then calls the def's run with the ticked list, layout, delimiter and a progress callback, and
 * writes the returned lines to the file.
 */
#include "transfer/windows/ExportForm.h"

#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/session/ServerClientCount.h"
#include "transfer/ProductTransfer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// One dialog instance each for the customer, vendor and product export.
qvn::ui::FormInstance<TExportForm> CustExp;
qvn::ui::FormInstance<TExportForm> VenExp;
qvn::ui::FormInstance<TExportForm> ProdExp;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// The index the manager's list shows, so that the file lists the parties in the order the user sees them.
QString shownIndex(const PartyTransferDef &def)
{
    // The "Vendors" table uses the vendor list's index and any other party table the customer
    // list's; with no data module or a closed table the name is empty.
    qvn::db::Table *t = nullptr;
    if (DataModule1)
        t = def.party->tableName == QLatin1String("Vendors") ? DataModule1->VendTbl : DataModule1->CustTbl;
    return t && t->isOpen() ? t->indexName() : QString();
}

} // namespace

ExportFormDef PartyExportFormDef(const PartyTransferDef &def)
{
    ExportFormDef d;
    d.objectName = def.exportObjectName;
    d.caption = def.exportCaption;
    d.helpTopic = def.exportHelp;
    d.table = def.party->tableName;
    d.toExport = def.toExport;
    d.recordsExported = def.recordsExported;
    d.allExported = def.allExported;
    d.fileName = def.fileName;
    d.csvFilter = def.csvFilter;
    d.textFilter = def.textFilter;
    d.fields = def.exportFields;
    // def is captured by reference, so it must outlive the run function. The index is read when
    // the export runs, not when the def is built.
    d.run = [&def](const QList<bool> &ticked, ExportLayout layout, QChar delimiter,
                   const std::function<void(int)> &progress) {
        return ExportParties(*DataModule1->ThisDB, {ticked, layout, delimiter, shownIndex(def)}, def, progress);
    };
    return d;
}

ExportFormDef ProductExportFormDef()
{
    ExportFormDef d;
    d.objectName = QStringLiteral("ProdExp");
    d.caption = QStringLiteral("Product Export to File");
    d.helpTopic = QStringLiteral("Product Export");
    d.table = QStringLiteral("Products");
    d.toExport = QStringLiteral(" products to export...");
    d.recordsExported = QStringLiteral(" records exported.");
    d.allExported = QStringLiteral("All products have been exported to text file.");
    d.fileName = QStringLiteral("ProdList");
    d.csvFilter = QStringLiteral("Record List (*.CSV)");
    d.textFilter = QStringLiteral("Text File (*.TXT)");
    d.fields = ProductExportFields();
    // Products report no progress; Button1Click fills the bar once the run returns.
    d.run = [](const QList<bool> &ticked, ExportLayout layout, QChar delimiter, const std::function<void(int)> &) {
        return ExportProducts(*DataModule1->ThisDB, ticked, layout, delimiter);
    };
    return d;
}

TExportForm::TExportForm(ExportFormDef def, QWidget *parent) : qvn::ui::Form(parent), m_def(std::move(def))
{
    setObjectName(m_def.objectName);
    setWindowTitle(m_def.caption);

    Label3 = qvn::ui::NamedLabel(this, "Label3", QString());
    auto *fieldsBox = new QGroupBox(QStringLiteral("Fields to export:"), this);
    auto *fieldRows = new QGridLayout(fieldsBox);
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const ExportField &f = m_def.fields.at(i);
        // A field with no object name gets the check box name "Always".
        const QByteArray name = f.objectName.isEmpty() ? QByteArrayLiteral("Always") : f.objectName.toLatin1();
        QCheckBox *box = qvn::ui::NamedCheckBox(fieldsBox, name.constData(), f.caption);
        box->setChecked(f.tickedAtStart);
        // The first box, the always-written code, is shown but cannot be unticked.
        box->setEnabled(i > 0);
        FieldBoxes << box;
        // The boxes fill two columns top to bottom: 16 fields give half = 8, so boxes 0 to 7 go in
        // column 0 and 8 to 15 in column 1; 17 fields give 9 rows.
        const int half = int(m_def.fields.size() + 1) / 2;
        fieldRows->addWidget(box, i % half, i / half);
    }

    auto *layoutBox = new QGroupBox(QStringLiteral("Delimited by:"), this);
    RBCSV = qvn::ui::NamedRadioButton(layoutBox, "RBCSV", QStringLiteral("CSV File"));
    Quote = qvn::ui::NamedRadioButton(layoutBox, "Quote", QStringLiteral("Comma/Quote"));
    Comma2 = qvn::ui::NamedRadioButton(layoutBox, "Comma2", QStringLiteral("Comma only"));
    CDem = qvn::ui::NamedRadioButton(layoutBox, "CDem", QStringLiteral("Character:"));
    Edit1 = qvn::ui::NamedEdit(layoutBox, "Edit1", 1);
    Edit1->setText(QStringLiteral(";"));
    Edit1->setMaximumWidth(30);
    RBCSV->setChecked(true);
    auto *layoutRows = new QVBoxLayout(layoutBox);
    layoutRows->addWidget(RBCSV);
    layoutRows->addWidget(Quote);
    layoutRows->addWidget(Comma2);
    auto *character = new QHBoxLayout;
    character->addWidget(CDem);
    character->addWidget(Edit1);
    character->addStretch();
    layoutRows->addLayout(character);
    layoutRows->addStretch();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Export"));
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("&Cancel"));
    Button3 = qvn::ui::NamedButton(this, "Button3", QStringLiteral("&Help"));

    SaveDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("SaveDialog1"), QStringLiteral("Save As"),
                                          qvn::ui::FileDialogKind::Save);

    auto *middle = new QHBoxLayout;
    middle->addWidget(fieldsBox, 1);
    middle->addWidget(layoutBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    const QString topic = m_def.helpTopic;
    connect(Button3, &QPushButton::clicked, this, [topic] { qvn::sys::ShowHelpTopic(topic); });
}

void TExportForm::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // The record count and the buttons are reset on every showing, not only the first.
    FormShow();
}

void TExportForm::FormShow()
{
    qint64 count = 0;
    if (DataModule1 && DataModule1->ThisDB) {
        qvn::db::Table t(DataModule1->ThisDB, m_def.table);
        t.open();
        count = t.recordCount();
    }
    Label3->setText(QStringLiteral("You have ") + QString::number(count) + m_def.toExport);
    // An empty table still gets the range 0 to 1, since a range of 0 to 0 makes QProgressBar show
    // a busy indicator.
    ProgressBar1->setRange(0, int(std::max<qint64>(count, 1)));
    ProgressBar1->setValue(0);
    // Re-enables buttons left disabled by an earlier export on this instance.
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setEnabled(true);
}

QList<bool> TExportForm::ticked() const
{
    QList<bool> list;
    // The list is in field order, so index i matches m_def.fields[i] and the exporters' field
    // positions.
    for (const QCheckBox *box : FieldBoxes)
        list << box->isChecked();
    return list;
}

ExportLayout TExportForm::layout() const
{
    if (Quote->isChecked())
        return ExportLayout::CommaQuote;
    if (Comma2->isChecked())
        return ExportLayout::CommaOnly;
    if (CDem->isChecked())
        return ExportLayout::Character;
    // CSV is the layout when no other button is checked.
    return ExportLayout::Csv;
}

bool TExportForm::balancesAllowed()
{
    bool balances = false;
    // Balances count as chosen only when a field marked balance has its box ticked.
    for (int i = 0; i < m_def.fields.size(); ++i)
        balances = balances || (m_def.fields.at(i).balance && FieldBoxes.at(i)->isChecked());
    if (!balances)
        return true;
    // Balances are what a statement shows: the same right guards them.
    if (!CheckRight(QLatin1Char('5'), QStringLiteral("You are not authorized to access the Customer Statements.")))
        return false;
    if (qvn::ui::MessageDlg(QStringLiteral("You have selected to include customer account balances. The balances "
                                           "will be calculated during the export. You must have exclusive use of the "
                                           "database files. Continue?"),
                            QStringLiteral("Customer Balances"), MsgType::Information,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return false;
    // The export is refused while more than one client is connected.
    if (GetServerClientCount() > 1) {
        qvn::ui::MessageDlg(QString::fromLatin1(kExclusiveUseText), QStringLiteral("Export Customers"),
                            MsgType::Warning);
        return false;
    }
    return true;
}

void TExportForm::Button1Click()
{
    if (!balancesAllowed())
        return;
    const ExportLayout chosen = layout();
    const bool csv = chosen == ExportLayout::Csv;
    const QString extension = csv ? QStringLiteral("CSV") : QStringLiteral("TXT");
    // The dialog opens in the current directory with the def's file name and the layout's
    // extension, for example "ProdList.CSV".
    SaveDialog1->setDirectory(QDir::currentPath());
    SaveDialog1->setNameFilter(csv ? m_def.csvFilter : m_def.textFilter);
    SaveDialog1->setDefaultSuffix(extension);
    SaveDialog1->selectFile(m_def.fileName + QLatin1Char('.') + extension);
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    const QString path = SaveDialog1->selectedFiles().value(0);
    if (path.isEmpty())
        return;

    // The buttons stay disabled during the run, because ProcessMessages lets clicks through while
    // it works.
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setEnabled(false);
    ExportResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor when the block ends, also when the run throws.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // Lets the wait cursor and the disabled buttons show before the run starts.
        ProcessMessages();
        result = m_def.run(ticked(), chosen, ExportDelimiter(Edit1->text()), [this](int done) {
            ProgressBar1->setValue(done);
            ProcessMessages();
        });
        Label3->setText(QString::number(result.count) + m_def.recordsExported);
        ProgressBar1->setValue(ProgressBar1->maximum());
        ProcessMessages();
    }
    // The file is written only after the whole run, from the lines held in memory, and after the
    // cursor is restored.
    QString error;
    if (!WriteExportFile(path, result.lines, &error)) {
        // The buttons come back so the user can pick another file and export again.
        for (QPushButton *b : {Button1, Button2, Button3})
            b->setEnabled(true);
        qvn::ui::MessageDlg(
            QStringLiteral("The file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), error),
            m_def.caption, MsgType::Error);
        return;
    }
    qvn::ui::MessageDlg(m_def.allExported, QStringLiteral("Export Complete"), MsgType::Information);
    setModalResult(qvn::ui::mrOk);
}

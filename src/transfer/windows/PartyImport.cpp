/*
 * Implements the customer and vendor import dialog and its confirmation window. TImpShow lays out
 * numbered labels as caption/value pairs, and fill writes one row's cells into the value labels by
 * fixed position. TPartyImport adds the ForceShip check box; confirm shows TImpShow with the first
 * grid row; importRows runs ImportParties under runImport, then sets the dialog's result and shows
 * the report.
 */
#include "transfer/windows/PartyImport.h"

#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"
#include "transfer/windows/ImportReportForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TImpShow> ImpShow;
qvn::ui::FormInstance<TPartyImport> CustImp;
qvn::ui::FormInstance<TPartyImport> VenImp;

TImpShow::TImpShow(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("ImpShow"));
    // Sized 30 so that the index equals the label number; index 0 is never filled and stays null,
    // and value() also gives null past 29.
    m_labels.resize(30, nullptr);
    for (int i = 1; i < 30; ++i)
        m_labels[i] = qvn::ui::NamedLabel(this, QStringLiteral("Label%1").arg(i).toLatin1().constData(), QString());
    label(4)->setText(QStringLiteral("Number:"));
    label(7)->setText(QStringLiteral("Billing Address:"));
    label(12)->setText(QStringLiteral("Shipping Address:"));
    auto *heading = new QLabel(QStringLiteral("Please verify! This is record 1 from your import file:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *grid = new QGridLayout;
    int row = 0;
    // Puts a caption in column 0, aligned to the top, and its value in column 1, then moves to the
    // next grid row.
    auto pair = [&](QLabel *caption, QLabel *value) {
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        grid->addWidget(value, row++, 1);
    };
    pair(label(1), label(2));
    pair(label(4), label(5));
    pair(label(7), label(8));
    for (int i = 9; i <= 11; ++i)
        pair(new QLabel(this), label(i));
    pair(label(12), label(13));
    for (int i = 14; i <= 16; ++i)
        pair(new QLabel(this), label(i));
    // i = 18, 20, …, 28 pairs each odd caption label 17–27 with the even value label after it; the
    // captions are set at the end of the constructor.
    for (int i = 18; i <= 28; i += 2)
        pair(label(i - 1), label(i));
    YesBtn = qvn::ui::NamedButton(this, "YesBtn", QStringLiteral("&Yes"));
    NoBtn = qvn::ui::NamedButton(this, "NoBtn", QStringLiteral("&No"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Is this information correct?"), this), 1);
    buttons->addWidget(YesBtn);
    buttons->addWidget(NoBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(YesBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    // The i-th caption goes on label 17 + 2i: label 17 is "Phone1:", and label 27 is "E_Mail:".
    const char *const captions[] = {"Phone1:", "Phone2:", "Type:", "Short Name:", "Mail Sort:", "E_Mail:"};
    for (int i = 0; i < 6; ++i)
        label(17 + 2 * i)->setText(QString::fromLatin1(captions[i]));
}

QLabel *TImpShow::label(int number) const
{
    return m_labels.value(number);
}

// Row cells by position: 0 under def.nameLabel, 1 under "Number:", 2–5 the billing lines, 6–9 the
// shipping lines, 10–15 Phone1 through E_Mail. Missing cells show as empty.
void TImpShow::fill(const PartyTransferDef &def, const QStringList &row, bool forceShip)
{
    setWindowTitle(def.confirmCaption);
    label(1)->setText(def.nameLabel);
    label(2)->setText(row.value(0));
    // A blank or whitespace-only number shows "Will be assigned." instead.
    label(5)->setText(row.value(1).trimmed().isEmpty() ? QStringLiteral("Will be assigned.") : row.value(1));
    // When the ForceShip box is checked, the shipping labels show billing cells 2–5; for example,
    // label 13 then gets cell 2 instead of cell 6.
    const int ship = forceShip ? 2 : 6;
    for (int i = 0; i < 4; ++i) {
        label(8 + i)->setText(row.value(2 + i));
        label(13 + i)->setText(row.value(ship + i));
    }
    for (int i = 0; i < 6; ++i)
        label(18 + 2 * i)->setText(row.value(10 + i));
}

// m_def is a reference, so the PartyTransferDef passed in must outlive the dialog.
TPartyImport::TPartyImport(const PartyTransferDef &def, QWidget *parent)
    : TImportForm(def.importObjectName, def.importCaption, def.titles, def.widths,
                  QStringLiteral("CSV files (*.csv);;Text files (*.txt)"), def.importHelp, parent),
      m_def(def)
{
    ForceShip = qvn::ui::NamedCheckBox(this, "ForceShip",
                                       QStringLiteral("When importing, force billing address into shipping address"));
    optionsLayout()->addWidget(ForceShip);
}

bool TPartyImport::confirm(const QStringList &row)
{
    // When ImpShow tests false, confirm declines without showing anything, and Import does
    // nothing.
    if (!ImpShow)
        return false;
    ImpShow->fill(m_def, row, ForceShip->isChecked());
    return qvn::ui::ShowModal(ImpShow) == qvn::ui::mrOk;
}

void TPartyImport::importRows(const QList<QStringList> &rows)
{
    // Both buttons stay off during the run so that no new file or second import starts;
    // ProcessMessages paints them disabled first.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    ProcessMessages();
    // The options are read once before the run: the ForceShip box, UserID and DefaultTerms.
    const PartyImportOptions options{ForceShip->isChecked(), UserID, DefaultTerms};
    ImportReport report;
    const bool ended = runImport(
        int(rows.size()), [this](int row) { Label1->setText(QStringLiteral("Importing Record: ") + QString::number(row)); },
        [&](const ImportRun &run, ImportReport &r) {
            ImportParties(*DataModule1->ThisDB, rows, options, m_def, run, r);
        },
        report);
    // A database error stops the run; the buttons stay off until the dialog is shown again.
    if (!ended)
        return;
    // On success, the buttons come back on and the dialog's modal result is set to mrOk before the
    // report opens with this dialog as its parent.
    Label1->setText(m_def.importCompleteLabel);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    setModalResult(qvn::ui::mrOk);
    ShowImportReport(report, this);
    ProcessMessages();
}

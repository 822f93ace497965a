/*
 * Shows how an import ended: the summary from ImportSummary in the label, and each record stored
 * otherwise than the file had it, one per line, in a read-only text box. Save List writes the
 * report held in m_report through SaveImportReport. ShowImportReport picks between a plain
 * message, when there are no changes, and this window.
 */
#include "transfer/windows/ImportReportForm.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TImportReport::TImportReport(const ImportReport &report, QWidget *parent) : qvn::ui::Form(parent), m_report(report)
{
    setObjectName(QStringLiteral("ImportReport"));
    setWindowTitle(QStringLiteral("Import Complete"));
    Label1 = qvn::ui::NamedLabel(this, "Label1",
                                 ImportSummary(report) +
                                     QStringLiteral("\nThese records were stored otherwise than the file had them:"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // With wrapping off, each change stays on one line and long lines scroll sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setPlainText(ImportChangeLines(report).join(QLatin1Char('\n')));
    SaveBtn = qvn::ui::NamedButton(this, "SaveBtn", QStringLiteral("&Save List..."));
    OKBtn = qvn::ui::NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);

    SaveDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("SaveDialog1"), QStringLiteral("Save As"),
                                          qvn::ui::FileDialogKind::Save);
    // The default suffix adds ".txt" when the user types a name without an extension.
    SaveDialog1->setNameFilter(QStringLiteral("Text files (*.txt)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(640, 360);

    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
}

void TImportReport::SaveBtnClick()
{
    SaveDialog1->setDirectory(QDir::currentPath());
    // Each save starts in the current directory with "ImportChanges.txt" proposed as the name.
    SaveDialog1->selectFile(QStringLiteral("ImportChanges.txt"));
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    const QString path = SaveDialog1->selectedFiles().value(0);
    if (!path.isEmpty())
        saveTo(path);
}

// On failure, shows a warning with the path in native separators and the error text from
// SaveImportReport, then returns false.
bool TImportReport::saveTo(const QString &path)
{
    QString error;
    if (SaveImportReport(path, m_report, &error))
        return true;
    qvn::ui::MessageDlg(
        QStringLiteral("The list could not be saved as \"%1\". %2").arg(QDir::toNativeSeparators(path), error),
        QStringLiteral("Save List"), qvn::ui::MsgType::Warning);
    return false;
}

void ShowImportReport(const ImportReport &report, QWidget *parent)
{
    // With no changes there is nothing to list, so only the summary message is shown.
    if (report.changes.isEmpty()) {
        qvn::ui::ShowMessage(ImportSummary(report));
        return;
    }
    // The window is modal and lives on the stack, so it is destroyed once ShowModal returns.
    TImportReport window(report, parent);
    qvn::ui::ShowModal(&window);
}

/*
 * The batch options dialog for invoices, purchase orders and customer statements, with the global
 * BatchMode choosing which. A run calls prepare with the texts from InvBatchModeTexts and a count,
 * then shows the dialog modally. Each show resets it to the printer and plain text. Switching the
 * output buttons recomputes the texts through applyMode from BatchMode and the form settings.
 * Button1Click accepts only after CheckBatchOptions passes, and the run then reads emailMode,
 * emailType and batchNumber.
 */
#include "documents/InvBatch.h"

#include "platform/core/Blanks.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Colors.h"
#include "shell/common/SharedPrinter.h"
#include "shell/settings/EmailConfig.h"
#include "shell/settings/FormsOptions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// "I" selects invoices and "P" purchase orders; InvBatchModeTexts treats any other value,
// including an empty one, as statements. Both applyMode and BPHelpClick read it.
QString BatchMode;
qvn::ui::FormInstance<TInvBatch> InvBatch;

// The fields are, in order, the caption, the second and third status lines, and Button1's text.
// Example: a print run for "I" with packing slips on and file copies off gives "Batch Print
// Invoices", "Packing Slips will be printed.", "File Copies are turned off." and "&Print".
BatchModeTexts InvBatchModeTexts(const QString &batchMode, bool email, bool packingSlip, bool fileCopy)
{
    // A single space, not an empty string, blanks a status line.
    const QString blank = QStringLiteral(" ");
    const QString noCopies = QStringLiteral("(No packing slips or copies.)");
    if (email) {
        const QString mode = QStringLiteral("* E-Mail Mode *");
        const QString button = QStringLiteral("&E-Mail");
        if (batchMode == QLatin1String("I"))
            return {QStringLiteral("Batch E-Mail Invoices"), mode, noCopies, button};
        if (batchMode == QLatin1String("P"))
            return {QStringLiteral("Batch E-Mail Purchase Orders"), mode, noCopies, button};
        return {QStringLiteral("Batch E-Mail Customer Statements"), mode, blank, button};
    }
    const QString button = QStringLiteral("&Print");
    if (batchMode == QLatin1String("I"))
        return {QStringLiteral("Batch Print Invoices"),
                packingSlip ? QStringLiteral("Packing Slips will be printed.")
                            : QStringLiteral("Packing Slips are turned off."),
                fileCopy ? QStringLiteral("File Copies will be printed.")
                         : QStringLiteral("File Copies are turned off."),
                button};
    if (batchMode == QLatin1String("P"))
        return {QStringLiteral("Batch Print Purchase Orders"), blank, noCopies, button};
    return {QStringLiteral("Batch Print Customer Statements"), blank, blank, button};
}

// The number is checked first and must not be all blanks; the SMTP settings are checked only in
// e-mail mode. "0" passes the check.
BatchOptionsRefusal CheckBatchOptions(const QString &batchNum, bool email, const SmtpSettings &smtp)
{
    if (qvn::trimmedBlanks(batchNum).isEmpty())
        return BatchOptionsRefusal::NoNumber;
    if (email && !SmtpSettingsDefined(smtp))
        return BatchOptionsRefusal::SmtpNotDefined;
    return BatchOptionsRefusal::None;
}

TInvBatch::TInvBatch(QWidget *parent) : qvn::ui::Form(parent, QString(), QFont(QStringLiteral("Tahoma"), 8))
{
    using qvn::ui::NamedButton;
    using qvn::ui::NamedLabel;
    using qvn::ui::NamedRadioButton;
    setObjectName(QStringLiteral("InvBatch"));
    setWindowTitle(QStringLiteral("Batch Print Invoices"));
    // A dialog with a title, a system menu and a close button, with no minimize or maximize hints.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    GroupBox2 = new QGroupBox(QStringLiteral("  Output Mode  "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // RBtoPrin and RBtoEmail are children of GroupBox2, so they are exclusive only with each
    // other; the type buttons in GroupBox1 form their own group.
    RBtoPrin = NamedRadioButton(GroupBox2, "RBtoPrin", QStringLiteral("Send to Printe&r"));
    RBtoPrin->setChecked(true);
    BtnPrn = NamedButton(GroupBox2, "BtnPrn", QStringLiteral("Printer Setup"));
    RBtoEmail = NamedRadioButton(GroupBox2, "RBtoEmail", QStringLiteral("Send by &SMTP Email"));
    Btnsmtp = NamedButton(GroupBox2, "Btnsmtp", QStringLiteral("SMTP &Email Settings"));
    auto *output = new QGridLayout(GroupBox2);
    output->addWidget(RBtoPrin, 0, 0);
    output->addWidget(BtnPrn, 0, 1);
    output->addWidget(RBtoEmail, 1, 0);
    output->addWidget(Btnsmtp, 1, 1);

    GroupBox1 = new QGroupBox(QStringLiteral("  Email Type  "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RBPlain = NamedRadioButton(GroupBox1, "RBPlain", QStringLiteral("Plain &text only"));
    RBPlain->setChecked(true);
    RBPdf = NamedRadioButton(GroupBox1, "RBPdf", QStringLiteral("PDF &attachment only"));
    RBBoth = NamedRadioButton(GroupBox1, "RBBoth", QStringLiteral("&Both text and PDF"));
    auto *types = new QVBoxLayout(GroupBox1);
    for (QRadioButton *b : {RBPlain, RBPdf, RBBoth})
        types->addWidget(b);

    GroupBox3 = new QGroupBox(QStringLiteral("  Status  "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *status = new QVBoxLayout(GroupBox3);
    // Makes each of the three centred, initially empty status lines. Label1 is set only by
    // prepare; Label2 and Label3 are set by both prepare and applyMode.
    auto statusLine = [&](const char *name) {
        QLabel *l = NamedLabel(GroupBox3, name, QString());
        l->setAlignment(Qt::AlignCenter);
        status->addWidget(l);
        return l;
    };
    Label1 = statusLine("Label1");
    Label2 = statusLine("Label2");
    Label3 = statusLine("Label3");

    BatchNum = qvn::ui::NamedEdit(this, "BatchNum", 4);
    // Zero to four digits are accepted while typing, so an empty field is possible here and is
    // refused later by CheckBatchOptions.
    BatchNum->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), BatchNum));
    // The field is wide enough for five zeros plus a 12-pixel margin.
    BatchNum->setMaximumWidth(BatchNum->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    Label4 = NamedLabel(this, "Label4", QStringLiteral("&Number to process this cycle:"));
    Label4->setBuddy(BatchNum);
    auto *number = new QHBoxLayout;
    number->addStretch();
    number->addWidget(Label4);
    number->addWidget(BatchNum);
    number->addStretch();

    Button1 = NamedButton(this, "Button1", QStringLiteral("&Print"));
    Button1->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("&Cancel"));
    BPHelp = NamedButton(this, "BPHelp", QStringLiteral("?"));
    BPHelp->setToolTip(QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BPHelp);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox3);
    layout->addLayout(number);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(443, 395);

    qvn::ui::OnRadioChecked(RBtoPrin, this, [this] { RBtoPrinClick(); });
    qvn::ui::OnRadioChecked(RBtoEmail, this, [this] { RBtoEmailClick(); });
    connect(Button1, &QPushButton::clicked, this, &TInvBatch::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(BtnPrn, &QPushButton::clicked, this, &TInvBatch::BtnPrnClick);
    connect(Btnsmtp, &QPushButton::clicked, this, &TInvBatch::BtnsmtpClick);
    connect(BPHelp, &QPushButton::clicked, this, &TInvBatch::BPHelpClick);
}

void TInvBatch::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnOwnerOrScreen(this);
    FormShow();
    qvn::ui::Form::showEvent(event);
}

// Every show starts in print mode with plain text and the e-mail choices disabled, whatever was
// chosen the time before.
void TInvBatch::FormShow()
{
    FillWithHeaderColor(this);
    RBtoPrin->setChecked(true);
    RBPlain->setChecked(true);
    enableEmailChoices(false);
    Button1->setFocus();
}

void TInvBatch::applyMode(bool email)
{
    // All texts are recomputed from BatchMode and the current form settings; Label1 keeps what
    // prepare put there.
    const BatchModeTexts texts = InvBatchModeTexts(BatchMode, email, FormSettings.packingSlip, FormSettings.fileCopy);
    setWindowTitle(texts.caption);
    Label2->setText(texts.label2);
    Label3->setText(texts.label3);
    Button1->setText(texts.button1);
    enableEmailChoices(email);
    // Printer setup is offered only in print mode.
    BtnPrn->setEnabled(!email);
}

void TInvBatch::enableEmailChoices(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{RBPlain, RBPdf, RBBoth, Btnsmtp})
        w->setEnabled(on);
}

void TInvBatch::RBtoPrinClick()
{
    applyMode(false);
}

void TInvBatch::RBtoEmailClick()
{
    applyMode(true);
}

void TInvBatch::Button1Click()
{
    // A missing number shows an information box and returns focus to the field; undefined SMTP
    // settings in e-mail mode show the settings message. In both cases the dialog stays open.
    switch (CheckBatchOptions(BatchNum->text(), RBtoEmail->isChecked(), SmtpConfig)) {
    case BatchOptionsRefusal::NoNumber:
        qvn::ui::MessageDlg(QString::fromLatin1(kNoBatchNumberText), QStringLiteral("Print Number"),
                            qvn::ui::MsgType::Information);
        BatchNum->setFocus();
        return;
    case BatchOptionsRefusal::SmtpNotDefined: qvn::ui::ShowMessage(QString::fromLatin1(kSmtpNotDefinedText)); return;
    case BatchOptionsRefusal::None: break;
    }
    setModalResult(qvn::ui::mrOk);
}

void TInvBatch::BtnPrnClick()
{
    // When no setup dialog is returned, nothing is shown.
    if (QPrintDialog *dialog = PrinterSetupDialog())
        qvn::ui::ShowModal(dialog);
}

void TInvBatch::BtnsmtpClick()
{
    ShowEmailSetup();
}

void TInvBatch::BPHelpClick()
{
    // The purchase order run's status line says "Purchase Order(s)", which the test for "PO(s)" alone never finds.
    const bool orders = BatchMode == QLatin1String("P") || Label1->text().contains(QLatin1String("PO(s)"));
    qvn::sys::ShowHelpTopic(orders ? QStringLiteral("Print / Batch Print PO")
                                   : QStringLiteral("Print/Batch-Print Invoice"));
}

// Only texts and the count are set (12 becomes "12"); enabled states are left to FormShow and the
// output buttons' handlers.
void TInvBatch::prepare(const BatchModeTexts &texts, const QString &label1, int count)
{
    setWindowTitle(texts.caption);
    Label1->setText(label1);
    Label2->setText(texts.label2);
    Label3->setText(texts.label3);
    Button1->setText(texts.button1);
    BatchNum->setText(QString::number(count));
}

bool TInvBatch::emailMode() const
{
    return RBtoEmail->isChecked();
}

// RBBoth is tested before RBPdf; with neither checked, the type is PlainText.
EmailType TInvBatch::emailType() const
{
    if (RBBoth->isChecked())
        return EmailType::TextAndPdf;
    return RBPdf->isChecked() ? EmailType::PdfOnly : EmailType::PlainText;
}

int TInvBatch::batchNumber() const
{
    // An empty or non-numeric field gives 0, since toInt returns 0 when it fails.
    return qvn::trimmedText(BatchNum->text()).toInt();
}

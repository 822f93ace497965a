/*
 * Shows one invoice and its customer as read-only labels. The top grid holds the invoice number,
 * type, date, total, paid amount, balance due and the two fixed flag texts. A group box below
 * holds the customer fields and four aging buckets. No code here fills the value labels: they
 * start empty and are public members. Each showing refreshes the bucket captions from the company
 * aging settings, and Close ends the form with mrOk.
 */
#include "invoicing/windows/QView.h"

#include "platform/ui/NamedControls.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TQView> QView;

TQView::TQView(QWidget *parent) : qvn::ui::Form(parent)
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("QView"));
    setWindowTitle(QStringLiteral("Customer Data"));

    auto *top = new QGridLayout;
    // Puts a caption in column 0 and its value in column 1 of the given row.
    auto row = [&](int r, QLabel *caption, QLabel *value) {
        top->addWidget(caption, r, 0);
        top->addWidget(value, r, 1);
    };
    IvNum = NamedLabel(this, "IvNum", QString());
    DataType = NamedLabel(this, "DataType", QString());
    Label10 = NamedLabel(this, "Label10", QStringLiteral("Invoice Date:"));
    IvDate = NamedLabel(this, "IvDate", QString());
    Label12 = NamedLabel(this, "Label12", QStringLiteral("Invoice Total:"));
    InvTot = NamedLabel(this, "InvTot", QString());
    Label13 = NamedLabel(this, "Label13", QStringLiteral("Paid Amount:"));
    PdAmount = NamedLabel(this, "PdAmount", QString());
    Label14 = NamedLabel(this, "Label14", QStringLiteral("Balance Due:"));
    IBalDue = NamedLabel(this, "IBalDue", QString());
    // Both flag labels start with fixed texts and sit side by side on row 6, below the six invoice
    // rows.
    PIFlag = NamedLabel(this, "PIFlag", QStringLiteral("*Printed*"));
    Label18 = NamedLabel(this, "Label18", QStringLiteral("*Repeat*"));
    row(0, new QLabel(QStringLiteral("Invoice Number:"), this), IvNum);
    row(1, new QLabel(QStringLiteral("Type:"), this), DataType);
    row(2, Label10, IvDate);
    row(3, Label12, InvTot);
    row(4, Label13, PdAmount);
    row(5, Label14, IBalDue);
    top->addWidget(PIFlag, 6, 0);
    top->addWidget(Label18, 6, 1);

    auto *panel = new QGroupBox(QStringLiteral("Customer Data:"), this);
    CSShape1 = new FrameShape(panel);
    CSShape1->setObjectName(QStringLiteral("CSShape1"));
    CSShape1->coverParent(2);
    CustName = NamedLabel(panel, "CustName", QString());
    CustNo = NamedLabel(panel, "CustNo", QString());
    CustBal = NamedLabel(panel, "CustBal", QString());
    LstInv = NamedLabel(panel, "LstInv", QString());
    LstPmt = NamedLabel(panel, "LstPmt", QString());
    Pnum = NamedLabel(panel, "Pnum", QString());
    Label4 = NamedLabel(panel, "Label4", QStringLiteral("00 - 30 Days:"));
    Label15 = NamedLabel(panel, "Label15", QStringLiteral("31 - 60 Days:"));
    Label16 = NamedLabel(panel, "Label16", QStringLiteral("61 - 90 Days:"));
    Label17 = NamedLabel(panel, "Label17", QStringLiteral("Over 90 Days:"));
    a0to30 = NamedLabel(panel, "a0to30", QString());
    a3160 = NamedLabel(panel, "a3160", QString());
    A6190 = NamedLabel(panel, "A6190", QString());
    AO90 = NamedLabel(panel, "AO90", QString());
    auto *customer = new QGridLayout(panel);
    const QList<QPair<QString, QLabel *>> rows = {
        {QStringLiteral("Name:"), CustName},           {QStringLiteral("Customer Number:"), CustNo},
        {QStringLiteral("Account Balance:"), CustBal}, {QStringLiteral("Last Invoice:"), LstInv},
        {QStringLiteral("Last Payment:"), LstPmt},     {QStringLiteral("Phone Number:"), Pnum}};
    // The row counter carries on after the six customer rows, so the four buckets take rows 6 to 9
    // of the same grid.
    int r = 0;
    for (const auto &[caption, value] : rows) {
        customer->addWidget(new QLabel(caption, panel), r, 0);
        customer->addWidget(value, r++, 1);
    }
    const QList<QPair<QLabel *, QLabel *>> buckets = {
        {Label4, a0to30}, {Label15, a3160}, {Label16, A6190}, {Label17, AO90}};
    for (const auto &[caption, value] : buckets) {
        // Right alignment lines the four bucket amounts up by their last digit.
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        customer->addWidget(caption, r, 0);
        customer->addWidget(value, r++, 1);
    }

    CloseBtn = qvn::ui::NamedButton(this, "CloseBtn", QStringLiteral("&Close"));
    CloseBtn->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(panel);
    main->addLayout(buttons);
    // Close is the only button, and it ends the form with mrOk.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
}

// The captions are read again on every showing, so changed aging settings appear the next time the
// form opens. They are set before the base show.
void TQView::showEvent(QShowEvent *event)
{
    CSShape1->applyHeaderColors();
    Label4->setText(AgingCaption1.trimmed());
    Label15->setText(AgingCaption2.trimmed());
    Label16->setText(AgingCaption3.trimmed());
    // The last bucket is built from AgingDays3; for example, "90" gives "Over 90:".
    Label17->setText(QStringLiteral("Over ") + AgingDays3.trimmed() + QLatin1Char(':'));
    qvn::ui::Form::showEvent(event);
}

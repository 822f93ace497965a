/*
 * Builds the party record editor from the PartyEditorDef and moves PartyFields in and out of its
 * boxes. The credit-limit box and the statements-notes box are made only when the party has them.
 * Billing lines are copied to shipping by button, or line by line as they are typed while the
 * auto-copy box is checked. Showing the dialog sets auto-copy from the copy-address setting and
 * focuses the number, or the name when the number is disabled; leaving the name fills a blank
 * short name. OK runs CheckPartyEntry on the fields and shows the values it filled in. A refusal
 * gives a warning and focuses the named box; otherwise the dialog closes with mrOk.
 */
#include "masterdata/windows/PartyEditDlg.h"

#include "masterdata/PartyEntry.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/Colors.h"
#include "shell/common/Session.h"
#include "shell/dialogs/SelTerms.h"
#include "shell/session/DataModule.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPartyEditDlg::TPartyEditDlg(const PartyEditorDef &def, QWidget *parent)
    : qvn::ui::Form(parent, def.positionSection), m_def(def)
{
    using qvn::ui::NamedEdit;
    setObjectName(def.objectName);
    setWindowTitle(QStringLiteral("Edit Record"));
    setAutoFillBackground(true);
    // def.party must not be null: it is dereferenced here and again in OKBtnClick.
    const PartyDef &party = *def.party;

    CNo = NamedEdit(this, "CNo", kPartyNumberWidth);
    Label7 = qvn::ui::NamedLabel(this, "Label7", QStringLiteral("Leave blank for auto-assign."));
    CName = NamedEdit(this, "CName", 40);
    ShortName = NamedEdit(this, "ShortName", 10);
    CustType = NamedEdit(this, "CustType", 25);
    CTE = NamedEdit(this, "CTE", 1);
    CTE->setMaximumWidth(30);
    // Without a credit limit the box is not made, and every later use tests CLimit before touching
    // it.
    if (party.hasCreditLimit)
        CLimit = NamedEdit(this, "CLimit", 10);
    CTerms = qvn::ui::NamedLabel(this, "CTerms", QString());
    CTerms->setFrameShape(QFrame::Panel);
    CTerms->setFrameShadow(QFrame::Sunken);
    TermsBtn = qvn::ui::NamedButton(this, "TermsBtn", QStringLiteral("Te&rms"));
    for (int i = 0; i < 4; ++i) {
        // The boxes are named CAdd1Edit to CAdd4Edit and CShip1 to CShip4; the Latin-1 buffer
        // lives to the end of the full expression, so it outlasts the call.
        CAddEdit[std::size_t(i)] = NamedEdit(this, QStringLiteral("CAdd%1Edit").arg(i + 1).toLatin1().constData(), 40);
        CShip[std::size_t(i)] = NamedEdit(this, QStringLiteral("CShip%1").arg(i + 1).toLatin1().constData(), 40);
    }
    CPhone1 = NamedEdit(this, "CPhone1", 25);
    CPhone2 = NamedEdit(this, "CPhone2", 25);
    MListCode = NamedEdit(this, "MListCode", 15);
    EMadd = NamedEdit(this, "EMadd", 50);
    CstNote = qvn::ui::NamedMemo(this, "CstNote", kNotesWidth);
    CstNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CstNote->setMaximumHeight(70);
    CRHold = qvn::ui::NamedCheckBox(this, "CRHold", def.holdCaption);
    GroupBox1 = new QGroupBox(def.notesGroupCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    NotesOnInv = qvn::ui::NamedCheckBox(GroupBox1, "NotesOnInv", def.notesOnInvCaption);
    auto *group = new QVBoxLayout(GroupBox1);
    group->addWidget(NotesOnInv);
    // Only with statement notes; fields() reports false for that flag when the box does not exist.
    if (party.hasStatementNotes) {
        NotesOnStmnt = qvn::ui::NamedCheckBox(GroupBox1, "NotesOnStmnt",
                                              QStringLiteral("Print notes / comments on statements"));
        group->addWidget(NotesOnStmnt);
    }
    CheckBox1 = qvn::ui::NamedCheckBox(this, "CheckBox1", QStringLiteral("&Auto-Copy to Shipping"));
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("Copy Billing &to Shipping"));
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("Clear S&hipping"));
    OKBtn = qvn::ui::NamedButton(this, "OKBtn", QStringLiteral("&Ok"));
    OKBtn->setDefault(true);
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *top = new QGridLayout;
    int row = 0;
    top->addWidget(label(def.numberLabel, CNo), row, 0);
    top->addWidget(CNo, row, 1);
    top->addWidget(Label7, row, 2, 1, 2);
    ++row;
    top->addWidget(label(QStringLiteral("Customer / Company Name:"), CName), row, 0);
    top->addWidget(CName, row, 1, 1, 3);
    ++row;
    top->addWidget(label(QStringLiteral("Short Name:"), ShortName), row, 0);
    top->addWidget(ShortName, row, 1);
    top->addWidget(label(def.typeLabel, CustType), row, 2);
    top->addWidget(CustType, row, 3);
    ++row;
    top->addWidget(label(QStringLiteral("TE:"), CTE), row, 0);
    // TE and the optional credit limit share one cell, so the grid keeps its four columns either
    // way.
    auto *teRow = new QHBoxLayout;
    teRow->addWidget(CTE);
    if (CLimit) {
        teRow->addWidget(label(QStringLiteral("Credit Limit:"), CLimit));
        teRow->addWidget(CLimit);
    }
    teRow->addStretch();
    top->addLayout(teRow, row, 1);
    top->addWidget(TermsBtn, row, 2);
    top->addWidget(CTerms, row, 3);

    auto *addresses = new QGridLayout;
    addresses->addWidget(label(def.billingLabel, CAddEdit[0]), 0, 0);
    addresses->addWidget(label(QStringLiteral("&Shipping Address:"), CShip[0]), 0, 1);
    for (int i = 0; i < 4; ++i) {
        addresses->addWidget(CAddEdit[std::size_t(i)], i + 1, 0);
        addresses->addWidget(CShip[std::size_t(i)], i + 1, 1);
    }
    auto *phone1 = new QHBoxLayout;
    phone1->addWidget(label(QStringLiteral("&Phone1:"), CPhone1));
    phone1->addWidget(CPhone1);
    auto *phone2 = new QHBoxLayout;
    phone2->addWidget(label(QStringLiteral("Pho&ne2:"), CPhone2));
    phone2->addWidget(CPhone2);
    // The phone row sits under the header row 0 and the four address rows 1 to 4.
    addresses->addLayout(phone1, 5, 0);
    addresses->addLayout(phone2, 5, 1);
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(CheckBox1);
    copyRow->addWidget(Button1);
    copyRow->addWidget(Button2);
    copyRow->addStretch();
    addresses->addLayout(copyRow, 6, 0, 1, 2);

    auto *more = new QGridLayout;
    more->addWidget(label(QStringLiteral("&Mail List Sort Code:"), MListCode), 0, 0);
    more->addWidget(MListCode, 0, 1);
    more->addWidget(label(def.emailLabel, EMadd), 0, 2);
    more->addWidget(EMadd, 0, 3);
    more->addWidget(label(QStringLiteral("Notes / Comments:"), CstNote), 1, 0, 1, 4);
    more->addWidget(CstNote, 2, 0, 1, 4);
    more->addWidget(CRHold, 3, 0, 1, 2);
    more->addWidget(GroupBox1, 3, 2, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(addresses);
    main->addLayout(more);
    main->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TPartyEditDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { qvn::sys::ShowHelpTopic(m_def.helpTopic); });
    connect(TermsBtn, &QPushButton::clicked, this, &TPartyEditDlg::TermsBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TPartyEditDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPartyEditDlg::Button2Click);
    // Each billing line passes its own index, so billingChanged copies only the line that changed.
    for (int i = 0; i < 4; ++i)
        connect(CAddEdit[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { billingChanged(i); });
    // The filter lets eventFilter see the name lose focus and run CNameExit.
    CName->installEventFilter(this);
}

PartyFields TPartyEditDlg::fields() const
{
    PartyFields f;
    f.number = CNo->text();
    f.name = CName->text();
    f.shortName = ShortName->text();
    f.type = CustType->text();
    f.taxExempt = CTE->text();
    if (CLimit)
        f.creditLimit = CLimit->text();
    f.terms = CTerms->text();
    for (std::size_t i = 0; i < 4; ++i) {
        f.billing[i] = CAddEdit[i]->text();
        f.shipping[i] = CShip[i]->text();
    }
    f.phone1 = CPhone1->text();
    f.phone2 = CPhone2->text();
    f.sortCode = MListCode->text();
    f.email = EMadd->text();
    f.notes = CstNote->toPlainText();
    f.creditHold = CRHold->isChecked();
    f.notesOnInvoices = NotesOnInv->isChecked();
    f.notesOnStatements = NotesOnStmnt && NotesOnStmnt->isChecked();
    return f;
}

void TPartyEditDlg::setFields(const PartyFields &f)
{
    // Filling the boxes is no typing: the billing lines are not copied while they are set.
    const bool autoCopy = CheckBox1->isChecked();
    CheckBox1->setChecked(false);
    CNo->setText(f.number);
    CName->setText(f.name);
    ShortName->setText(f.shortName);
    CustType->setText(f.type);
    CTE->setText(f.taxExempt);
    if (CLimit)
        CLimit->setText(f.creditLimit);
    CTerms->setText(f.terms);
    for (std::size_t i = 0; i < 4; ++i) {
        CAddEdit[i]->setText(f.billing[i]);
        CShip[i]->setText(f.shipping[i]);
    }
    CPhone1->setText(f.phone1);
    CPhone2->setText(f.phone2);
    MListCode->setText(f.sortCode);
    EMadd->setText(f.email);
    CstNote->setPlainText(f.notes);
    CRHold->setChecked(f.creditHold);
    NotesOnInv->setChecked(f.notesOnInvoices);
    if (NotesOnStmnt)
        NotesOnStmnt->setChecked(f.notesOnStatements);
    // The user's auto-copy choice comes back once every box is filled.
    CheckBox1->setChecked(autoCopy);
}

void TPartyEditDlg::setNumberEnabled(bool enabled)
{
    // The blank-for-auto-assign hint is greyed together with the number box.
    CNo->setEnabled(enabled);
    Label7->setEnabled(enabled);
}

void TPartyEditDlg::showEvent(QShowEvent *event)
{
    FillWithHeaderColor(this);
    // Each showing resets auto-copy from the setting: it is checked only when the setting exists
    // and is "Y", so a choice made during an earlier showing is dropped.
    CheckBox1->setChecked(m_def.copyAddressSetting && *m_def.copyAddressSetting == QLatin1String("Y"));
    qvn::ui::Form::showEvent(event);
    if (CNo->isEnabled()) {
        CNo->setFocus();
    } else {
        CName->setFocus();
        CName->setCursorPosition(0);
    }
}

bool TPartyEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed to the base filter, so the focus change itself goes ahead.
    if (watched == CName && event->type() == QEvent::FocusOut)
        CNameExit();
    return qvn::ui::Form::eventFilter(watched, event);
}

void TPartyEditDlg::CNameExit()
{
    // Only a blank short name is filled; one typed or loaded is kept.
    if (ShortName->text().isEmpty())
        ShortName->setText(ShortNameFromName(CName->text()));
}

void TPartyEditDlg::TermsBtnClick()
{
    // Without the terms selector the button does nothing.
    if (!SelTerms)
        return;
    // The selector's left edge is placed 7 pixels right of the button's left edge, in screen
    // coordinates.
    SelTerms->placeLeftEdge(TermsBtn->mapToGlobal(QPoint(0, 0)).x() + 7);
    if (qvn::ui::ShowModal(SelTerms) == qvn::ui::mrOk) {
        const QString term = SelTerms->selectedTerm();
        // An OK with no term chosen keeps the terms already shown.
        if (!term.isEmpty())
            CTerms->setText(term);
    }
}

void TPartyEditDlg::Button1Click()
{
    // Copies all four lines once, whether or not auto-copy is checked.
    for (std::size_t i = 0; i < 4; ++i)
        CShip[i]->setText(CAddEdit[i]->text());
}

void TPartyEditDlg::Button2Click()
{
    for (QLineEdit *line : CShip)
        line->clear();
}

void TPartyEditDlg::billingChanged(int line)
{
    if (CheckBox1->isChecked())
        CShip[std::size_t(line)]->setText(CAddEdit[std::size_t(line)]->text());
}

void TPartyEditDlg::OKBtnClick()
{
    // Without the data module, OK does nothing and the dialog stays open.
    if (!DataModule1)
        return;
    PartyFields f = fields();
    std::optional<EntryRefusal> refusal;
    try {
        // The check is told whether the number may be typed, and gets "0" as the edited number
        // when the def has none. The database comes from the data module and the party definition
        // from the def.
        refusal = CheckPartyEntry(f, CNo->isEnabled(), m_def.editNo ? *m_def.editNo : QStringLiteral("0"), UserID,
                                  *DataModule1->ThisDB, *m_def.party);
    } catch (const std::exception &e) {
        // A thrown error is shown and the dialog stays open; no box has been changed yet.
        ShowStandardError(e);
        return;
    }
    // The checks fill what was left blank, as the boxes then show.
    if (CLimit)
        CLimit->setText(f.creditLimit);
    CTE->setText(f.taxExempt);
    ShortName->setText(f.shortName);
    // The dialog stays open on a refusal. The box named by refusal->focus takes the focus, if a
    // child of that name exists, so the user can correct it.
    if (refusal) {
        qvn::ui::MessageDlg(refusal->message.text, refusal->message.caption, qvn::ui::MsgType::Warning);
        if (auto *focus = findChild<QWidget *>(refusal->focus))
            focus->setFocus();
        return;
    }
    // Only an entry with no refusal closes the dialog with mrOk.
    setModalResult(qvn::ui::mrOk);
}

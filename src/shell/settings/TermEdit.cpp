/*
 * Builds the payment terms editor and moves it between two states: browsing the grid, and typing a
 * term in Edit1 after Add or Edit. TermEditMode, 'A' or 'E', records which kind of entry is under
 * way and is passed with the text to SaveTerm. endEntry returns to browsing by clearing and
 * disabling the entry box and its Ok button. The terms table is fetched from DataModule1 at each
 * use, opened on show and closed on hide. Every write goes through SaveTerm or DeleteCurrentTerm,
 * and a DbError from either is shown as an error message.
 */
#include "shell/settings/TermEdit.h"

#include "platform/db/DbError.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "platform/ui/TableModel.h"
#include "shell/session/DataModule.h"
#include "shell/settings/PaymentTerms.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

qvn::ui::FormInstance<TTermEdit> TermEdit;

TTermEdit::TTermEdit(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("TermEdit"));
    setWindowTitle(QStringLiteral("Edit Payment Terms"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model has one column, so stretching the last section makes that column fill the grid's
    // width.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setMinimumSize(320, 200);

    AddBtn = qvn::ui::NamedButton(this, "AddBtn", QStringLiteral("Add"));
    DeleteBtn = qvn::ui::NamedButton(this, "DeleteBtn", QStringLiteral("Delete"));
    EditBtn = qvn::ui::NamedButton(this, "EditBtn", QStringLiteral("Edit"));
    CloseBtn = qvn::ui::NamedButton(this, "CloseBtn", QStringLiteral("&Close"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));
    OkBtn = qvn::ui::NamedButton(this, "OkBtn", QStringLiteral("Ok"));

    Prompt = new QLabel(this);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The 35-character cap means SaveTerm never receives a longer term from this box.
    Edit1->setMaxLength(35);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {AddBtn, EditBtn, DeleteBtn})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(HelpBtn);
    side->addWidget(CloseBtn);
    auto *top = new QHBoxLayout;
    top->addWidget(DBGrid1, 1);
    top->addLayout(side);
    auto *entry = new QHBoxLayout;
    entry->addWidget(Edit1, 1);
    entry->addWidget(OkBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(Prompt);
    main->addLayout(entry);

    connect(AddBtn, &QPushButton::clicked, this, &TTermEdit::AddBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TTermEdit::EditBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TTermEdit::DeleteBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TTermEdit::OkBtnClick);
    // Return in the entry box acts as Ok; OkBtnClick itself checks that Ok is enabled, so a Return
    // outside an entry saves nothing.
    connect(Edit1, &QLineEdit::returnPressed, this, &TTermEdit::OkBtnClick);
    // Close only sets the modal result; the table is closed in hideEvent, not here.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Setup Payment Terms")); });
}

qvn::db::Table *TTermEdit::terms() const
{
    // This is null while no data module exists, and each caller checks for null before touching
    // the table.
    return DataModule1 ? DataModule1->TermsTbl : nullptr;
}

void TTermEdit::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TTermEdit::FormShow()
{
    qvn::db::Table *t = terms();
    // The model and its link to the grid are made once, on the first show that finds a table, and
    // are kept for later shows.
    if (t && !m_model) {
        m_model = new qvn::ui::TableModel(t, {{QStringLiteral("term"), QStringLiteral("Terms Description")}}, this);
        m_link = new qvn::ui::TableViewLink(DBGrid1, m_model);
    }
    // An already open table keeps its current row; a closed one is opened and moved to its first
    // row.
    if (t && !t->isOpen()) {
        t->open();
        t->first();
    }
    // Each show starts in the browsing state, dropping any entry left over from before.
    endEntry();
    DBGrid1->setFocus();
}

void TTermEdit::hideEvent(QHideEvent *event)
{
    // The table is closed on every hide, so the next FormShow reopens it at its first row.
    if (qvn::db::Table *t = terms())
        t->close();
    qvn::ui::Form::hideEvent(event);
}

void TTermEdit::endEntry()
{
    Edit1->clear();
    Edit1->setEnabled(false);
    OkBtn->setEnabled(false);
    Prompt->clear();
}

void TTermEdit::AddBtnClick()
{
    Prompt->setText(QStringLiteral("Enter new payment term and select Ok button..."));
    TermEditMode = QLatin1Char('A');
    Edit1->clear();
    Edit1->setEnabled(true);
    OkBtn->setEnabled(true);
    Edit1->setFocus();
}

void TTermEdit::EditBtnClick()
{
    qvn::db::Table *t = terms();
    Prompt->setText(QStringLiteral("Edit this payment term and select Ok button..."));
    TermEditMode = QLatin1Char('E');
    // With no open table or no rows, Edit starts from an empty box but still in mode 'E'.
    Edit1->setText(t && t->isOpen() && !t->isEmpty() ? t->fieldByName(QStringLiteral("term")).asString() : QString());
    Edit1->setEnabled(true);
    OkBtn->setEnabled(true);
    Edit1->setFocus();
}

void TTermEdit::DeleteBtnClick()
{
    qvn::db::Table *t = terms();
    // Delete does nothing without an open table; otherwise DeleteCurrentTerm acts on the table's
    // current row.
    if (!t || !t->isOpen())
        return;
    try {
        DeleteCurrentTerm(*t);
    } catch (const qvn::db::DbError &e) {
        qvn::ui::MessageDlg(e.message(), qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
    }
}

void TTermEdit::OkBtnClick()
{
    qvn::db::Table *t = terms();
    // The Ok-enabled test keeps a Return or a stray call outside an entry from saving anything.
    if (!t || !t->isOpen() || !OkBtn->isEnabled())
        return;
    std::optional<TermRefusal> refusal;
    try {
        // SaveTerm either returns a refusal for text it will not take, or returns nothing when it
        // accepts the text.
        refusal = SaveTerm(*t, TermEditMode, Edit1->text());
    } catch (const qvn::db::DbError &e) {
        qvn::ui::MessageDlg(e.message(), qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
        return;
    }
    // On a refusal the entry stays open with the typed text, so the user can correct it and press
    // Ok again.
    if (refusal) {
        qvn::ui::MessageDlg(refusal->text, refusal->caption, qvn::ui::MsgType::Information);
        Edit1->setFocus();
        return;
    }
    // Only an accepted save ends the entry and returns focus to the grid.
    endEntry();
    DBGrid1->setFocus();
}

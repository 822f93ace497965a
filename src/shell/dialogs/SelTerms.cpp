/*
 * Builds the terms selection dialog and keeps its list filled. The lines come from the data
 * module's terms table through LoadTermsList, and FillTermsList replaces the whole list each time.
 * Ok, a double-click and Cancel end the modal run with mrOk or mrCancel, after which the caller
 * reads selectedTerm(). Each showing selects the first line again, then centres the dialog or
 * applies a left edge set once with placeLeftEdge.
 */
#include "shell/dialogs/SelTerms.h"

#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/session/CompanySettings.h"
#include "shell/session/DataModule.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TSelTerms> SelTerms;

TSelTerms::TSelTerms(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("SelTerms"));
    setWindowTitle(QStringLiteral("Terms Selection"));
    // No title-bar buttons: the dialog ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    TermsLB = new QListWidget(this);
    TermsLB->setObjectName(QStringLiteral("TermsLB"));
    TermsLB->setMinimumSize(260, 180);

    OkBtn = qvn::ui::NamedButton(this, "OkBtn", QStringLiteral("&Ok"));
    OkBtn->setDefault(true);
    RefreshBtn = qvn::ui::NamedButton(this, "RefreshBtn", QStringLiteral("&Refresh"));
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    HelpBtn = qvn::ui::NamedButton(this, "HelpBtn", QStringLiteral("Help"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {OkBtn, RefreshBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(TermsLB);
    main->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    // A double-click ends the dialog the same way Ok does, and the current line becomes the
    // answer.
    connect(TermsLB, &QListWidget::itemDoubleClicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(RefreshBtn, &QPushButton::clicked, this, &TSelTerms::RefreshBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this,
            [] { qvn::sys::ShowHelpTopic(QStringLiteral("Setup Payment Terms")); });
}

QString TSelTerms::selectedTerm() const
{
    const QListWidgetItem *item = TermsLB->currentItem();
    // A current item that is not selected gives an empty term, so the caller sees that no term was
    // chosen.
    return item && item->isSelected() ? item->text() : QString();
}

void TSelTerms::RefreshBtnClick()
{
    LoadTermsList();
    // The message appears even when there is no data module and the list is left as it was,
    // because LoadTermsList reports nothing back.
    qvn::ui::MessageDlg(QStringLiteral("The payment terms have been refreshed."), QStringLiteral("Payment Terms"),
                        qvn::ui::MsgType::Information);
}

void TSelTerms::showEvent(QShowEvent *event)
{
    // Selecting the first line on every showing means a choice from an earlier run does not carry
    // over.
    if (TermsLB->count() > 0)
        TermsLB->setCurrentRow(0);
    qvn::ui::centerOnOwnerOrScreen(this);
    // The left edge replaces only the horizontal position from centring. Resetting it limits it to
    // one showing, and later showings centre again.
    if (m_left) {
        move(*m_left, y());
        m_left.reset();
    }
    qvn::ui::Form::showEvent(event);
}

void FillTermsList(const QStringList &terms)
{
    if (!SelTerms)
        return;
    SelTerms->TermsLB->clear();
    SelTerms->TermsLB->addItems(terms);
    if (!terms.isEmpty())
        SelTerms->TermsLB->setCurrentRow(0);
}

void LoadTermsList()
{
    // Without a data module the list keeps the lines it already has.
    if (DataModule1)
        FillTermsList(LoadTermsListFrom(DataModule1->TermsTbl));
}

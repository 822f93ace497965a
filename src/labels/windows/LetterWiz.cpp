/*
 * Builds and runs the form letter wizard: a menu, a tool bar, a ruler with three indent marks, the
 * rich text editor, a status bar, a hidden progress panel and two kept file dialogs. Every menu
 * item and most tool buttons run their handler through RunGuarded. The New, Open, Close and Print
 * paths first pass CheckFileSave, and every save writes the letter as RTF through writeLetter.
 * FilePrint checks its preconditions in a fixed order, then hides the editor and merges a clone of
 * the letter through RunLetterMerge for each queued row. It reports progress on the panel and
 * restores the editor afterwards, whether the run completes or throws.
 */
#include "labels/windows/LetterWiz.h"

#include "labels/LetterRuler.h"
#include "labels/windows/LetterRulerBar.h"
#include "labels/windows/lblwiz.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Rtf.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

// The program's one letter wizard, declared extern in the header so other forms can reach it.
qvn::ui::FormInstance<TLetterWiz> LetterWiz;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// This is both the name a new letter gets and the value FileSave compares against to send a first
// save through Save As.
const QString kUntitled = QStringLiteral("Untitled");
const QString kFormCaption = QStringLiteral("Form Letter Wizard");
// The ruler and the editor share this distance, so the ruler's tab positions match the editor's
// tab stops.
constexpr int kTabStopPixels = 48; // half an inch on the screen

// Checkable buttons keep a pressed state, which the bold, italic, alignment and bullet buttons
// use.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                         bool checkable = false)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

// The RTF filter is listed first. The Save dialog appends "RTF" when the typed name has no suffix.
QFileDialog *fileDialog(QWidget *parent, const char *name, const QString &title, bool save)
{
    QFileDialog *d = qvn::ui::KeptFileDialog(parent, QString::fromLatin1(name), title,
                                             save ? qvn::ui::FileDialogKind::Save : qvn::ui::FileDialogKind::Open);
    d->setNameFilters({QStringLiteral("Rich Text Files (*.RTF *.rtf)"), QStringLiteral("Text Files (*.TXT *.txt)")});
    if (save)
        d->setDefaultSuffix(QStringLiteral("RTF"));
    return d;
}

} // namespace

TLetterWiz::TLetterWiz(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("LWzForm"))
{
    setObjectName(QStringLiteral("LetterWiz"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    // The default hands each drawing to PrintOnSharedPrinter. Because printJob is a public member,
    // a test can replace it after construction.
    printJob = [](const std::function<void(qvn::print::Canvas &)> &draw) { PrintOnSharedPrinter(false, draw); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildMenu and buildSpeedBar create MainMenu and SpeedBar, so they must run before those
    // pointers are handed to the layout.
    buildMenu();
    layout->setMenuBar(MainMenu);
    buildSpeedBar();
    layout->addWidget(SpeedBar);

    Ruler = new TLetterRuler(this);
    Ruler->setTabStop(kTabStopPixels);
    // The line sits 4 pixels into the ruler. Its width is set in the resized handler to the
    // ruler's width less 4 pixels on each side: an 800-pixel ruler gives 792.
    RulerLine = new QFrame(Ruler);
    RulerLine->setObjectName(QStringLiteral("RulerLine"));
    RulerLine->setFrameShape(QFrame::HLine);
    RulerLine->setGeometry(4, 12, 100, 2);
    FirstInd = new TRulerMark(Ruler, "FirstInd", TRulerMark::PointingDown);
    LeftInd = new TRulerMark(Ruler, "LeftInd", TRulerMark::PointingUp);
    RightInd = new TRulerMark(Ruler, "RightInd", TRulerMark::PointingUp);
    // The first-indent mark sits above the line at y 2, and the left and right marks sit below it
    // at y 15, with the line at y 12.
    FirstInd->move(2, 2);
    LeftInd->move(2, 15);
    RightInd->move(100, 15);
    // All three marks share the same handlers. The mark pointer passed in tells each handler which
    // indent is being dragged.
    for (TRulerMark *m : {FirstInd, LeftInd, RightInd}) {
        m->pressed = [this](TRulerMark *mark, int x) { RulerItemMouseDown(mark, x); };
        m->moved = [this](TRulerMark *mark, int x) { RulerItemMouseMove(mark, x); };
        m->released = [this](TRulerMark *mark) { RulerItemMouseUp(mark); };
    }
    // After the line is refitted, the same refresh that the editor's cursor and format signals
    // trigger is run for the new width.
    Ruler->resized = [this] {
        RulerLine->setFixedWidth(qMax(1, Ruler->width() - 2 * RulerLine->x()));
        SelectionChange();
    };
    layout->addWidget(Ruler);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false); // pasted text takes the letter's format, never a web page's
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabStopDistance(kTabStopPixels);
    // This 6-pixel margin matches the 6-pixel start that TLetterRuler::paintEvent uses, so the
    // ruler and the text line up.
    RichEdit1->document()->setDocumentMargin(6);
    RichEdit1->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // Both a cursor move and a format change refresh the tool bar and ruler through
    // SelectionChange.
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] { SelectionChange(); });
    connect(RichEdit1, &QTextEdit::currentCharFormatChanged, this, [this] { SelectionChange(); });
    layout->addWidget(RichEdit1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // The panel is not in the layout. FilePrint centres it by hand over the hidden editor during a
    // run, and it stays hidden otherwise.
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFixedSize(300, 41);
    Panel1->setAutoFillBackground(true);
    Panel1->hide();

    OpenDialog = fileDialog(this, "OpenDialog", QStringLiteral("Open"), false);
    SaveDialog = fileDialog(this, "SaveDialog", QStringLiteral("Save As"), true);

    // This sets the caption to "Form Letter Wizard - Untitled" before the window is first shown.
    SetFileName(kUntitled);
    resize(800, 600);
}

void TLetterWiz::buildMenu()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Each action runs its member handler inside RunGuarded. Because the call goes through a
    // member pointer, the bool that FileSave and FileSaveAs return is dropped here.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    File1 = MainMenu->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    item(File1, "FileNewItem", QStringLiteral("&New"), &TLetterWiz::FileNew);
    item(File1, "FileOpenItem", QStringLiteral("&Open..."), &TLetterWiz::FileOpen);
    item(File1, "FileSaveItem", QStringLiteral("&Save"), &TLetterWiz::FileSave);
    item(File1, "FileSaveAsItem", QStringLiteral("Save &As..."), &TLetterWiz::FileSaveAs);
    File1->addSeparator();
    item(File1, "PrintQueue1", QStringLiteral("&Queue..."), &TLetterWiz::PrintQueue1Click);
    item(File1, "FilePrintItem", QStringLiteral("&Print"), &TLetterWiz::FilePrint);
    item(File1, "PrinterSetup1", QStringLiteral("P&rinter Setup"), &TLetterWiz::PrinterSetup1Click);
    File1->addSeparator();
    item(File1, "FileExitItem", QStringLiteral("&Close"), &TLetterWiz::FileExit);
    Edit1 = MainMenu->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    item(Edit1, "EditUndoItem", QStringLiteral("&Undo"), &TLetterWiz::EditUndo);
    Edit1->addSeparator();
    item(Edit1, "EditCutItem", QStringLiteral("Cu&t"), &TLetterWiz::EditCut);
    item(Edit1, "EditCopyItem", QStringLiteral("&Copy"), &TLetterWiz::EditCopy);
    item(Edit1, "EditPasteItem", QStringLiteral("&Paste"), &TLetterWiz::EditPaste);
    Edit1->addSeparator();
    item(Edit1, "EditFontItem", QStringLiteral("&Font..."), &TLetterWiz::SelectFont);
    Help1 = MainMenu->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    item(Help1, "HelpContentsItem", QStringLiteral("&Overview"), &TLetterWiz::HelpContents);
}

void TLetterWiz::buildSpeedBar()
{
    SpeedBar = new QWidget(this);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedBar->setFixedHeight(86);
    LtrShape1 = new FrameShape(SpeedBar);
    LtrShape1->setObjectName(QStringLiteral("LtrShape1"));
    LtrShape1->coverParent();
    auto *rows = new QVBoxLayout(SpeedBar);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    rows->addLayout(top);
    Bevel1 = new QFrame(SpeedBar);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    rows->addWidget(Bevel1);
    rows->addLayout(bottom);

    // This is the tool-bar counterpart of the menu's item helper: it wraps a member handler in
    // RunGuarded as a slot.
    auto guarded = [this](auto handler) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    OpenButton = speedButton(SpeedBar, "OpenButton", QStringLiteral("Open"), QStringLiteral("Open"));
    SaveButton = speedButton(SpeedBar, "SaveButton", QStringLiteral("Save"), QStringLiteral("Save"));
    PrintButton = speedButton(SpeedBar, "PrintButton", QStringLiteral("Print"), QStringLiteral("Print"));
    UndoButton = speedButton(SpeedBar, "UndoButton", QStringLiteral("Undo"), QStringLiteral("Undo"));
    CutButton = speedButton(SpeedBar, "CutButton", QStringLiteral("Cut"), QStringLiteral("Cut"));
    CopyButton = speedButton(SpeedBar, "CopyButton", QStringLiteral("Copy"), QStringLiteral("Copy"));
    PasteButton = speedButton(SpeedBar, "PasteButton", QStringLiteral("Paste"), QStringLiteral("Paste"));
    SpeedButton3 = speedButton(SpeedBar, "SpeedButton3", QStringLiteral("Close"), QStringLiteral("Close"));
    SpeedButton4 = speedButton(SpeedBar, "SpeedButton4", QStringLiteral("Help"), QStringLiteral("Help"));
    connect(OpenButton, &QToolButton::clicked, this, guarded(&TLetterWiz::FileOpen));
    connect(SaveButton, &QToolButton::clicked, this, guarded(&TLetterWiz::FileSave));
    connect(PrintButton, &QToolButton::clicked, this, guarded(&TLetterWiz::FilePrint));
    connect(UndoButton, &QToolButton::clicked, this, guarded(&TLetterWiz::EditUndo));
    connect(CutButton, &QToolButton::clicked, this, guarded(&TLetterWiz::EditCut));
    connect(CopyButton, &QToolButton::clicked, this, guarded(&TLetterWiz::EditCopy));
    connect(PasteButton, &QToolButton::clicked, this, guarded(&TLetterWiz::EditPaste));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TLetterWiz::FileExit));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TLetterWiz::HelpContents));
    for (QToolButton *b : {OpenButton, SaveButton, PrintButton, UndoButton, CutButton, CopyButton, PasteButton})
        top->addWidget(b);
    top->addSpacing(12);
    auto *keywordsLabel = new QLabel(QStringLiteral("Keywords:"), SpeedBar);
    keywordsLabel->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(SpeedBar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(20);
    ComboBox1->addItems(MergeKeywordEntries());
    ComboBox1->setMinimumContentsLength(36);
    BitBtn3 = speedButton(SpeedBar, "BitBtn3", QStringLiteral("Queue"), QStringLiteral("Label Print Queue"));
    // Unlike the other buttons, Queue keeps a raised look at all times.
    BitBtn3->setAutoRaise(false);
    connect(BitBtn3, &QToolButton::clicked, this, guarded(&TLetterWiz::PrintQueue1Click));
    top->addWidget(keywordsLabel);
    top->addWidget(ComboBox1);
    top->addWidget(BitBtn3);
    top->addStretch(1);
    top->addWidget(SpeedButton3);
    top->addWidget(SpeedButton4);

    FontName = new QComboBox(SpeedBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(false);
    FontName->setMinimumContentsLength(20);
    FontSize = new QSpinBox(SpeedBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(1, 1638);
    FontSize->setValue(10);
    MainFont = speedButton(SpeedBar, "MainFont", QStringLiteral("Font..."), QStringLiteral("Font Selection"));
    BoldButton = speedButton(SpeedBar, "BoldButton", QStringLiteral("B"), QStringLiteral("Bold"), true);
    ItalicButton = speedButton(SpeedBar, "ItalicButton", QStringLiteral("I"), QStringLiteral("Italic"), true);
    UnderlineButton = speedButton(SpeedBar, "UnderlineButton", QStringLiteral("U"), QStringLiteral("Underline"), true);
    // Each style button's label is drawn in the style it toggles.
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f = ItalicButton->font();
    f.setItalic(true);
    ItalicButton->setFont(f);
    f = UnderlineButton->font();
    f.setUnderline(true);
    UnderlineButton->setFont(f);
    LeftAlign = speedButton(SpeedBar, "LeftAlign", QStringLiteral("Left"), QStringLiteral("Align Left"), true);
    CenterAlign = speedButton(SpeedBar, "CenterAlign", QStringLiteral("Center"), QStringLiteral("Center"), true);
    RightAlign = speedButton(SpeedBar, "RightAlign", QStringLiteral("Right"), QStringLiteral("Align Right"), true);
    BulletsButton = speedButton(SpeedBar, "BulletsButton", QStringLiteral("Bullets"), QStringLiteral("Bullets"), true);
    connect(FontName, &QComboBox::textActivated, this, guarded(&TLetterWiz::FontNameChange));
    // Typing a size emits valueChanged for each change and editingFinished on leaving the field,
    // so FontSizeChange can run more than once for one entry.
    connect(FontSize, &QSpinBox::valueChanged, this, guarded(&TLetterWiz::FontSizeChange));
    connect(FontSize, &QSpinBox::editingFinished, this, guarded(&TLetterWiz::FontSizeChange));
    connect(MainFont, &QToolButton::clicked, this, guarded(&TLetterWiz::SelectFont));
    connect(BoldButton, &QToolButton::clicked, this, guarded(&TLetterWiz::BoldButtonClick));
    connect(ItalicButton, &QToolButton::clicked, this, guarded(&TLetterWiz::ItalicButtonClick));
    connect(UnderlineButton, &QToolButton::clicked, this, guarded(&TLetterWiz::UnderlineButtonClick));
    // The tags are 0 for left, 1 for right and 2 for centre, as the header lists. These three
    // calls are made directly, not through RunGuarded.
    connect(LeftAlign, &QToolButton::clicked, this, [this] { AlignButtonClick(0); });
    connect(RightAlign, &QToolButton::clicked, this, [this] { AlignButtonClick(1); });
    connect(CenterAlign, &QToolButton::clicked, this, [this] { AlignButtonClick(2); });
    connect(BulletsButton, &QToolButton::clicked, this, guarded(&TLetterWiz::BulletsButtonClick));
    for (QWidget *w :
         std::initializer_list<QWidget *>{FontName, FontSize, MainFont, BoldButton, ItalicButton, UnderlineButton,
                                          LeftAlign, CenterAlign, RightAlign, BulletsButton})
        bottom->addWidget(w);
    bottom->addStretch(1);
}

void TLetterWiz::SetFileName(const QString &name)
{
    m_fileName = name;
    // Only the file-name part goes into the caption: "/home/a/letter.rtf" gives "Form Letter
    // Wizard - letter.rtf".
    setWindowTitle(QStringLiteral("%1 - %2").arg(kFormCaption, QFileInfo(name).fileName()));
}

// During a run both are hidden, so the progress panel shows in their place and the letter cannot
// be edited.
void TLetterWiz::showEditor(bool on)
{
    Ruler->setVisible(on);
    RichEdit1->setVisible(on);
}

// --- files ---

bool TLetterWiz::CheckFileSave()
{
    // An unmodified letter needs no question, so callers simply go ahead.
    if (!RichEdit1->document()->isModified())
        return true;
    // Yes returns whatever the save returns, so a Save As that is cancelled or fails also stops
    // the caller. No goes ahead, and Cancel or closing the box stops the caller.
    const int answer = qvn::ui::MessageDlg(QStringLiteral("Save changes to %1?").arg(m_fileName), QString(),
                                           MsgType::Confirmation, MsgButtons::YesNoCancel);
    if (answer == qvn::ui::mrYes)
        return FileSave();
    return answer == qvn::ui::mrNo;
}

void TLetterWiz::FileNew()
{
    if (!CheckFileSave())
        return;
    SetFileName(kUntitled);
    RichEdit1->clear();
    // The flag is reset after clearing so that the empty letter is not offered for saving.
    RichEdit1->document()->setModified(false);
    SelectionChange();
}

void TLetterWiz::FileOpen()
{
    if (!CheckFileSave())
        return;
    if (qvn::ui::ShowModal(OpenDialog) != qvn::ui::mrOk)
        return;
    // With no selection this gives an empty path, so the open below fails and the error box shows
    // it.
    const QString path = OpenDialog->selectedFiles().value(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qvn::ui::MessageDlg(QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString()), QString(),
                            MsgType::Error);
        return;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > qvn::kRtfMaxBytes) {
        qvn::ui::MessageDlg(QStringLiteral("The file %1 is too large to open as a letter.").arg(path), QString(),
                            MsgType::Error);
        return;
    }
    qvn::LoadRichOrPlainText(file.readAll(), *RichEdit1->document());
    SetFileName(path);
    RichEdit1->setFocus();
    // The load itself marks the document as modified, so the flag is reset to treat the freshly
    // opened letter as unchanged.
    RichEdit1->document()->setModified(false);
    SelectionChange();
}

bool TLetterWiz::writeLetter(const QString &path)
{
    QString error;
    // The letter is always written as RTF, even to a path ending in .txt. The modified flag is
    // cleared only when the write succeeds.
    if (!qvn::writeFileAtomically(path, qvn::RtfFromDocument(*RichEdit1->document(), Qt::black),
                                  qvn::FileAccess::Default, &error)) {
        qvn::ui::MessageDlg(QStringLiteral("Cannot write file %1: %2").arg(path, error), QString(), MsgType::Error);
        return false;
    }
    RichEdit1->document()->setModified(false);
    return true;
}

bool TLetterWiz::FileSave()
{
    // An untitled letter has no path yet, so its first save goes through the dialog.
    if (m_fileName == kUntitled)
        return FileSaveAs();
    return writeLetter(m_fileName);
}

bool TLetterWiz::FileSaveAs()
{
    if (qvn::ui::ShowModal(SaveDialog) != qvn::ui::mrOk)
        return false;
    // A selection of only spaces becomes empty after trimming and counts as cancelled.
    QString path = SaveDialog->selectedFiles().value(0).trimmed();
    if (path.isEmpty())
        return false;
    // "letter" becomes "letter.RTF". A name that already has any suffix, such as "a.txt", is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".RTF");
    // Only Yes overwrites. No and Cancel both return false and leave the current file name
    // unchanged.
    if (QFileInfo::exists(path) &&
        qvn::ui::MessageDlg(QStringLiteral("OK to overwrite %1").arg(path), QString(), MsgType::Confirmation,
                            MsgButtons::YesNoCancel) != qvn::ui::mrYes)
        return false;
    if (!writeLetter(path))
        return false;
    // The file name changes only after a successful write, so a failed Save As keeps the old name.
    SetFileName(path);
    return true;
}

void TLetterWiz::FileExit()
{
    // Close goes through reject, so every way of closing shares the same save question.
    reject();
}

void TLetterWiz::reject()
{
    // A cancelled save question keeps the window open.
    if (!CheckFileSave())
        return;
    // The letter is cleared only after the question, so the next showing starts empty. The flag is
    // reset so the clear does not prompt again.
    RichEdit1->clear();
    RichEdit1->document()->setModified(false);
    qvn::ui::Form::reject();
}

// --- the merge run ---

void TLetterWiz::FilePrint()
{
    // The checks run in this order: queue, letter text, balances right, printer dialog, save
    // question, aging days. Cancelling at any of them returns before anything is hidden or
    // printed.
    if (!LabelList || LabelList->count() == 0) {
        qvn::ui::MessageDlg(QString::fromLatin1(kEmptyQueueText), QString::fromLatin1(kLetterCaption),
                            MsgType::Information);
        return;
    }
    QTextDocument *letter = RichEdit1->document();
    if (letter->isEmpty()) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNoLetterText), QString::fromLatin1(kLetterCaption),
                            MsgType::Information);
        return;
    }
    // The right is asked for only when the letter uses balances.
    if (LetterUsesBalances(*letter) && !CheckRight(QLatin1Char('5'), QString::fromLatin1(kBalancesRefusalText)))
        return;
    // When no printer setup dialog is available, the run goes on without asking.
    if (QPrintDialog *dialog = PrinterSetupDialog(); dialog && qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
        return;
    if (!CheckFileSave())
        return;
    // The three aging-day settings are read once for the whole run. A bad value stops the run
    // while the editor is still shown.
    const std::optional<AgingLimits> limits = ReadAgingLimits(AgingDays1, AgingDays2, AgingDays3);
    if (!limits) {
        qvn::ui::ShowMessage(QStringLiteral("There is a bad value in your aging days (Global Settings)."));
        return;
    }

    showEditor(false);
    // The panel is centred on the form and clamped at 0: an 800 by 600 form puts the 300 by 41
    // panel at (250, 279).
    Panel1->move(qMax(0, (width() - Panel1->width()) / 2), qMax(0, (height() - Panel1->height()) / 2));
    Panel1->setText(QStringLiteral("Processing..."));
    Panel1->show();
    Panel1->raise();
    // Pending events are processed so the hidden editor and the panel are repainted before the run
    // blocks.
    ProcessMessages();

    // The letter as the editor shows it, held apart so the run never touches the editor.
    std::unique_ptr<QTextDocument> model(letter->clone());
    // The copy takes the letter's default font, so text without a font of its own looks the same
    // in the run as in the editor.
    model->setDefaultFont(letter->defaultFont());
    LetterRunResult result;
    bool complete = false;
    StatusBar1->clearMessage();
    // If the merge throws, the panel is hidden, the editor comes back and the error is shown. In
    // that case LabelQueueChanged and the status bar are left as they were.
    try {
        // Every letter of the run in one file when the printer prints to one.
        SharedPrintRun printRun;
        result = RunLetterMerge(*DataModule1->ThisDB, LabelList->rows(), *model, m_fileName, LetterCompanyFromGlobals(),
                                *limits, QDate::currentDate(), printJob, [this](int row, int count) {
                                    Panel1->setText(
                                        QStringLiteral("Processing letter %1 of %2...").arg(row).arg(count));
                                    ProcessMessages();
                                });
        complete = true;
    } catch (const std::exception &e) {
        Panel1->hide();
        showEditor(true);
        ShowStandardError(e);
    }
    if (!complete)
        return;
    // LabelQueueChanged is cleared only after a run that returned normally.
    LabelQueueChanged = false;
    Panel1->hide();
    showEditor(true);
    // The status bar names the destination only when at least one letter was printed.
    if (result.printed > 0)
        StatusBar1->showMessage(QStringLiteral("%1 letter(s) sent to ").arg(result.printed) + PrintDestination() +
                                QLatin1Char('.'));
    ProcessMessages();
    const QString status = LetterRunStatus(result);
    // An empty status means there is nothing more to report, so no box is shown.
    if (!status.isEmpty())
        qvn::ui::MessageDlg(status, QString::fromLatin1(kLetterCaption), MsgType::Information);
}

void TLetterWiz::PrintQueue1Click()
{
    // When lblwiz has not been made yet, the Queue command does nothing.
    if (lblwiz)
        qvn::ui::ShowModal(lblwiz);
}

void TLetterWiz::PrinterSetup1Click()
{
    ShowPrinterSetup();
}

void TLetterWiz::HelpContents()
{
    qvn::sys::ShowHelpTopic(kFormCaption);
}

// --- editing ---

void TLetterWiz::EditUndo()
{
    RichEdit1->undo();
}

void TLetterWiz::EditCut()
{
    RichEdit1->cut();
}

void TLetterWiz::EditCopy()
{
    RichEdit1->copy();
}

void TLetterWiz::EditPaste()
{
    RichEdit1->paste();
}

void TLetterWiz::SelectFont()
{
    QFontDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(RichEdit1->currentCharFormat().font());
    if (qvn::ui::ShowModal(&dialog) == qvn::ui::mrOk) {
        QTextCharFormat f;
        // Only the properties the chosen font sets are merged, applied to the selection or to the
        // format used for new typing. Other character properties, such as colour, stay as they
        // are.
        f.setFont(dialog.selectedFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        RichEdit1->mergeCurrentCharFormat(f);
    }
    RichEdit1->setFocus();
    // Focus returns to the text, and the tool bar and ruler are refreshed to show the new format,
    // even when the dialog was cancelled.
    SelectionChange();
}

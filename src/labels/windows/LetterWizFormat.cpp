// The letter window's tool bar and ruler: brought in line with the editor's selection, and the formatting the
// user gives through them. While the tool bar is being brought in line its own handlers do nothing.

#include "labels/LetterRuler.h"
#include "labels/windows/LetterRulerBar.h"
#include "labels/windows/LetterWiz.h"
#include "platform/files/Rtf.h"
#include "shell/common/FrameShape.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

#include "shell/common/StartFolder.h"

namespace {

// Sets a flag for as long as it lives, the way the tool bar's update guards its handlers.
class Updating {
public:
    // Keeps the flag's earlier value before raising it, so the destructor puts that value back; a
    // guard made inside another leaves the flag raised until the outer one ends.
    explicit Updating(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Updating() { m_flag = m_was; }

private:
    // Refers to the owner's flag, so the guard must not outlive the object that holds it.
    bool &m_flag;
    bool m_was;
};

} // namespace

void TLetterWiz::SelectionChange()
{
    // Both the editor and the ruler are used below, so neither can be missing.
    if (!RichEdit1 || !Ruler)
        return;
    // The flag stays raised until this method returns, on every return path.
    Updating guard(m_updating);
    const QTextCursor cursor = RichEdit1->textCursor();
    const QTextBlock block = cursor.block();
    // The block's indents are turned into x positions for the ruler's current width, so the marks
    // follow both the paragraph and a resize, since FormResize calls this method.
    const RulerMarks marks = RulerMarkPositions(IndentsOfBlock(block.blockFormat()), Ruler->width());
    FirstInd->move(marks.first, FirstInd->y());
    LeftInd->move(marks.left, LeftInd->y());
    RightInd->move(marks.right, RightInd->y());

    const QTextCharFormat f = RichEdit1->currentCharFormat();
    BoldButton->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(f.fontItalic());
    UnderlineButton->setChecked(f.fontUnderline());
    BulletsButton->setChecked(block.textList() != nullptr);
    // A character format without its own point size falls back to the document's default font; the
    // qMax below keeps the box at 1 or more, e.g. 0.4 pt rounds to 0 and shows as 1.
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                  : RichEdit1->document()->defaultFont().pointSizeF();
    {
        // The blocker works only inside these braces, so setting the value does not reach
        // FontSizeChange.
        const QSignalBlocker block1(FontSize);
        FontSize->setValue(qMax(1, qRound(size)));
    }
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? RichEdit1->document()->defaultFont().family() : families.first();
    {
        const QSignalBlocker block2(FontName);
        // MatchFixedString compares without regard to case; a family not yet listed is added at
        // the end and selected, so the combo can show any family the selection uses.
        int at = FontName->findText(family, Qt::MatchFixedString);
        if (at < 0) {
            FontName->addItem(family);
            at = FontName->count() - 1;
        }
        FontName->setCurrentIndex(at);
    }
    const Qt::Alignment a = block.blockFormat().alignment();
    // Left is ticked whenever none of right, center or justify is set, so a justified paragraph
    // shows no alignment button ticked.
    LeftAlign->setChecked(!(a & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)));
    RightAlign->setChecked(bool(a & Qt::AlignRight));
    CenterAlign->setChecked(bool(a & Qt::AlignHCenter));
}

void TLetterWiz::BoldButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat f;
    // Only the weight is set in the format merged, so the other character properties are left as
    // they are.
    f.setFontWeight(BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    RichEdit1->mergeCurrentCharFormat(f);
}

void TLetterWiz::ItalicButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat f;
    f.setFontItalic(ItalicButton->isChecked());
    RichEdit1->mergeCurrentCharFormat(f);
}

void TLetterWiz::UnderlineButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat f;
    f.setFontUnderline(UnderlineButton->isChecked());
    RichEdit1->mergeCurrentCharFormat(f);
}

void TLetterWiz::AlignButtonClick(int tag)
{
    if (m_updating)
        return;
    static const Qt::Alignment byTag[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // qBound keeps the tag within 0 to 2, e.g. a tag of 5 gives center; SelectionChange then ticks
    // the button that matches the new alignment.
    RichEdit1->setAlignment(byTag[qBound(0, tag, 2)]);
    SelectionChange();
}

void TLetterWiz::BulletsButtonClick()
{
    if (m_updating)
        return;
    QTextCursor cursor = RichEdit1->textCursor();
    // The list changes are grouped into one edit block, so a single undo reverses them.
    cursor.beginEditBlock();
    if (BulletsButton->isChecked()) {
        // A paragraph already in a list is left alone, so a second click does not start another
        // list.
        if (!cursor.currentList())
            cursor.createList(qvn::BulletListFormat());
    } else if (QTextList *list = cursor.currentList()) {
        // Every paragraph of the selection leaves the list, as the selection's numbering is switched off.
        const int end = cursor.selectionEnd();
        // Walks from the block holding the selection start through every block starting at or
        // before the selection end; with no selection both ends are the cursor, so only its block
        // leaves the list.
        for (QTextBlock b = RichEdit1->document()->findBlock(cursor.selectionStart());
             b.isValid() && b.position() <= end; b = b.next())
            if (b.textList())
                b.textList()->remove(b);
        Q_UNUSED(list);
    }
    cursor.endEditBlock();
    SelectionChange();
}

void TLetterWiz::FontSizeChange()
{
    if (m_updating)
        return;
    // A size of zero or less is not applied.
    const int size = FontSizeFromText(FontSize->cleanText());
    if (size <= 0)
        return;
    // When the box's text is blank but a size was still obtained, that size is written back with
    // signals blocked, so the box shows what is applied without running this handler again.
    if (FontSize->cleanText().trimmed().isEmpty()) {
        const QSignalBlocker block(FontSize);
        FontSize->setValue(size);
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    RichEdit1->mergeCurrentCharFormat(f);
}

void TLetterWiz::FontNameChange()
{
    if (m_updating)
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{FontName->currentText()});
    RichEdit1->mergeCurrentCharFormat(f);
}

// --- ruler ---

void TLetterWiz::RulerItemMouseDown(TRulerMark *mark, int x)
{
    // The mark is held by its middle: a 10-px mark pressed at x = 100 moves its left edge to 95,
    // and later moves use the same offset.
    m_dragOffset = mark->width() / 2;
    mark->move(x - m_dragOffset, mark->y());
    m_dragging = true;
}

void TLetterWiz::RulerItemMouseMove(TRulerMark *mark, int x)
{
    // Moves only between a press and its release.
    if (m_dragging)
        mark->move(x - m_dragOffset, mark->y());
}

void TLetterWiz::currentParagraphIndents(const ParagraphIndents &indents)
{
    QTextCursor cursor = RichEdit1->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    SetBlockIndents(f, indents);
    // mergeBlockFormat applies the indents to the current block, or to every block the selection
    // covers; the cursor is then handed back to the editor.
    cursor.mergeBlockFormat(f);
    RichEdit1->setTextCursor(cursor);
}

void TLetterWiz::RulerItemMouseUp(TRulerMark *mark)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Starts from the current paragraph's indents, so only the dragged mark's values change; the
    // first-line indent is set before the left one because the left indent is computed from
    // indents.first.
    ParagraphIndents indents = IndentsOfBlock(RichEdit1->textCursor().blockFormat());
    if (mark == FirstInd)
        indents.first = FirstIndentForMark(FirstInd->x(), m_dragOffset);
    if (mark == FirstInd || mark == LeftInd)
        indents.left = LeftIndentForMark(LeftInd->x(), m_dragOffset, indents.first);
    if (mark == RightInd)
        indents.right = RightIndentForMark(RightInd->x(), m_dragOffset, Ruler->width());
    currentParagraphIndents(indents);
    // Puts the marks where the stored indents place them.
    SelectionChange();
}

// --- showing and resizing ---

void TLetterWiz::FormShow()
{
    LtrShape1->applyHeaderColors();
    StatusBar1->clearMessage();
    // The freshly shown letter counts as unmodified.
    RichEdit1->document()->setModified(false);
    ComboBox1->setCurrentIndex(0);
    OpenDialog->setDirectory(StartFolder);
    SaveDialog->setDirectory(StartFolder);
    SetFileName(QStringLiteral("Untitled"));
    {
        // Signals are blocked while the list is cleared and refilled, so FontNameChange does not
        // run on the changes.
        const QSignalBlocker block(FontName);
        QStringList families = QFontDatabase::families();
        families.sort(Qt::CaseInsensitive);
        FontName->clear();
        FontName->addItems(families);
    }
    Ruler->setCaption(RulerTicks());
    // Runs after the font list is filled, so the current family can be found and selected in it.
    SelectionChange();
}

void TLetterWiz::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // FormShow runs after the base class's show handling, on every show.
    FormShow();
}

void TLetterWiz::FormResize()
{
    SelectionChange();
    // Centers the panel across the speed bar's width and down the window's height; qMax keeps it
    // at 0 when it is larger, e.g. a 400-px panel on a 300-px bar gives x 0 rather than -50.
    if (Panel1->isVisible())
        Panel1->move(qMax(0, (SpeedBar->width() - Panel1->width()) / 2), qMax(0, (height() - Panel1->height()) / 2));
}

void TLetterWiz::resizeEvent(QResizeEvent *event)
{
    qvn::ui::Form::resizeEvent(event);
    FormResize();
}

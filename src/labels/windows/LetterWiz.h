#pragma once
// The form letter wizard "Form Letter Wizard": a small word processor for letters with merge keywords, kept as
// rich text files, and the merge run that prints the letter for every customer of the label queue. The handlers
// gather the editor's state and call the rules of letters (LetterMerge, LetterRuler); the file format is the
// platform's rich text reader and writer.
//
// What must not be missed: the run merges the letter the editor shows (held in memory, saved or not), and the
// editor shows it unchanged afterwards.

#include "labels/LetterMerge.h"
#include "labels/LetterRuler.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class FrameShape;
class QAction;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QSpinBox;
class QStatusBar;
class QTextEdit;
class QToolButton;
class TLetterRuler;
class TRulerMark;

class TLetterWiz : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TLetterWiz(QWidget *parent = nullptr);

    // The document's file name ("Untitled" for a new letter); setting it sets the caption.
    QString fileName() const { return m_fileName; }
    void SetFileName(const QString &name);

    // Commands.
    void FileNew();
    void FileOpen();
    bool FileSave(); // false when nothing was written (cancelled, failed)
    bool FileSaveAs();
    void FilePrint();
    void PrintQueue1Click();
    void PrinterSetup1Click();
    void FileExit();
    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void SelectFont();
    void HelpContents();

    // Asks to save changes when the letter is modified: false when the user cancelled (or the save failed).
    bool CheckFileSave();

    // Tool bar.
    void SelectionChange();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignButtonClick(int tag);
    void BulletsButtonClick();
    void FontSizeChange();
    void FontNameChange();

    // Ruler marks: pressed at x (ruler pixels), moved, released.
    void RulerItemMouseDown(TRulerMark *mark, int x);
    void RulerItemMouseMove(TRulerMark *mark, int x);
    void RulerItemMouseUp(TRulerMark *mark);

    void FormShow();
    void reject() override; // closing: asks to save changes first

    // The print job of the merge run; the program's prints on the shared printer, tests record.
    LetterPrintJob printJob;

    QMenuBar *MainMenu = nullptr;
    QMenu *File1 = nullptr;
    QMenu *Edit1 = nullptr;
    QMenu *Help1 = nullptr;
    QWidget *SpeedBar = nullptr;
    FrameShape *LtrShape1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QToolButton *OpenButton = nullptr;
    QToolButton *SaveButton = nullptr;
    QToolButton *PrintButton = nullptr;
    QToolButton *UndoButton = nullptr;
    QToolButton *CutButton = nullptr;
    QToolButton *CopyButton = nullptr;
    QToolButton *PasteButton = nullptr;
    QToolButton *SpeedButton3 = nullptr; // "Close"
    QToolButton *SpeedButton4 = nullptr; // "Help"
    QToolButton *BoldButton = nullptr;
    QToolButton *ItalicButton = nullptr;
    QToolButton *UnderlineButton = nullptr;
    QToolButton *LeftAlign = nullptr;   // tag 0
    QToolButton *CenterAlign = nullptr; // tag 2
    QToolButton *RightAlign = nullptr;  // tag 1
    QToolButton *BulletsButton = nullptr;
    QToolButton *MainFont = nullptr;
    QComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QComboBox *ComboBox1 = nullptr; // the keywords, for reference
    QToolButton *BitBtn3 = nullptr; // "Queue"
    TLetterRuler *Ruler = nullptr;
    TRulerMark *FirstInd = nullptr;
    TRulerMark *LeftInd = nullptr;
    TRulerMark *RightInd = nullptr;
    QFrame *RulerLine = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QLabel *Panel1 = nullptr;
    QStatusBar *StatusBar1 = nullptr; // where the last run's letters were printed to, empty again at each showing
    QFileDialog *OpenDialog = nullptr;
    QFileDialog *SaveDialog = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenu();
    void buildSpeedBar();
    bool writeLetter(const QString &path);
    void currentParagraphIndents(const ParagraphIndents &indents);
    void showEditor(bool on);
    void FormResize();

    QString m_fileName;
    bool m_updating = false;
    int m_dragOffset = 0;
    bool m_dragging = false;
};

// The program's letter wizard (nullptr before it is made).
extern qvn::ui::FormInstance<TLetterWiz> LetterWiz;

// Texts of the merge run.
inline constexpr char kLetterCaption[] = "Letter Wizard";
inline constexpr char kEmptyQueueText[] = "You do not have any customer records listed in the Label print queue Click "
                                          "on the Queue button to add customers to the Queue list.";
inline constexpr char kNoLetterText[] =
    "You do not have any text to print. You need to create or open an existing form letter.";
inline constexpr char kBalancesRefusalText[] = "You are not authorized to access the Customer Statements.";

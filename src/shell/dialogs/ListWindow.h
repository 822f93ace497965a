#pragma once
// The text viewer of the list reports: a rich edit LView with a toolbar to print it (on the shared printer, as every
// print: to a file where there is no printer, which its status bar then names), save it as a rich text file, change
// its font and colour, and close it. The caller sets the caption, loads the report text into LView and shows the window
// modally; ListFileName proposes the name under which it is saved.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QColor>
#include <QString>

class QFileDialog;
class QPrinter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class TFontDialog;

// "Customer", "Vendor" or "Product" (at most 8 characters), set by the list report commands.
extern QString ListFileName;

// The path the save dialog gave, with ".RTF" added when the file name has no extension.
QString WithDefaultExtension(const QString &path, const QString &extension);

// Writes the viewer's text as a rich text file (replacing an existing file without asking); false and
// *error when it could not be written.
bool SaveRichText(const QTextEdit *view, const QString &path, QString *error = nullptr);

// Prints the viewer's text with title as the print job's name.
void PrintRichText(QTextEdit *view, const QString &title, QPrinter *printer);

class TListWindow : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TListWindow(QWidget *parent = nullptr);

    // The viewer's text colour.
    QColor textColor() const;

    // Handlers.
    void PrintBtnClick();
    void SaveBtnClick();
    void FontBtnClick();
    void CloseBtnClick();

    QTextEdit *LView = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *PrintBtn = nullptr; // hint "Print"
    QToolButton *SaveBtn = nullptr;  // hint "Save to File"
    QToolButton *FontBtn = nullptr;  // hint "Font/Color"
    QToolButton *CloseBtn = nullptr; // hint "Close"
    TFontDialog *FontDialog1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QStatusBar *StatusBar1 = nullptr; // where the list was printed to, empty again at each showing

protected:
    void showEvent(QShowEvent *event) override;
};

extern qvn::ui::FormInstance<TListWindow> ListWindow;

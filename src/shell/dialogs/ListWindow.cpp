/*
 * A resizable window that shows a list in a non-wrapping text view, with tool buttons to print it,
 * save it as an RTF file named after ListFileName, change its font and text colour, and close it.
 * The file-level helpers do the work: WithDefaultExtension adds a missing extension, SaveRichText
 * writes the view's document as RTF together with its text colour, and PrintRichText prints the
 * document under a title. Each time it is shown the window is centred, the view is scrolled to the
 * top and the status bar is cleared.
 */
#include "shell/dialogs/ListWindow.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Rtf.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FontDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QString ListFileName;
qvn::ui::FormInstance<TListWindow> ListWindow;

// Example: "lists/April" becomes "lists/April.RTF", while "April.txt" and an empty path come back
// unchanged.
QString WithDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

// A null view gives false without filling error; otherwise the result and error text come from
// writeFileAtomically.
bool SaveRichText(const QTextEdit *view, const QString &path, QString *error)
{
    if (!view)
        return false;
    const QColor color = view->palette().color(QPalette::Text);
    return qvn::writeFileAtomically(path, qvn::RtfFromDocument(*view->document(), color), qvn::FileAccess::Default,
                                    error);
}

// Does nothing when either pointer is null; the title becomes the printer's document name.
void PrintRichText(QTextEdit *view, const QString &title, QPrinter *printer)
{
    if (!view || !printer)
        return;
    printer->setDocName(title);
    view->print(printer);
}

// ---------------------------------------------------------------------------------------------------------------

TListWindow::TListWindow(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("ListWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(700, 500);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Each button takes its object name and tooltip from the arguments and a standard icon from
    // the current style.
    auto addButton = [this](const char *name, const char *hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(hint));
        b->setIcon(style()->standardIcon(icon));
        ToolBar1->addWidget(b);
        return b;
    };
    PrintBtn = addButton("PrintBtn", "Print", QStyle::SP_FileIcon);
    SaveBtn = addButton("SaveBtn", "Save to File", QStyle::SP_DialogSaveButton);
    FontBtn = addButton("FontBtn", "Font/Color", QStyle::SP_FileDialogDetailedView);
    CloseBtn = addButton("CloseBtn", "Close", QStyle::SP_DialogCloseButton);

    LView = new QTextEdit(this);
    LView->setObjectName(QStringLiteral("LView"));
    // A monospaced font, no wrapping and permanent scroll bars keep each line's characters in
    // fixed columns; the text starts out black.
    LView->setFont(QFont(QStringLiteral("Courier New"), 10));
    QPalette pal = LView->palette();
    pal.setColor(QPalette::Text, Qt::black);
    LView->setPalette(pal);
    LView->setLineWrapMode(QTextEdit::NoWrap);
    LView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    FontDialog1 = new TFontDialog(this);
    SaveDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("SaveDialog1"), QStringLiteral("Save As"),
                                          qvn::ui::FileDialogKind::Save);
    // A list saved again under the same name simply replaces the earlier one.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    // The suggested name and the filter both use the upper-case RTF extension.
    SaveDialog1->setDefaultSuffix(QStringLiteral("RTF"));
    SaveDialog1->setNameFilter(QStringLiteral("Rich Text File (*.RTF)"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(LView, 1);
    layout->addWidget(StatusBar1);

    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(SaveBtn, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    connect(FontBtn, &QToolButton::clicked, this, [this] { FontBtnClick(); });
    connect(CloseBtn, &QToolButton::clicked, this, [this] { CloseBtnClick(); });
}

QColor TListWindow::textColor() const
{
    return LView->palette().color(QPalette::Text);
}

void TListWindow::showEvent(QShowEvent *event)
{
    qvn::ui::centerOnScreen(this);
    LView->moveCursor(QTextCursor::Start);
    LView->ensureCursorVisible();
    StatusBar1->clearMessage();
    qvn::ui::Form::showEvent(event);
}

void TListWindow::PrintBtnClick()
{
    // The status is cleared before printing and set only after PrintOnSharedPrinter has returned.
    RunGuarded([this] {
        StatusBar1->clearMessage();
        PrintOnSharedPrinter([this](QPrinter &printer) { PrintRichText(LView, windowTitle(), &printer); });
        StatusBar1->showMessage(windowTitle() + QStringLiteral(" sent to ") + PrintDestination() + QLatin1Char('.'));
    });
}

void TListWindow::SaveBtnClick()
{
    // Offers ListFileName plus ".RTF" as the starting name.
    SaveDialog1->selectFile(ListFileName + QStringLiteral(".RTF"));
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    // Takes the first selected file and adds RTF when it has no extension; an empty path returns
    // silently.
    const QString path = WithDefaultExtension(SaveDialog1->selectedFiles().value(0), QStringLiteral("RTF"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveRichText(LView, path, &error))
        qvn::ui::MessageDlg(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error),
                            qvn::ui::applicationTitle(), qvn::ui::MsgType::Error);
}

void TListWindow::FontBtnClick()
{
    QFont font = LView->font();
    // The colour goes to ChooseFontAndColor as a 32-bit RGB value and comes back the same way; a
    // false result means nothing changes.
    std::uint32_t color = RGBFromQColor(textColor());
    if (!ChooseFontAndColor(FontDialog1, &font, &color))
        return;
    LView->setFont(font);
    QPalette pal = LView->palette();
    pal.setColor(QPalette::Text, ColorToQColor(color));
    LView->setPalette(pal);
}

void TListWindow::CloseBtnClick()
{
    reject();
}

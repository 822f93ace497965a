#include "shell/common/SharedPrinter.h"

#include "platform/files/StagedFile.h"
#include "platform/print/JoinedCanvas.h"
#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/settings/FormsOptions.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<QPrinter> &printer()
{
    static std::unique_ptr<QPrinter> p;
    return p;
}

QPointer<QPrintDialog> &dialog()
{
    static QPointer<QPrintDialog> d;
    return d;
}

// The owner of a printer arranged to be made when first asked for.
struct Arranged {
    bool pending = false;
    QPointer<QWidget> owner;
};

Arranged &arranged()
{
    static Arranged a;
    return a;
}

// The file the set-up dialog was last accepted with: its own question about replacing it was answered then, so the
// next print to it asks no second time.
QString &confirmedFile()
{
    static QString f;
    return f;
}

// The margins of the printer as its set-up left them, in their own units, to be put back after a job that keeps the
// quarter inch: the set-up's margins stay what they are for the next job that places by them (a label sheet).
struct OwnMargins {
    QMarginsF margins;
    QPageLayout::Unit units;
    explicit OwnMargins(const QPrinter *p) : margins(p->pageLayout().margins()), units(p->pageLayout().units()) {}
    void putBack(QPrinter *p) const { p->setPageMargins(margins, units); }
};

// The open runs, and the one document their jobs go into while the output is a file.
struct Run {
    int depth = 0;
    bool held = false; // the outermost run holds its file until kept
    std::unique_ptr<qvn::print::PainterCanvas> target;
    std::unique_ptr<qvn::print::JoinedCanvas> joined;
    std::optional<OwnMargins> own; // put back on the printer when the document is done
    // A held run's document, written under a name of its own beside its file until it is kept.
    std::unique_ptr<qvn::StagedFile> staged;
    QString file;
};

Run &run()
{
    static Run r;
    return r;
}

// Why a held document did not reach its file, as whole sentences: a text may follow it.
QString heldFileError(const QString &file, const QString &why)
{
    return QStringLiteral("The document could not be written to the file \"%1\". %2.").arg(file, why);
}

// Ends the runs' document: finished into its file, or dropped. Returns why a held file could not be put in its place
// (empty when it was, or when there was none).
QString endRunDocument(bool finish)
{
    Run &r = run();
    if (r.joined && finish)
        r.joined->finish();
    else if (r.joined && r.joined->started())
        r.joined->abortDoc();
    r.joined.reset();
    r.target.reset();
    if (r.own && printer())
        r.own->putBack(printer().get());
    r.own.reset();
    QString error;
    if (r.staged) {
        if (printer())
            printer()->setOutputFileName(r.file);
        if (finish && !r.staged->commit())
            error = heldFileError(r.file, r.staged->error());
        r.staged.reset(); // what was not put in place goes
        r.file.clear();
    }
    return error;
}

// The held run's document goes to a file of its own beside the printer's until it is kept.
void stageHeldDocument(QPrinter *p)
{
    Run &r = run();
    auto staged = std::make_unique<qvn::StagedFile>(p->outputFileName(), qvn::FileAccess::Default,
                                                    qvn::Durability::Regenerable);
    if (!staged->open())
        throw qvn::print::CanvasError(heldFileError(p->outputFileName(), staged->error()));
    r.file = p->outputFileName();
    p->setOutputFileName(staged->tempPath());
    r.staged = std::move(staged);
}

bool toFile(const QPrinter *p)
{
    return p->outputFormat() == QPrinter::PdfFormat;
}

bool hasNowhereToPrint(const QPrinter *p)
{
    return toFile(p) && p->outputFileName().trimmed().isEmpty();
}

// Before a document is begun in the printer's file: a file that is there already is replaced only with the user's
// word, or the document goes to a free name beside it. Returns whether the user said to replace it.
bool settleOutputFile(QPrinter *p)
{
    const QString file = p->outputFileName();
    const bool confirmed = confirmedFile() == file;
    confirmedFile().clear();
    if (confirmed || !QFileInfo::exists(file))
        return false;
    const QString instead = FreePrintFileName(file);
    const int answer = qvn::ui::MessageDlg(
        QStringLiteral("The file \"%1\" exists already. Replace it?\n\nNo prints to \"%2\" instead.")
            .arg(file, instead),
        QStringLiteral("Print to File"), qvn::ui::MsgType::Confirmation, qvn::ui::MsgButtons::YesNo);
    if (answer == qvn::ui::mrYes)
        return true;
    p->setOutputFileName(instead);
    return false;
}

// The printer a job prints on, once nothing keeps it from printing: no printer, no file chosen (asked for first),
// each ends the job before anything is drawn.
QPrinter *printerForJob()
{
    QPrinter *p = SharedPrinter();
    if (!p)
        throw qvn::print::CanvasError(QStringLiteral("No printer is set up."));
    if (!AskForPrintFileIfNone())
        throw qvn::ui::Cancelled();
    if (hasNowhereToPrint(p))
        throw qvn::print::CanvasError(
            QStringLiteral("The document was not printed: no printer or file to print to was chosen."));
    return p;
}

// The set-up dialog keeps the file name it was last shown with, and would put it back on the printer when accepted:
// each showing starts from the printer's own file, which prints kept beside an existing file have moved on.
class ShowsPrinterFile : public QObject {
public:
    explicit ShowsPrinterFile(QPrintDialog *dialog) : QObject(dialog) { dialog->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && printer() && toFile(printer().get()))
            if (auto *name = watched->findChild<QLineEdit *>(QStringLiteral("filename")))
                name->setText(QDir::toNativeSeparators(printer()->outputFileName()));
        return QObject::eventFilter(watched, event);
    }
};

void makeArranged()
{
    Arranged &a = arranged();
    if (!a.pending)
        return;
    a.pending = false;
    if (a.owner)
        CreateSharedPrinter(a.owner);
}

} // namespace

void KeepQuarterInchMargins(QPrinter *printer)
{
    if (printer->fullPage())
        return;
    // A quarter inch and a point more: Qt lays a file's page out in whole points, and a glyph's box may reach a
    // little above its line.
    constexpr double margin = 19.0; // points
    const QMarginsF m = printer->pageLayout().margins(QPageLayout::Point);
    const QMarginsF kept(std::max(m.left(), margin), std::max(m.top(), margin), std::max(m.right(), margin),
                         std::max(m.bottom(), margin));
    if (kept != m)
        printer->setPageMargins(kept, QPageLayout::Point);
}

QPrintDialog *CreateSharedPrinter(QWidget *owner)
{
    DestroySharedPrinter();
    printer() = std::make_unique<QPrinter>(QPrinter::HighResolution);
    dialog() = new QPrintDialog(printer().get(), owner);
    dialog()->setObjectName(QStringLiteral("PrinSet1"));
    // Kept for the whole run, it would go on watching the folder of the file it offers to print to.
    qvn::ui::WatchFoldersOnlyWhileShown(dialog());
    new ShowsPrinterFile(dialog());
    QObject::connect(dialog(), &QDialog::accepted, [] {
        if (!printer())
            return;
        confirmedFile() = printer()->outputFileName();
    });
    return dialog();
}

void ArrangeSharedPrinter(QWidget *owner)
{
    DestroySharedPrinter();
    arranged().pending = true;
    arranged().owner = owner;
}

void DestroySharedPrinter()
{
    arranged() = Arranged{};
    endRunDocument(false);
    confirmedFile().clear();
    // The dialog refers to the printer, so it goes first; its owner may have freed it already.
    delete dialog().data();
    dialog() = nullptr;
    printer().reset();
}

QPrinter *SharedPrinter()
{
    makeArranged();
    return printer().get();
}

QPrintDialog *PrinterSetupDialog()
{
    makeArranged();
    return dialog();
}

bool AskForPrintFileIfNone()
{
    const QPrinter *p = SharedPrinter();
    if (!p || !hasNowhereToPrint(p) || !dialog())
        return true;
    return qvn::ui::ShowModal(dialog()) == qvn::ui::mrOk;
}

bool SettlePrintQuestions()
{
    if (!AskForPrintFileIfNone())
        return false;
    QPrinter *p = SharedPrinter();
    // A run's document that is open already had its file settled.
    if (p && toFile(p) && !hasNowhereToPrint(p) && !run().joined && settleOutputFile(p))
        confirmedFile() = p->outputFileName();
    return true;
}

void PrintOnSharedPrinter(bool landscape, const std::function<void(qvn::print::Canvas &canvas)> &draw,
                          PrinterMargins margins)
{
    QPrinter *p = printerForJob();
    Run &r = run();
    const bool joining = r.depth > 0 && toFile(p);
    if (toFile(p) && !(joining && r.joined))
        settleOutputFile(p);
    // The margins are settled once for a document: a run's later jobs go on in the pages its first job laid out.
    std::optional<OwnMargins> own;
    if (!(joining && r.joined)) {
        own.emplace(p);
        if (margins == PrinterMargins::QuarterInch)
            KeepQuarterInchMargins(p);
    }
    if (landscape)
        p->setPageOrientation(QPageLayout::Landscape);
    struct LayoutAfter {
        QPrinter *p;
        bool landscape;
        std::optional<OwnMargins> *own; // put back here unless a run's document took them over
        ~LayoutAfter()
        {
            if (landscape)
                p->setPageOrientation(QPageLayout::Portrait);
            if (*own)
                (*own)->putBack(p);
        }
    } layoutAfter{p, landscape, &own};
    if (joining) {
        if (!r.joined) {
            if (r.held)
                stageHeldDocument(p);
            r.target = std::make_unique<qvn::print::PainterCanvas>(p);
            r.joined = std::make_unique<qvn::print::JoinedCanvas>(*r.target);
            r.own = std::move(own);
            own.reset();
        }
        try {
            draw(*r.joined);
        } catch (...) {
            endRunDocument(false);
            throw;
        }
        return;
    }
    qvn::print::PainterCanvas canvas(p);
    try {
        draw(canvas);
    } catch (...) {
        if (canvas.pageNumber() > 0)
            canvas.abortDoc();
        throw;
    }
}

void PrintOnSharedPrinter(const std::function<void(QPrinter &printer)> &print)
{
    QPrinter *p = printerForJob();
    if (toFile(p))
        settleOutputFile(p);
    const OwnMargins own(p);
    const auto putBack = qScopeGuard([&] { own.putBack(p); });
    KeepQuarterInchMargins(p);
    print(*p);
    // Qt's own layout says nothing when its document could not be begun.
    if (p->printerState() == QPrinter::Error)
        throw qvn::print::CanvasError(
            toFile(p) ? QStringLiteral("The document could not be written to the file \"%1\".").arg(p->outputFileName())
                      : QStringLiteral("The document could not be started on this printer or file."));
}

QString PrintDestination(const QString &printerWords)
{
    const QPrinter *p = printer().get();
    if (!p || !toFile(p))
        return printerWords;
    const QString file = run().staged ? run().file : p->outputFileName();
    return QStringLiteral("the file \"%1\"").arg(QDir::toNativeSeparators(file));
}

SharedPrintRun::SharedPrintRun()
{
    ++run().depth;
}

SharedPrintRun::SharedPrintRun(HeldUntilKept) : m_held(run().depth == 0)
{
    ++run().depth;
    if (m_held)
        run().held = true;
}

SharedPrintRun::~SharedPrintRun()
{
    if (--run().depth > 0)
        return;
    run().held = false;
    // The file holds what was printed before the run ended, as a printer would have; a held run's file only what it
    // was told to keep.
    endRunDocument(!m_held);
}

void SharedPrintRun::keep()
{
    if (!m_held)
        return;
    const QString error = endRunDocument(true);
    if (!error.isEmpty())
        throw qvn::print::CanvasError(error);
}

QString FreePrintFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString name = info.completeBaseName();
    int first = 2;
    // A name counted already (the printer keeps the last file name it printed to) counts on from its count.
    static const QRegularExpression counted(QStringLiteral("^(.*) \\((\\d{1,9})\\)$"));
    if (const QRegularExpressionMatch m = counted.match(name); m.hasMatch()) {
        name = m.captured(1);
        first = std::max(2, m.captured(2).toInt() + 1);
    }
    const QString stem = info.path() + QLatin1Char('/') + name;
    for (int n = first;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void ShowPrinterSetup()
{
    if (FormSettings.receiptPrinterMode == QLatin1String("Y"))
        qvn::ui::ShowMessage(QStringLiteral("WARNING: You are in receipt printer mode (forms settings). Changing your "
                                            "printer now to a receipt printer will not work and the output will not "
                                            "be correct. To use a receipt printer, it MUST be the default printer "
                                            "defined in Windows Control Panel."));
    if (QPrintDialog *d = PrinterSetupDialog())
        qvn::ui::ShowModal(d);
}

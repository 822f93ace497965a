#include "shell/common/SharedPrinter.h"

#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/settings/FormsOptions.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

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

QPrintDialog *CreateSharedPrinter(QWidget *owner)
{
    DestroySharedPrinter();
    printer() = std::make_unique<QPrinter>(QPrinter::HighResolution);
    dialog() = new QPrintDialog(printer().get(), owner);
    dialog()->setObjectName(QStringLiteral("PrinSet1"));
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

void PrintOnSharedPrinter(bool landscape, const std::function<void(qvn::print::Canvas &canvas)> &draw)
{
    QPrinter *p = SharedPrinter();
    if (!p)
        throw qvn::print::CanvasError(QStringLiteral("No printer is set up."));
    // A machine without a printer prints to a file, and until one is chosen the pages have nowhere to go: the
    // set-up dialog asks for it first.
    if (p->outputFormat() == QPrinter::PdfFormat && p->outputFileName().trimmed().isEmpty()) {
        if (dialog())
            qvn::ui::ShowModal(dialog());
        if (p->outputFileName().trimmed().isEmpty())
            throw qvn::print::CanvasError(
                QStringLiteral("The document was not printed: no printer or file to print to was chosen."));
    }
    if (landscape)
        p->setPageOrientation(QPageLayout::Landscape);
    qvn::print::PainterCanvas canvas(p);
    try {
        draw(canvas);
    } catch (...) {
        if (canvas.pageNumber() > 0)
            canvas.abortDoc();
        if (landscape)
            p->setPageOrientation(QPageLayout::Portrait);
        throw;
    }
    if (landscape)
        p->setPageOrientation(QPageLayout::Portrait);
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

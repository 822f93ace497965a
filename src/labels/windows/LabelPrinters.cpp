/*
 * Gives the label wizard a replaceable printer backend: a list of printer names, a check for a
 * named input tray, and a print call that shows the print dialog and hands a canvas to a drawing
 * function. SystemPrinters is the default, built on Qt's printer list and the CUPS lpoptions tool
 * for trays. LabelPrinters creates it on first use unless SetLabelPrinters has installed another.
 */
#include "labels/windows/LabelPrinters.h"

#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"

#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace {

// The driver's input slots as CUPS lists them ("InputSlot/Media Source: Auto *Left Right").
QStringList inputSlots(const QString &printer)
{
    QProcess p;
    p.start(QStringLiteral("lpoptions"), {QStringLiteral("-p"), printer, QStringLiteral("-l")});
    // When lpoptions takes more than five seconds or prints no InputSlot line, the list is empty
    // and hasTray answers false.
    if (!p.waitForFinished(5000))
        return {};
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("InputSlot"))) {
            // From the example line this gives Auto, *Left and Right; the leading asterisk, which
            // marks the current choice, is then stripped.
            QStringList found = line.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (QString &s : found)
                if (s.startsWith(QLatin1Char('*')))
                    s.remove(0, 1);
            return found;
        }
    return {};
}

// The CUPS print engine's key for job options; Qt keeps it out of its public header but reads it from any caller.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString slotName(LabelTray tray)
{
    return tray == LabelTray::Left ? QStringLiteral("Left") : QStringLiteral("Right");
}

class SystemPrinters : public LabelPrinterBackend {
public:
    QStringList printers() override
    {
        QStringList names = QPrinterInfo::availablePrinterNames();
        const QString def = QPrinterInfo::defaultPrinterName();
        // The default printer is moved to the front only when it is among the available names.
        if (names.removeAll(def) > 0)
            names.prepend(def);
        return names;
    }

    bool hasTray(const QString &printer, LabelTray tray) override
    {
        return tray != LabelTray::Any && inputSlots(printer).contains(slotName(tray), Qt::CaseInsensitive);
    }

    bool print(const QString &printer, LabelTray tray,
               const std::function<void(qvn::print::Canvas &canvas)> &draw) override
    {
        QPrinter job(QPrinter::HighResolution);
        job.setPrinterName(printer);
        job.setCopyCount(1);
        job.setDocName(QStringLiteral("Address Label"));
        // The tray option is set before the dialog is shown, so the job the dialog returns already
        // carries it.
        if (tray != LabelTray::Any)
            job.printEngine()->setProperty(kCupsOptions, QStringList{QStringLiteral("InputSlot"), slotName(tray)});
        QPrintDialog dialog(&job);
        dialog.setObjectName(QStringLiteral("DymoPrintDialog"));
        // A cancelled dialog returns false without calling draw.
        if (qvn::ui::ShowModal(&dialog) != qvn::ui::mrOk)
            return false;
        qvn::print::PainterCanvas canvas(&job);
        draw(canvas);
        return true;
    }
};

std::unique_ptr<LabelPrinterBackend> &backend()
{
    static std::unique_ptr<LabelPrinterBackend> b;
    return b;
}

} // namespace

LabelPrinterBackend &LabelPrinters()
{
    // Created on first use; after SetLabelPrinters(nullptr), the next call creates a
    // SystemPrinters again.
    if (!backend())
        backend() = std::make_unique<SystemPrinters>();
    return *backend();
}

void SetLabelPrinters(std::unique_ptr<LabelPrinterBackend> b)
{
    backend() = std::move(b);
}

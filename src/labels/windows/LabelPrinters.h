#pragma once
// The system's printers as the label-printer utility uses them, behind one seam so tests put a fake in their
// place: the printer list (default first), whether a printer's driver has a left or right input slot, and one
// job drawn on a chosen printer after Qt's print dialog (one copy).

#include "platform/print/Canvas.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum class LabelTray { Any = -1, Left = 0, Right = 1 };

class LabelPrinterBackend {
public:
    virtual ~LabelPrinterBackend() = default;
    virtual QStringList printers() = 0;
    virtual bool hasTray(const QString &printer, LabelTray tray) = 0;
    // Shows the print dialog for the printer and, unless it is cancelled, draws the job; whether it printed.
    virtual bool print(const QString &printer, LabelTray tray,
                       const std::function<void(qvn::print::Canvas &canvas)> &draw) = 0;
};

// The back-end in use: the system's printers (CUPS, through Qt) unless a test set another.
LabelPrinterBackend &LabelPrinters();
void SetLabelPrinters(std::unique_ptr<LabelPrinterBackend> backend);

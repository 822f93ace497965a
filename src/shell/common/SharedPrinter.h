#pragma once
// The printer every printing command of the program prints on, and the printer set-up dialog that chooses
// it. Made with the main window and freed with it; a window that prints asks for it here and never needs the
// main window.

#include <functional>

namespace qvn::print {
class Canvas;
}

class QPrintDialog;
class QPrinter;
class QWidget;

// Makes the printer and its set-up dialog ("PrinSet1", a child of owner); returns the dialog.
QPrintDialog *CreateSharedPrinter(QWidget *owner);
// The same, made when first asked for (SharedPrinter, PrinterSetupDialog): the main window arranges it so, since
// asking the system for its printers costs the start more than the main window itself. Nothing is made once
// owner is gone.
void ArrangeSharedPrinter(QWidget *owner);
// Frees the dialog before the printer it refers to.
void DestroySharedPrinter();

// nullptr before CreateSharedPrinter (or ArrangeSharedPrinter) and after DestroySharedPrinter.
QPrinter *SharedPrinter();
QPrintDialog *PrinterSetupDialog();

// The Printer Setup command of the main window and the invoice manager: in receipt printer mode (forms settings) a
// warning first, then the set-up dialog.
void ShowPrinterSetup();

// Draws one print job on the shared printer through a canvas in printer pixels (draw begins and ends the
// document). With landscape the printer is turned for this job only and back to portrait afterwards, also when
// drawing fails; a failed job is dropped and the error passed on. Without a printer it fails with CanvasError.
void PrintOnSharedPrinter(bool landscape, const std::function<void(qvn::print::Canvas &canvas)> &draw);

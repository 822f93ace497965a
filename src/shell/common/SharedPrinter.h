#pragma once
// The printer every printing command of the program prints on, and the printer set-up dialog that chooses
// it. Made with the main window and freed with it; a window that prints asks for it here and never needs the
// main window.

class QPrintDialog;
class QPrinter;
class QWidget;

// Makes the printer and its set-up dialog ("PrinSet1", a child of owner); returns the dialog.
QPrintDialog *CreateSharedPrinter(QWidget *owner);
// Frees the dialog before the printer it refers to.
void DestroySharedPrinter();

// nullptr before CreateSharedPrinter and after DestroySharedPrinter.
QPrinter *SharedPrinter();
QPrintDialog *PrinterSetupDialog();

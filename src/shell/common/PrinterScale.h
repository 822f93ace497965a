#pragma once
// Printer pixels per screen pixel, horizontally and vertically (the printer's dots per inch divided, as whole
// numbers, by the screen's). Each printing routine sets its pair before it prints a picture: the invoice,
// statement and label printing use PrinterScaleX/Y, the purchase order printing its own pair.

extern int PrinterScaleX;
extern int PrinterScaleY;
extern int POPrinterScaleX;
extern int POPrinterScaleY;

/*
 * All four scales start at 0 until a printing routine sets its pair.
 */
#include "shell/common/PrinterScale.h"

int PrinterScaleX = 0;
int PrinterScaleY = 0;
int POPrinterScaleX = 0;
int POPrinterScaleY = 0;

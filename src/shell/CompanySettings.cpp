/*
 * Defines the date order, which is month first until the company record is loaded.
 */
#include "shell/CompanySettings.h"

QString DateOrder = QStringLiteral("M");

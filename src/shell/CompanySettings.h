#pragma once
// Company settings read everywhere, loaded from the company record at login.

#include <QString>

// Display order of dates: "M" month first ("mm/dd/yyyy"), "D" day first ("dd/mm/yyyy").
extern QString DateOrder;

#pragma once
// The window font rule applied first in the creation of nearly every form.

class QWidget;

namespace qvn::ui {

// A form already in "Segoe UI" (any case) keeps its font. Otherwise the form asks for "Segoe UI": when the
// system really has it, the size grows by one; when not, the form takes "Tahoma" at its old size. Controls
// without a font of their own follow the form.
void SetFormFont(QWidget *form);

} // namespace qvn::ui

#pragma once
// The program entry of QVNStock: the single-instance gate, the forms in their order, the message loop.

#include "shell/session/DataModule.h"

#include <functional>
#include <memory>

inline constexpr char kApplicationTitle[] = "QV Stockwright Summit";
inline constexpr char kHelpFileName[] = "QVTLPRO.chm";

// Makes the program's data module (the remote engine over the connection manager). Given by main(), which
// knows the transport and the engine the program uses.
using DataModuleFactory = std::function<std::unique_ptr<TDataModule1>()>;

// Runs the program; returns when the message loop ends (or at once when another instance runs).
int RunQVNStock(int argc, char **argv, const DataModuleFactory &makeDataModule);

// The forms created after the main window, in their order (the data module among them); each global instance
// is set. DestroyForms frees them again, the data module last.
void CreateRemainingForms(const DataModuleFactory &makeDataModule);
void DestroyForms();

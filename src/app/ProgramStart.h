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

// The forms after the main window: the few the start needs are made (the data module among them), and every other
// global instance is set to make its window when first reached (FormInstance.h). DestroyForms frees the windows made
// and forgets the rest, the data module last.
void CreateRemainingForms(const DataModuleFactory &makeDataModule);
void DestroyForms();

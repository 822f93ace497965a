#pragma once
// The aging pass that the first login of a day runs. For now it stamps the day of the pass into the company
// record (`lastaging`); the pass over the open invoices and the chart it feeds come with the aging work.

#include <QString>

class TDataModule1;

struct AgingPassResult {
    QString dateFormatText; // for the main window's date format box; empty: leave the box as it is
};

// Runs the pass on the data module's company table (opened when it is closed, closed again afterwards). A
// failure of the server is thrown as the engine's error.
AgingPassResult CalculateAging(TDataModule1 &dm);

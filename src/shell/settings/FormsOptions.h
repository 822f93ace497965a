#pragma once
// The workstation's forms options: the print settings of invoices, quotes, statements and envelopes
// ("forms1.qvs", FormSettings) and of purchase orders ("POforms1.qvs", POFormSettings). The program start
// loads both once and the forms options dialog replaces them only by a save that reached its file; renderers,
// editors and managers read the globals.

#include "shell/settings/SettingsRecords.h"

#include <QList>
#include <QString>

extern qvn::FormSettingsRecord FormSettings;
extern qvn::POFormSettingsRecord POFormSettings;

// Both records as the dialog edits them.
struct FormsRecords {
    qvn::FormSettingsRecord forms;
    qvn::POFormSettingsRecord po;
};

// A message for the user, in a plain box or an error box.
struct FormsMessage {
    QString text;
    bool error = false;
    friend bool operator==(const FormsMessage &, const FormsMessage &) = default;
};

// The start-up load. A file that is missing, cannot be read or is shorter than its record leaves its global all
// zeros (flags off, texts empty) and gives its message.
QList<FormsMessage> LoadFormsSettings(const QString &ulsFolder);

// What a confirmation adds to the typed records before they are saved: blank number boxes take their defaults
// ("Line Widths:" 1, "Box Top:" and "Max Lines:" 10, shading spacing 8, invoice copies 0, envelope spacing and
// left margin 100, top margin 1300, send address 1400); the logo path and shading spacing are trimmed, the
// move-addresses value too ("0" when empty); the separator-line switch, which no box shows, is kept from current.
void CompleteFormsSettings(FormsRecords *records, const qvn::FormSettingsRecord &current);

struct FormsSaveResult {
    bool formsSaved = false;
    bool poSaved = false;
    QList<FormsMessage> messages;
    bool ok() const { return formsSaved && poSaved; }
};

// Replaces both files safely, each on its own: a file that cannot be written stays as it was and its global
// keeps its contents; one that was written becomes its global.
FormsSaveResult SaveFormsSettings(const QString &ulsFolder, const FormsRecords &records);

inline constexpr char kFormsNotFoundText[] = "91: the forms user folder was NOT found";
inline constexpr char kFormsReadErrorText[] = "95: error reading file";
inline constexpr char kPOFormsNotFoundText[] = "101: the PO QVS forms user folder was NOT found";
inline constexpr char kFormsWriteErrorText[] = "Code: 2  Unable to write QVS forms settings to file.";
inline constexpr char kFormsNote[] =
    "NOTE: All of these settings are LOCAL to this computer (workstation) only. This is done so different "
    "computers can connect to different printers, setup specific form options and/or setup this workstation for a "
    "specific task. See the online help for details.";

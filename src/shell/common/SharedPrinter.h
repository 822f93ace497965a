#pragma once
// The printer every printing command of the program prints on, and the printer set-up dialog that chooses
// it. Made with the main window and freed with it; a window that prints asks for it here and never needs the
// main window.

#include <QString>

#include <functional>

namespace qvn::print {
class Canvas;
}

class QPrintDialog;
class QPrinter;
class QWidget;

// Makes the printer and its set-up dialog ("PrinSet1", a child of owner); returns the dialog.
QPrintDialog *CreateSharedPrinter(QWidget *owner);
// The same, made when first asked for (SharedPrinter, PrinterSetupDialog): the main window arranges it so, since
// asking the system for its printers costs the start more than the main window itself. Nothing is made once
// owner is gone.
void ArrangeSharedPrinter(QWidget *owner);
// Frees the dialog before the printer it refers to.
void DestroySharedPrinter();

// nullptr before CreateSharedPrinter (or ArrangeSharedPrinter) and after DestroySharedPrinter.
QPrinter *SharedPrinter();
QPrintDialog *PrinterSetupDialog();

// The Printer Setup command of the main window and the invoice manager: in receipt printer mode (forms settings) a
// warning first, then the set-up dialog.
void ShowPrinterSetup();

// Where a job's page starts on the paper: at least a quarter inch in from every edge, whatever the printer or the file
// would allow (every document and report), or at the printer's own margins as its set-up left them (a label sheet and
// the calibration ruler, placed by the user's own measurements from there).
enum class PrinterMargins { QuarterInch, Own };

// Raises the printer's page margins to a quarter inch where they are less (a full-page printer keeps its own). For a
// job that measures the printer before it prints; PrintOnSharedPrinter does it for every other job.
void KeepQuarterInchMargins(QPrinter *printer);

// A machine without a printer prints to a file, and until one is chosen a job's pages have nowhere to go: the set-up
// dialog asks for the file. False when the user cancelled that choice; true when there was nothing to ask, or the
// dialog was accepted.
bool AskForPrintFileIfNone();

// Every question a print to the shared printer may ask, asked now, before work that must not wait on the user (a
// posting, whose transaction holds tables other workstations wait for): the file where none is chosen yet
// (AskForPrintFileIfNone), then whether a file that is there already is replaced (No: the print goes to a free name
// beside it, named in the question). The jobs that follow ask nothing more of that file. False when the file choice
// was cancelled; nothing is asked on a printer.
bool SettlePrintQuestions();

// Draws one print job on the shared printer through a canvas in printer pixels (draw begins and ends the
// document). With landscape the printer is turned for this job only and back to portrait afterwards, also when
// drawing fails; a failed job is dropped and the error passed on. Without a printer it fails with CanvasError.
// With no file chosen yet the set-up dialog asks first (AskForPrintFileIfNone); Cancel there prints nothing and
// raises qvn::ui::Cancelled, which ends the command with no message.
// The printer's own margins are back on it after the job (after the run's document inside a run to a file).
//
// A printer whose output is a file that exists already asks before the file is replaced, unless the set-up dialog
// was accepted with that file since it was last written (the dialog asked then); No prints to a new file beside it,
// named in the question. Inside a SharedPrintRun the question comes once, at the run's first job.
void PrintOnSharedPrinter(bool landscape, const std::function<void(qvn::print::Canvas &canvas)> &draw,
                          PrinterMargins margins = PrinterMargins::QuarterInch);

// A job Qt lays out on the printer itself (a text document's own print), through the same steps as every other job:
// the file asked for where there is none, the question before an existing file is replaced, a quarter inch kept.
// Never joined to a run.
void PrintOnSharedPrinter(const std::function<void(QPrinter &printer)> &print);

// Where the shared printer's jobs go, for the texts that tell of a print: printer (the system's own words for it)
// while it prints on paper, `the file "<path>"` while its output is a file: the file the last job went to, a free
// name kept beside an existing file among them.
QString PrintDestination(const QString &printer = QStringLiteral("Windows Print Spooler"));

// One run of several print jobs: a batch of letters, statements or documents, a document with its packing slip
// and copies. While a run is open and the shared printer's output is a file, its jobs go into one document in that
// file, each from a new page, and the file is finished when the run ends; a job that fails drops the file's
// document. On a real printer each job stays a job of its own. Runs nest: the outermost one holds the file.
class SharedPrintRun {
public:
    SharedPrintRun();
    // A run whose file is held until keep(): the print of a posting, drawn inside its transaction, reaches its file
    // only once the posting is stored, and a run that ends without keep() leaves the file as it was (no file where
    // there was none). Held only as the outermost run; on a real printer each job is spooled as it ends.
    struct HeldUntilKept {};
    explicit SharedPrintRun(HeldUntilKept);
    ~SharedPrintRun();
    SharedPrintRun(const SharedPrintRun &) = delete;
    SharedPrintRun &operator=(const SharedPrintRun &) = delete;

    // Puts the held file in its place; raises CanvasError when it cannot be (the file is then left as it was).
    void keep();

private:
    bool m_held = false;
};

// The file beside path that no file holds yet: "name (2).pdf", "name (3).pdf" and on; a path already counted
// ("name (2).pdf") counts on from its count ("name (3).pdf"), not "name (2) (2).pdf".
QString FreePrintFileName(const QString &path);

/*
 * Lists the main window's commands and decides whether one may run. Each command is a table entry
 * built by command() and optionally wrapped by withRight() and exclusive(). FindMainCommand finds
 * an entry by its handler name, and PassCommandGate checks its right and then its exclusive use
 * before the caller runs the entry's TMainForm member.
 */
#include "app/MainCommands.h"

#include "app/MainForm.h"
#include "platform/ui/Dialogs.h"
#include "shell/maintenance/OldRecords.h"
#include "shell/session/Rights.h"

namespace {

// Shared refusal for the right-7 tools entries, so those entries show the same message.
const QString kTools = QStringLiteral("You are not authorized to access the system tools.");
// Shared refusal for the two right-2 forms and fonts entries.
const QString kForms = QStringLiteral("You are not authorized to access the forms settings.");

// Builds an entry that needs no right and no exclusive use. handler is the name FindMainCommand
// matches, triggers are the names that start the command, and run is the TMainForm member to
// invoke.
MainCommand command(const char *handler, QStringList triggers, const char *caption, void (TMainForm::*run)())
{
    MainCommand c;
    c.handler = QString::fromLatin1(handler);
    c.triggers = std::move(triggers);
    c.caption = QString::fromLatin1(caption);
    c.run = run;
    return c;
}

// Takes the entry by value and returns the changed copy, so the helpers nest as
// exclusive(withRight(command(...))). The refusal text is handed to CheckRight when the gate runs.
MainCommand withRight(MainCommand c, char right, const QString &refusal)
{
    c.right = QLatin1Char(right);
    c.refusal = refusal;
    return c;
}

// A non-empty caption makes PassCommandGate call CheckExclusiveUse with it. Entries without one
// skip that check.
MainCommand exclusive(MainCommand c, const char *caption)
{
    c.exclusiveCaption = QString::fromLatin1(caption);
    return c;
}

} // namespace

const QList<MainCommand> &MainCommands()
{
    using M = TMainForm;
    // A function-local static, built once on the first call, so pointers and references into it
    // stay valid for the rest of the program. FindMainCommand relies on this when it returns a
    // pointer. The order in which the helpers wrap an entry does not change the check order, which
    // PassCommandGate fixes.
    static const QList<MainCommand> table = {
        command("Customers1Click", {"Customers1", "SpeedButton1"}, "Customers", &M::Customers1Click),
        command("Products1Click", {"Products1", "SpeedButton2"}, "Products", &M::Products1Click),
        command("Invoice1Click", {"Invoice1", "InvButn"}, "Invoices", &M::Invoice1Click),
        withRight(command("PmtBytnClick", {"Payments1", "PmtBytn"}, "Payment Wizard", &M::PmtBytnClick), '6',
                  QStringLiteral("You are not authorized to access the Payment Wizard.")),
        withRight(command("ReportBTNClick", {"Reports1", "ReportBTN"}, "Report Wizard", &M::ReportBTNClick), '5',
                  QStringLiteral("You are not authorized to access the Report Wizard.")),
        command("Button2Click", {"Vendors1", "button2"}, "Vendors", &M::Button2Click),
        command("POBtnClick", {"PurchaseOrders1", "POBtn"}, "Purchase Orders", &M::POBtnClick),
        command("RecvgWizardClick", {"Receivers1", "RecvgWizard"}, "Receivers", &M::RecvgWizardClick),
        command("SpeedButton16Click", {"Exit1", "SpeedButton16"}, "Exit", &M::SpeedButton16Click),
        withRight(command("FormsOptions11Click", {"FormsOptions11"}, "Forms Setup", &M::FormsOptions11Click), '2',
                  kForms),
        withRight(command("FontsColors1Click", {"FontsColors1"}, "Fonts/Colors", &M::FontsColors1Click), '2', kForms),
        command("PrinterSetup1Click", {"PrinterSetup1", "PrinterSetupBtn"}, "Printer Setup", &M::PrinterSetup1Click),
        command("EmailSetupLocal1Click", {"EmailSetupLocal1"}, "SMTP Email Setup", &M::EmailSetupLocal1Click),
        exclusive(withRight(command("GlobalOptions1Click", {"GlobalOptions1"}, "Global System Options",
                                    &M::GlobalOptions1Click),
                            '8', QStringLiteral("You are not authorized to access the Global Settings.")),
                  "Global System Settings"),
        withRight(command("UserSetupPasswords1Click", {"UserSetupPasswords1"}, "User Setup/Passwords",
                          &M::UserSetupPasswords1Click),
                  '9', QStringLiteral("You are not authorized to access the passwords.")),
        withRight(command("LabelWizard1Click", {"LabelWizard1", "Lbls"}, "Label Wizard", &M::LabelWizard1Click), '7',
                  kTools),
        withRight(
            command("LetterWizBtnClick", {"LetterWizard1", "LetterWizBtn"}, "Letter Wizard", &M::LetterWizBtnClick),
            '7', kTools),
        command("CalcAging1Click", {"CalcAging1", "AgingBtn"}, "Aging Calculation", &M::CalcAging1Click),
        command("SpeedButton7Click", {"ViewCalendar1", "SpeedButton7"}, "View Calendar", &M::SpeedButton7Click),
        command("CalcBtnClick", {"WindowsCalculator1", "CalcBtn"}, "Calculator", &M::CalcBtnClick),
        command("QVTimer1Click", {"QVTimer1"}, "QV Timer", &M::QVTimer1Click),
        command("HowManyCurrentUsers1Click", {"HowManyCurrentUsers1"}, "Current User Count",
                &M::HowManyCurrentUsers1Click),
        exclusive(withRight(command("RepeatBillingWizard1Click", {"RepeatBillingWizard1", "RepeatBtn"},
                                    "Repeat Billing Wizard", &M::RepeatBillingWizard1Click),
                            '7', kTools),
                  "Repeat Billing Wizard"),
        exclusive(withRight(command("InterestWizard1Click", {"InterestWizard1", "InterestBtn"}, "Interest Wizard",
                                    &M::InterestWizard1Click),
                            '7', kTools),
                  "Interest Wizard"),
        exclusive(withRight(command("PriceChangeWizard1Click", {"PriceChangeWizard1"}, "Price Change Wizard",
                                    &M::PriceChangeWizard1Click),
                            '7', kTools),
                  "Price Change Wizard"),
        // Deleting and rewriting whole tables is an administrator's work: the right comes before the count.
        exclusive(withRight(command("DeleteOldPaidInvoices1Click", {"DeleteOldPaidInvoices1"}, "Delete Old Invoices",
                                    &M::DeleteOldPaidInvoices1Click),
                            kDeleteOldRecordsRight, QString::fromLatin1(kOldPaidInvoices.refusal)),
                  "Delete Old Invoices"),
        exclusive(withRight(command("DeleteOldPurchaseOrders1Click", {"DeleteOldPurchaseOrders1"},
                                    "Delete Old Purchase Orders", &M::DeleteOldPurchaseOrders1Click),
                            kDeleteOldRecordsRight, QString::fromLatin1(kOldPurchaseOrders.refusal)),
                  "Delete Old Purchase Orders"),
        exclusive(withRight(command("DataBaseRepair1Click", {"DataBaseRepair1"}, "Rebuild Data Files",
                                    &M::DataBaseRepair1Click),
                            '9', QStringLiteral("You are not authorized to rebuild the data files.")),
                  "Rebuild Data Files"),
        exclusive(withRight(command("SingleUserConversionUtility1Click", {"SingleUserConversionUtility1"},
                                    "Conversion Utility", &M::SingleUserConversionUtility1Click),
                            '9', QStringLiteral("You are not authorized to convert data files.")),
                  "Conversion Utility"),
        exclusive(withRight(command("TallywrightPro4ConversionUtility1Click", {"TallywrightPro4ConversionUtility1"},
                                    "Tallywright Conversion Utility", &M::TallywrightPro4ConversionUtility1Click),
                            '9', QStringLiteral("You are not authorized to convert data files.")),
                  "Tallywright Conversion Utility"),
        command("Contents1Click", {"Contents1", "SpeedButton14"}, "Help", &M::Contents1Click),
        command("FrequentAskedQuestions1Click", {"FrequentAskedQuestions1"}, "Frequently Asked Questions",
                &M::FrequentAskedQuestions1Click),
        command("About1Click", {"About1"}, "About", &M::About1Click),
        command("HomeButnClick", {"HomeButn"}, "Internet Web Site", &M::HomeButnClick),
        command("ViewPDFsClick", {"ViewPDFs"}, "View PDF Files", &M::ViewPDFsClick),
    };
    // Every caller shares this one list, in the order written.
    return table;
}

// Linear search with the first match winning, so a duplicate handler name would hide the later
// entry. An unknown name yields nullptr, which the caller must handle.
const MainCommand *FindMainCommand(const QString &handler)
{
    for (const MainCommand &c : MainCommands())
        if (c.handler == handler)
            return &c;
    return nullptr;
}

// A null right skips the right check, and an empty exclusive caption skips the exclusive check, so
// an entry built by command() alone passes at once. For Global System Options, right '8' is
// checked first. Only when it passes is CheckExclusiveUse asked for "Global System Settings", so a
// refused user never reaches the exclusive check.
bool PassCommandGate(const MainCommand &command)
{
    if (!command.right.isNull() && !CheckRight(command.right, command.refusal))
        return false;
    // The result is true only when each check the entry asks for has passed.
    return command.exclusiveCaption.isEmpty() || CheckExclusiveUse(command.exclusiveCaption);
}

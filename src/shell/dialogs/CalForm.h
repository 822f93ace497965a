#pragma once
// The date selection dialog "Date Selection": a calendar with month and year boxes. A caller prepares it with
// SetCalendarDate (the text of its date box), sets CalTop and CalLeft, shows it modally and, on OK, copies
// NDate's text (the chosen date, month or day first by DateOrder) into its date box.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QDate>
#include <QString>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class FrameShape;

// Screen position at which the dialog places itself when shown; set by each caller just before showing it.
extern int CalTop;
extern int CalLeft;
// True from program start: a double-click on a day closes the dialog with OK. The View Calendar command
// clears it while it shows the calendar for viewing only.
extern bool CalSelectMode;

// NDate's text: two-digit day and month and a four-digit year joined with "/", day first when dateOrder is
// "D", month first otherwise. Empty for an invalid date.
QString CalendarDateText(const QDate &date, const QString &dateOrder);
// StrDay's text: "dddd, d mmmm, yyyy" when dateOrder is "D", "dddd, mmmm d, yyyy" otherwise.
QString CalendarLongDateText(const QDate &date, const QString &dateOrder);
// What SetCalendarDate starts from: the short date format is switched by DateOrder; the trimmed text when it
// is a valid date of at least 10 characters, otherwise today written in the short date format.
QString CalendarStartText(const QString &dateText, const QDate &today);
// The calendar's date after the year box was changed to year: same month and day, the day cut to the month's
// length (29 February in a year without it becomes the 28th).
QDate CalendarDateInYear(const QDate &date, int year);

class TCalForm : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TCalForm(QWidget *parent = nullptr);

    // Prepares the calendar before it is shown (see CalendarStartText); returns the text used.
    QString SetCalendarDate(const QString &dateText);
    // Writes the calendar's date into NDate and StrDay.
    void ShowCalendarDate();

    // Handlers.
    void Calendar1Change();
    void Calendar1DblClick();
    void CBMonthChange();
    void CBYearChange();
    void HelpBtnClick();

    QWidget *Panel1 = nullptr; // the header panel
    FrameShape *CalShape = nullptr;
    QLabel *StrDay = nullptr;
    QLabel *NDate = nullptr; // the result
    QComboBox *CBMonth = nullptr;
    QComboBox *CBYear = nullptr;
    QCalendarWidget *Calendar1 = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCalendarDate(const QDate &date);
};

extern qvn::ui::FormInstance<TCalForm> CalForm;

// SetCalendarDate of the shared CalForm (created on first use when the program has not made it yet).
QString SetCalendarDate(const QString &dateText);

#pragma once
// The top-ten chart "Quorvel Vantage Top 10": the ten largest group values of the report in the viewer as bars,
// with the top-ten sum, the other groups' sum and the grand total; it prints its own image. Its table is the one
// the viewer's sort and sub-total pass filled (TopTen.h).

#include "platform/ui/Form.h"

#include <QColor>
#include <QList>

#include "platform/core/Decimal.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class TMyChart : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TMyChart(QWidget *parent = nullptr);

    void DrawTopTenChart();
    void Button2Click(); // print

    // The colour of a slot's bar (1 to 10) with or without "Use Color in Charts".
    static QColor barColor(int slot, bool colored);

    QWidget *Panel4 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label16 = nullptr; // top-ten sum
    QLabel *Label17 = nullptr; // other
    QLabel *Label11 = nullptr; // grand total
    QCheckBox *CBColor = nullptr;
    QWidget *bevel1 = nullptr; // the chart area
    QList<QFrame *> bars;      // c1 to c10
    QFrame *MyLine1 = nullptr;
    QFrame *MyLine2 = nullptr;
    QLabel *Label19 = nullptr;
    QLabel *Label20 = nullptr;
    QLabel *Label21 = nullptr;
    QLabel *Label22 = nullptr;
    QWidget *Panel2 = nullptr;
    QList<QLabel *> labels; // Label1 to Label10
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

extern TMyChart *MyChart;
// The shared chart, made on first use.
TMyChart *TopTenChart();

// The chart's money texts: ",0.00" for the boxes and hints, ",.00" (no "0" before the point) for the slot labels,
// ",0" for the scale.
QString ChartAmount(const qvn::Decimal &value);
QString ChartSlotAmount(const qvn::Decimal &value);

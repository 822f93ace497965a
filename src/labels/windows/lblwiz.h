#pragma once
// The label wizard "Label Wizard / Print Queue": the shared label queue (LabelList) shown as a list, the commands
// that fill, save, load, export and clear it, and the label layout with its printing, the calibration ruler and
// the bar codes. The queue outlives the window; the layout last saved or opened is restored when the window is
// made. The handlers gather the boxes and call the rules of labels (RecordList, QueueLoads, LabelLayout,
// LabelPrinting).

#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class FrameShape;
class QAction;
class QCheckBox;
class QFileDialog;
class QFontDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;

class Tlblwiz : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit Tlblwiz(QWidget *parent = nullptr);

    // The layout boxes as the print reads them.
    LabelPrintSettings printSettings() const;
    // Restores the last layout ("Lastlbl.DAT" of the start folder), as the window's creation does.
    void RestoreLastLayout();

    // Handlers of the queue.
    void AddOneClick();
    void AddOneVendClick();
    void SpeedButton5Click(); // Add Product
    void Delete1Click();
    void SpeedButton3Click(); // Delete All Items
    void LoadAllRecsClick();
    void LoadAllVendors1Click();
    void LoadAllProducts1Click();
    void Button1Click(); // filter customers
    void Button2Click(); // filter vendors
    void Button3Click(); // filter products
    void SavetoFileClick();
    void LoadFrmFileClick();
    void zero30Click();
    void A3060Click();
    void A6090Click();
    void AOver90Click();
    void ExportTextClick();
    void HelpClick();       // the Help tool button and "&Overview"
    void FilterHelpClick(); // the help button beside the filter
    // Handlers of the layout and printing.
    void Open2Click();
    void SaveAs1Click();
    void CalibrationRuler1Click();
    void PrnButnClick();
    void SpeedButton4Click(); // Print Setup
    void FontButnClick();
    void BitMpButnClick();
    void UpdateReturnAddressControls();
    void FormShow();

    QMenuBar *MainMenu = nullptr;
    QMenu *Records1 = nullptr; // "&Records"
    QMenu *Label1 = nullptr;   // "&Label"
    QMenu *Help1 = nullptr;    // "&Help"
    QAction *SaveAs1 = nullptr;
    FrameShape *Shape1 = nullptr;
    QTableView *LabelListView = nullptr; // objectName "LabelList"
    QLineEdit *Edit1 = nullptr;
    QLineEdit *TMargin = nullptr;
    QLineEdit *LMargin = nullptr;
    QLineEdit *ColAcross = nullptr;
    QLineEdit *RowsDown = nullptr;
    QLineEdit *LWdth = nullptr;
    QLineEdit *LHght = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Use Shipping Address"
    QPushButton *FontButn = nullptr;
    QLabel *CFName = nullptr;
    QCheckBox *UseCmpAdd = nullptr;
    QCheckBox *PLine = nullptr;
    QLineEdit *MaskEdit1 = nullptr; // line width
    QLineEdit *CaptName = nullptr;
    QPushButton *BitMpButn = nullptr;
    QLabel *BMapName = nullptr;
    QLineEdit *LblStart = nullptr;
    QLineEdit *LabelCopies = nullptr;
    QLineEdit *lblfilter = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *zero30 = nullptr;
    QPushButton *A3060 = nullptr;
    QPushButton *A6090 = nullptr;
    QPushButton *AOver90 = nullptr;
    QToolButton *AddOne = nullptr;
    QToolButton *AddOneVend = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *DeleteBtn = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SavetoFile = nullptr;
    QToolButton *LoadFrmFile = nullptr;
    QToolButton *ExportText = nullptr;
    QToolButton *CanButn = nullptr;
    QToolButton *HelpBtn = nullptr;
    QToolButton *FilterHelpBtn = nullptr;
    QPushButton *PrnButn = nullptr;
    QPushButton *SpeedButton4 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;  // record lists
    QFileDialog *SaveDialog1 = nullptr;  // record lists
    QFileDialog *ExportDialog = nullptr; // address export
    QFileDialog *LayoutOpen = nullptr;   // label layouts
    QFileDialog *LayoutSave = nullptr;   // label layouts
    QFileDialog *BitmapDialog = nullptr; // the return address's picture
    QFontDialog *FontDialog1 = nullptr;

    void setStatus(const QString &text);
    QString status() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addPicked(int kind);
    void loadAll(int source);
    void filter(int source);
    void loadAgingCategory(const QString &category, QPushButton *button);
    void appendRows(const QList<LabelRow> &rows);
    void layoutToControls(const TLabelLayoutRec &layout);
    TLabelLayoutRec layoutFromControls() const;
    bool layoutChanged() const;
    QString chosenFile(QFileDialog *dialog, const char *extension);

    qvn::print::CanvasFont m_font;
};

extern qvn::ui::FormInstance<Tlblwiz> lblwiz;

#pragma once
// The about box "About": the product's name, the maker's details and a picture. A double-click on the picture
// tells in which folder the program runs; the web-site line opens the maker's web page (asked about once a run,
// WebPage.h).

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QPushButton;

// The maker's details the box shows.
inline constexpr char kProductLine[] = "Quorvel Vantage";
inline constexpr char kProductTitle[] = "Stockwright Summit";
inline constexpr char kMakerName[] = "Quorvel Software";
inline constexpr char kMakerAddress[] = "100 Harbour Road, Suite 4, Springfield";
inline constexpr char kMakerPhone[] = "Telephone: 555-0142";
inline constexpr char kMakerEmail[] = "support@qvstockwright.example";
inline constexpr char kMakerRights[] = "Copyright \u00a9 Quorvel Software. All rights reserved.";

inline constexpr char kProgramFolderCaption[] = "This program is located in folder:";

class TAboutBox : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Handlers.
    void Image1DblClick();
    void Button1Click();
    void Label25Click();

    QLabel *Image1 = nullptr;  // the picture panel
    QLabel *Label1 = nullptr;  // the product line
    QLabel *Label2 = nullptr;  // the product's title
    QLabel *Label25 = nullptr; // the web site
    QPushButton *Button1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern qvn::ui::FormInstance<TAboutBox> AboutBox;

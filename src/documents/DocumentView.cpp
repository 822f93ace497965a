/*
 * Draws a document's preview on any Canvas and shows it in a scrolling window. PreviewDrawer lays
 * out the party and ship-to block, the row of date, number and account, a table of items, and the
 * totals, and returns the size it used. The description column is sized to the widest wrapped
 * description. The window first draws on a 1x1 image canvas at the screen's resolution, only to
 * learn that size, and fixes the paint box to it; each paint then redraws into a new image.
 * m_drawable keeps painting off until that measuring draw has succeeded.
 */
#include "documents/DocumentView.h"

#include "documents/DocumentFormats.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/WordWrap.h"
#include "platform/sys/Help.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using qvn::print::Canvas;

namespace {

// Capitals plus letters with descenders, so that textHeight gives a full line's height.
const QString kMeasure = QStringLiteral("MXjpy");
// Wrapped at the memo width, this sample sets the least width of the description column.
const QString kSampleLine = QStringLiteral(
    "This is sure to be a big long line. That way we get a default line width if "
    "all lines are smaller than column");
constexpr int kPreviewMemoWidth = 440;

// The paint box: draws whatever its owner draws, whenever it is painted.
class PaintBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is painted until onPaint is set.
        if (onPaint)
            onPaint();
    }
};

QString previewAmount(const QString &stored)
{
    // A blank stored amount draws as nothing instead of going to AmountText.
    return stored.trimmed().isEmpty() ? QString() : AmountText(stored);
}

class PreviewDrawer {
public:
    PreviewDrawer(Canvas &canvas, const DocumentPreview &preview) : c(canvas), p(preview) {}
    QSize draw();

private:
    void text(int x, int y, const QString &t) { c.textOut(x, y, t); }
    void rightAligned(int right, int y, const QString &t) { c.textOut(right - c.textWidth(t), y, t); }

    Canvas &c;
    const DocumentPreview &p;
};

QSize PreviewDrawer::draw()
{
    const qvn::FormSettingsRecord &f = FormSettings;
    const int P = kPreviewPageWidth;
    const int centre = P / 2;
    qvn::print::CanvasFont font = CanvasFontFromRecord(BodyFont);
    // memoFont keeps the body font's own size: descriptions are wrapped as they would be in that
    // font, though they are drawn at size 9.
    const qvn::print::CanvasFont memoFont = font;
    font.size = 9;
    font.color = Qt::black;
    c.setFont(font);
    c.setBrushStyle(qvn::print::BrushStyle::Clear);
    c.setPenWidth(1);
    // H is one line's height in the size-9 font; h, half of it, sets the room around the rules.
    const int H = c.textHeight(kMeasure);
    const int h = H / 2;
    const int wrapWidth = qvn::print::memoTextWidth(kPreviewMemoWidth);

    text(10, 5, p.partyName);
    // The caption is drawn only when the first ship line has more than one character after
    // trimming; all four ship lines are drawn either way.
    if (p.ship[0].trimmed().size() > 1)
        text(centre, 5, f.shippingCaption.trimmed());
    for (int n = 1; n <= 4; ++n) {
        text(10, 5 + n * H, p.address[std::size_t(n - 1)]);
        text(centre, 5 + n * H, p.ship[std::size_t(n - 1)]);
    }
    int y = 5 + 6 * H;
    // With y0 the date row: the rules fall at y0 - h (above the dates), at y0 + 3H + h (between
    // the notes at y0 + 2H and the headings at y0 + 4H), and at y0 + 5H + h (between the headings
    // and the first item at y0 + 6H).
    if (f.horizontalLines)
        for (int at : {y - h, y + 3 * H + h, y + 5 * H + h})
            c.line(0, at, P, at);
    const int tableTop = y + 3 * H + h;
    text(10, y, p.dateText);
    // The number is centred on the page, then moved left by the width of four X's.
    text(centre - c.textWidth(p.numberText) / 2 - c.textWidth(QStringLiteral("XXXX")), y, p.numberText);
    text((P / 3) * 2, y, p.accountText);
    y += H;
    text(10, y, QStringLiteral("Payment Terms: ") + p.terms);
    y += H;
    text(10, y, p.notes);
    const int headingRow = y + 2 * H;
    y += 4 * H;

    // The description column is as wide as its widest wrapped line, and never narrower than a long sample line.
    std::vector<QStringList> wrapped;
    int D = 0;
    for (const QString &line : qvn::print::wrapText(kSampleLine, memoFont, wrapWidth))
        D = std::max(D, c.textWidth(line));
    for (const DocumentDetail &d : p.details) {
        wrapped.push_back(qvn::print::wrapText(d.description.trimmed(), memoFont, wrapWidth));
        for (const QString &line : wrapped.back())
            D = std::max(D, c.textWidth(line));
    }
    // G is a two-letter gap and N, fourteen X's, is each number column's width. Each divider sits
    // half a gap right of its column. Example: G = 10, N = 70, D = 200 gives quantityRight 75, its
    // divider 80, descriptionLeft 85, description divider 290, priceRight 365 and taxedLeft 375.
    const int G = c.textWidth(QStringLiteral("Xx"));
    const int N = c.textWidth(QString(14, QLatin1Char('X')));
    const int quantityRight = 5 + N;
    const int quantityDivider = quantityRight + G / 2;
    const int descriptionLeft = quantityRight + G;
    const int descriptionDivider = descriptionLeft + D + G / 2;
    const int priceRight = descriptionLeft + D + G + N;
    const int priceDivider = priceRight + G / 2;
    const int taxedLeft = priceRight + G;
    const int taxedDivider = taxedLeft + c.textWidth(QStringLiteral("1")) + G / 2;
    const int extensionRight = taxedLeft + c.textWidth(QStringLiteral("1")) + G + N;

    qvn::Decimal quantityTotal;
    bool headings = true;
    for (std::size_t k = 0; k < p.details.size(); ++k) {
        const DocumentDetail &d = p.details[k];
        // The headings are drawn once, with the first detail, so a document with no details shows
        // none.
        if (headings) {
            rightAligned(quantityRight, headingRow, f.quantityHeading.trimmed());
            text(descriptionLeft, headingRow, f.descriptionHeading);
            rightAligned(priceRight, headingRow, f.unitCostHeading.trimmed());
            text(taxedLeft, headingRow, QStringLiteral("T"));
            rightAligned(extensionRight, headingRow, f.extensionHeading.trimmed());
            headings = false;
        }
        const QString quantity = StripCommas(d.quantity);
        if (!quantity.isEmpty()) {
            const qvn::Decimal q = qvn::toAmount(quantity);
            rightAligned(quantityRight, y, QuantityTotalText(q));
            // A line that the totalsLine callback claims is left out of the quantity total; with
            // no callback, every quantity counts.
            if (!p.totalsLine || !p.totalsLine(d.code, d.description))
                quantityTotal += q;
        }
        const QString code = d.code.trimmed();
        // A product code takes a row of its own above the description and pushes the item down.
        if (p.printProductCodes && !code.isEmpty()) {
            text(descriptionLeft, y, f.productCodeHeading.trimmed() + QStringLiteral(": ") + code);
            y += H;
        }
        const QStringList &lines = wrapped[k];
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                y += H;
            text(descriptionLeft, y, lines.at(i));
        }
        // The price, taxed mark and extension stand on the row of the description's last wrapped
        // line.
        rightAligned(priceRight, y, TypedDecimalsText(d.unitPrice, 6));
        text(taxedLeft, y, d.taxed.trimmed());
        rightAligned(extensionRight, y, previewAmount(d.extension));
        y += H;
        // This setting is read from POFormSettings, and it adds an empty row after each item.
        if (POFormSettings.skipLineBetweenItems == QLatin1String("Y"))
            y += H;
    }
    y += h;
    // The dividers run from the rule above the headings to half a line below the last item.
    if (f.verticalLines)
        for (int x : {quantityDivider, descriptionDivider, priceDivider, taxedDivider})
            c.line(x, tableTop, x, y);
    if (f.horizontalLines)
        c.line(0, y, P, y);
    y += h;

    const DocumentHeader &hd = p.header;
    // Captions start at the description divider and values end at extensionRight. y is captured by
    // reference, so each call draws on the current row.
    auto amount = [&](const QString &caption, const QString &value) {
        text(descriptionDivider, y, caption);
        rightAligned(extensionRight, y, value);
    };
    if (p.quantityTotal)
        text(quantityDivider, y,
             QStringLiteral("Total ") + f.quantityHeading.trimmed() + QStringLiteral(": ") +
                 QuantityTotalText(quantityTotal));
    amount(QStringLiteral("Total:"), AmountText(hd.net));
    if (!TaxCaption.trimmed().isEmpty() || !qvn::toAmount(hd.tax).isZero()) {
        y += H;
        const QString rate = hd.taxRate.trimmed();
        amount(rate.isEmpty() ? TaxCaption : rate + QStringLiteral("% ") + TaxCaption, AmountText(hd.tax));
    }
    y += H;
    amount(QStringLiteral("Grand Total:"), AmountText(hd.total));
    // With a balance row, the text beside the grand total stays on the grand total's row (y - H)
    // and the balance text goes beside the balance. Without one, only the grand total's side text
    // is drawn.
    if (p.balanceRow) {
        y += H;
        if (!p.besideGrandTotal.isEmpty())
            text(quantityDivider, y - H, p.besideGrandTotal);
        if (!p.besideBalance.isEmpty())
            text(quantityDivider, y, p.besideBalance);
        amount(p.balanceRow->first, p.balanceRow->second);
    } else if (!p.besideGrandTotal.isEmpty()) {
        text(quantityDivider, y, p.besideGrandTotal);
    }
    y += H + h;
    if (f.horizontalLines)
        c.line(0, y, P, y);
    // The size adds ten X's of width and three lines of height to what was drawn.
    return QSize(P + c.textWidth(QStringLiteral("XXXXXXXXXX")), y + 3 * H);
}

} // namespace

QString PreviewPrintedText(const DocumentHeader &header)
{
    // Without an e-mail date of at least two characters, only a printed flag of exactly "Y" shows
    // YES.
    if (header.emDate.size() < 2)
        return header.printed == QLatin1String("Y") ? QStringLiteral("Printed: YES") : QStringLiteral("Printed: NO");
    // The stored sort date is turned into a display date, read back in the order DateOrder
    // selects, and written out again in a pattern of that same order.
    const QString display = SortDateToDisplayDate(header.emDate);
    const bool monthFirst = DateOrder == QLatin1String("M");
    const QDate date = qvn::toDate(display,
                                   monthFirst ? qvn::ShortDatePattern::MonthFirst : qvn::ShortDatePattern::DayFirst);
    return QStringLiteral("Email Date: ") + qvn::formatDate(date, monthFirst ? u"mmm dd, yyyy" : u"dd mmm, yyyy");
}

QSize DrawDocumentPreview(Canvas &canvas, const DocumentPreview &preview)
{
    return PreviewDrawer(canvas, preview).draw();
}

// ---- the window -------------------------------------------------------------------------------------------------

TDocumentView::TDocumentView(const DocumentViewNames &names, QWidget *parent)
    : qvn::ui::Form(parent), m_help(QString::fromLatin1(names.help))
{
    // The object names come from names, so the same class takes whatever names its caller gives.
    setObjectName(QString::fromLatin1(names.form));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(689, 383);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(36);
    Shape = new FrameShape(panel);
    Shape->setObjectName(QString::fromLatin1(names.shape));
    Shape->coverParent(0);
    Button1 = qvn::ui::NamedButton(panel, "Button1", QStringLiteral("+"));
    Button1->setToolTip(QStringLiteral("Increase Window"));
    Button2 = qvn::ui::NamedButton(panel, "Button2", QStringLiteral("-"));
    Button2->setToolTip(QStringLiteral("Decrease Window"));
    auto toolButton = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        return b;
    };
    InvClose = toolButton("InvClose", QStringLiteral("Close"), QStringLiteral("Close Window"));
    SpeedButton5 = toolButton("SpeedButton5", QStringLiteral("Help"), QStringLiteral("Help"));
    pmode = qvn::ui::NamedLabel(panel, names.modeLabel, QString());
    EmailDate = qvn::ui::NamedLabel(panel, "EmailDate", QString());
    QFont bold = EmailDate->font();
    bold.setBold(true);
    EmailDate->setFont(bold);
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, Button2, InvClose, SpeedButton5})
        bar->addWidget(w);
    bar->addWidget(pmode, 1);
    bar->addWidget(EmailDate);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Base);
    auto *box = new PaintBox;
    box->setObjectName(QStringLiteral("TMFC"));
    box->setAutoFillBackground(true);
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    box->setPalette(white);
    // The box paints through TMFCPaint, which draws nothing until FormShow has measured the page.
    box->onPaint = [this] { TMFCPaint(); };
    TMFC = box;
    ScrollBox1->setWidget(TMFC);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(panel);
    main->addWidget(ScrollBox1, 1);

    connect(Button1, &QPushButton::clicked, this, &TDocumentView::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDocumentView::Button2Click);
    connect(InvClose, &QToolButton::clicked, this, &TDocumentView::InvCloseClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TDocumentView::SpeedButton5Click);
}

void TDocumentView::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // Any std::exception from FormShow is shown to the user instead of leaving the show event.
    try {
        FormShow();
    } catch (const std::exception &e) {
        // A stored amount or date that is no number or date: the page stays empty.
        m_drawable = false;
        ShowStandardError(e);
    }
}

void TDocumentView::FormShow()
{
    Shape->applyHeaderColors();
    pmode->setText(FormSettings.receiptPrinterMode == QLatin1String("Y")
                       ? QStringLiteral("NOTE: You are in Receipt Printer Mode (Forms Settings)")
                       : QString());
    // These are cleared first, so an absent data module or a failed load leaves nothing to paint.
    m_preview = {};
    m_drawable = false;
    if (!DataModule1)
        return;
    const DocumentViewContent content = loadContent();
    m_preview = content.preview;
    setWindowTitle(content.caption);
    EmailDate->setText(PreviewPrintedText(m_preview.header));

    // Measured once on a canvas of the screen's resolution, for the page's size.
    qvn::print::ImageCanvas measure(QSize(1, 1), TMFC->logicalDpiY());
    measure.beginDoc(QString());
    const QSize page = DrawDocumentPreview(measure, m_preview);
    measure.endDoc();
    // Set only after the measuring draw has returned without throwing.
    m_drawable = true;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Wider than 899 pixels: the window is sized to the page plus a vertical scroll bar and 4
    // pixels. On a narrower screen it moves to the corner and is maximised instead; either way the
    // box takes the page's width.
    if (screen && screen->geometry().width() > 899) {
        TMFC->setFixedWidth(page.width());
        resize(page.width() + ScrollBox1->verticalScrollBar()->sizeHint().width() + 4, height());
    } else {
        TMFC->setFixedWidth(page.width());
        move(0, 0);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // The box gets 100 pixels of height below the page.
    TMFC->setFixedHeight(page.height() + 100);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

void TDocumentView::TMFCPaint()
{
    // Nothing is painted before a successful FormShow, nor into a box with no area.
    if (!m_drawable || TMFC->width() <= 0 || TMFC->height() <= 0)
        return;
    // Each paint redraws the whole preview into a new image the size of the box and copies its
    // first page onto the widget.
    qvn::print::ImageCanvas canvas(TMFC->size(), TMFC->logicalDpiY());
    canvas.beginDoc(QString());
    DrawDocumentPreview(canvas, m_preview);
    canvas.endDoc();
    QPainter(TMFC).drawImage(0, 0, canvas.pages().constFirst());
}

void TDocumentView::Button1Click()
{
    // The + and - buttons change only the box's height, in steps of 100, never below zero.
    TMFC->setFixedHeight(TMFC->height() + 100);
}

void TDocumentView::Button2Click()
{
    TMFC->setFixedHeight(std::max(0, TMFC->height() - 100));
}

void TDocumentView::InvCloseClick()
{
    // Closing sets the modal result to OK.
    setModalResult(qvn::ui::mrOk);
}

void TDocumentView::SpeedButton5Click()
{
    qvn::sys::ShowHelpTopic(m_help);
}

// How much paper the full page needs: its header, each line of items and the foot laid out on a canvas that draws
// nothing, measured by the target's own canvas, so that a paper too small is told before anything is drawn.
#include "documents/DocumentPageDrawer.h"

#include "documents/DocumentFormats.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/print/WordWrap.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/settings/FormsOptions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A length in a target's units, in inches with two decimals; a least length rounded up, so that it is enough.
QString inches(int units, int dotsPerInch)
{
    return QString::number(double(units) / std::max(1, dotsPerInch), 'f', 2);
}

QString leastInches(int units, int dotsPerInch)
{
    return QString::number(std::ceil(double(units) * 100 / std::max(1, dotsPerInch) - 1e-9) / 100, 'f', 2);
}

} // namespace

namespace documentpage {

std::optional<PaperTooSmallError> PageDrawer::paperProblem()
{
    setUp();
    const PageNeeds need = settledNeeds();
    if (W >= need.width && H >= need.height)
        return std::nullopt;
    const int rx = c.resolutionX(), ry = c.resolutionY();
    const QString kind = d.kind.isEmpty() ? QStringLiteral("document") : d.kind;
    if (pdf)
        return PaperTooSmallError(
            QStringLiteral(
                "The page of a PDF file (%1 x %2 in. inside its margins) is too small for the layout of this "
                "%3, which needs at least %4 x %5 in.")
                .arg(inches(W, rx), inches(H, ry), kind, leastInches(need.width, rx), leastInches(need.height, ry)),
            QStringLiteral("Choose smaller fonts or margins in the Forms Options."));
    // The paper, margins and all, as the user chooses it in Printer Setup: the least paper keeps these margins.
    const QSize paper = c.paperSize();
    return PaperTooSmallError(
        QStringLiteral("The paper of this printer (%1 x %2 in.) is too small for the layout of this %3, which needs a "
                       "paper of at least %4 x %5 in.")
            .arg(inches(paper.width(), rx), inches(paper.height(), ry), kind,
                 leastInches(need.width + paper.width() - W, rx), leastInches(need.height + paper.height() - H, ry)),
        QStringLiteral("Choose a larger paper in Printer Setup, or smaller fonts or margins in the Forms Options."));
}

std::pair<int, int> PageDrawer::measureHeader()
{
    qvn::print::RecordingCanvas probe(W, H, c.resolutionX(), c.resolutionY());
    probe.setTextMetric(
        [this](const QString &text, const CanvasFont &font) {
            c.setFont(font);
            return c.textWidth(text);
        },
        [this](const CanvasFont &font) {
            c.setFont(font);
            return c.textHeight(kMeasure);
        });
    PageDrawer header(probe, d, pdf ? PageTarget::Pdf : PageTarget::Printer, true);
    header.numberBars = numberBars;
    header.setUp();
    probe.beginDoc(QString());
    header.startPage();
    const int first = header.y;
    const int shift = header.logoShift;
    probe.newPage();
    header.moveRight = n.moveRight;
    header.startPage();
    return {std::max(first, header.y), shift};
}

PageNeeds PageDrawer::settledNeeds()
{
    PageNeeds need = needs();
    if (numberBars && need.height > H) {
        numberBars = false;
        need = needs();
    }
    return need;
}

PageNeeds PageDrawer::needs()
{
    const auto [linesTop, shift] = measureHeader();
    const ColumnMeasures m = columnMeasures(); // and the body font's line
    k = columnsAt(W, lx, m);
    wrapWidth = k.dw - qvn::print::kMemoFrameWidth * c.resolutionX() / qvn::print::kWrapDotsPerInch;

    // Down: the header, and under it the tallest line with the room its page break takes, or the eleven lines the page
    // keeps below its last line of items (the totals and the foot's blocks stand there) where they are more.
    int tallest = 0;
    int widestPrice = w(FormSettings.unitCostHeading.trimmed());
    int widestExtension = w(FormSettings.extensionHeading.trimmed());
    int widestCodeLine = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &image = d.images.at(i);
        const ItemLayout it = layOut(image);
        if (d.hidePrices && it.totalsLine && !pdf)
            continue;
        tallest = std::max(tallest, itemHeight(it, false));
        widestPrice = std::max(widestPrice, w(priceText(image, it.quantity)));
        widestExtension = std::max(widestExtension, w(extensionText(image, it.quantity)));
        if (it.codeLine)
            widestCodeLine = std::max(widestCodeLine, w(codeLineText(it.code)));
    }
    PageNeeds need;
    need.height = linesTop + std::max(11 * h, tallest + (H - itemFloor()));

    // Across: each text's width, measured once in its font; where each stands hangs on the page's width.
    const int gap = m.xx / 2;
    const auto widest = [this](const qvn::FontRecord &font, const QStringList &texts) {
        int most = 0;
        for (const QString &text : texts)
            most = std::max(most, w(font, text));
        return most;
    };
    const int dateWidth = w(BodyFont, d.dateText.left(30));
    const int numberWidth = w((QStringLiteral("Number: ") + number()).left(18));
    const int accountWidth = w((QStringLiteral("Account Number: ") + d.account.trimmed()).left(30));
    const int leftLines = widest(BodyFont, {QStringLiteral("Payment Terms: ") + d.terms, d.notes});
    struct TotalRow {
        int caption = 0, amount = -1, left = 0; // no amount: -1
    };
    std::vector<TotalRow> totalRows;
    for (const PageTotalRow &r : d.totals)
        totalRows.push_back({w(r.caption), r.amount ? w(*r.amount) : -1, w(r.left)});
    if (d.quantityTotal) {
        const int quantity = w(QStringLiteral("Total ") + FormSettings.quantityHeading.trimmed() +
                               QStringLiteral(": ") + QuantityTotalText(quantityTotal));
        if (totalRows.empty())
            totalRows.push_back({});
        totalRows.front().left = std::max(totalRows.front().left, quantity);
    }
    // Centred on the page, never shorter than the widest "Continued on page number ...".
    int centred = w(QStringLiteral("Continued on page number 999 ..."));
    if (FormSettings.salesMessage)
        for (int i = 1; i <= 4; ++i)
            centred = std::max(centred, w(SalesMsgFont, salesMessage(i)));
    const int signatures = d.signatures ? widest(BodyFont, {(*d.signatures)[0], (*d.signatures)[1]}) : 0;

    const PageParty &party = d.party;
    const int partyWidth = widest(CustomerFont, {party.name, party.address[0], party.address[1], party.address[2],
                                                 party.address[3], party.found ? QString() : d.invalidPartyText});
    const int shipWidth = widest(CustomerFont,
                                 {FormSettings.shippingCaption.trimmed(), d.ship[0], d.ship[1], d.ship[2], d.ship[3]});

    const bool letterhead = FormSettings.letterheadStyle;
    const bool company = !letterhead && FormSettings.dontPrintCompanyAddress.trimmed() != QLatin1String("Y");
    const int companyWidth = company ? widest(CompanyFont, {CompanyName, CompanyAddr1, CompanyAddr2, CompanyAddr3,
                                                            CompanyAddr4, CompanyPhone})
                                     : 0;
    // The texts centred in the right half: the width each is drawn and the width it is centred by.
    std::vector<std::pair<int, int>> rightHalf;
    if (!letterhead) {
        rightHalf.push_back({w(CaptionFont, d.caption), w(d.caption.trimmed())});
        rightHalf.push_back({w(number()), w(number())});
        CanvasFont small = CanvasFontFromRecord(CaptionFont);
        small.size -= 4;
        c.setFont(small);
        rightHalf.push_back({w(QStringLiteral("page 999")), w(QStringLiteral("page 999"))});
        if (!pdf && d.duplicateBanner)
            rightHalf.push_back(
                {w(CompanyFont, QStringLiteral("** Duplicate **")), w(QStringLiteral("** Duplicate **"))});
    }
    const int letterheadWidth = letterhead ? w(CaptionFont, d.letterheadText) : 0;
    std::array<int, 4> aging{};
    int agingTotal = 0;
    if (d.aging) {
        const std::array<QString, 4> row = agingTexts();
        for (std::size_t i = 0; i < 4; ++i)
            aging[i] = w(AgingFont, row[i]);
        const std::array<qvn::Decimal, 4> &b = *d.aging;
        agingTotal = w(QStringLiteral("Total Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00"));
    }
    setFont(BodyFont);

    const auto fitsAcross = [&](int width) {
        const Columns at = columnsAt(width, lx, m);
        const int mid = width / 2;
        const int right = width - 2 - pen(); // where the page box's right line starts
        // The header: the company's lines left of the titles in the right half, these inside the page.
        const int companyEnd = company ? lx + shift + n.moveRight + companyWidth + gap : lx;
        for (const auto &[drawn, measured] : rightHalf) {
            const int x = mid + (mid - measured) / 2;
            if (x < companyEnd || x + drawn > right)
                return false;
        }
        if (letterhead && mid + 150 + letterheadWidth > right)
            return false;
        // The party beside the ship-to address.
        const int x1 = lx + n.moveRight + 40, x2 = mid + n.moveRight + 40;
        if (x1 + partyWidth + gap > x2 || x2 + shipWidth > right)
            return false;
        // The date, the number and the account on one row; the terms and notes under them.
        const int numberX = mid - numberWidth / 2 - m.x4;
        if (lx + dateWidth + gap > numberX || numberX + numberWidth + gap > (width / 3) * 2 ||
            (width / 3) * 2 + accountWidth > right || lx + leftLines > right)
            return false;
        // The lines of items: each amount inside its column, clear of the ruled lines on either side.
        if (at.cw <= 0 || at.px + at.cw - widestPrice < at.col2 + pen() ||
            at.amountRight - widestExtension < at.col4 + pen() || at.dx + widestCodeLine > at.col2 - pen())
            return false;
        // The totals: a caption and its amount apart, the texts beside them left of the captions.
        for (const TotalRow &r : totalRows) {
            const bool captioned = r.caption > 0 || r.amount >= 0;
            if (r.amount >= 0 && at.col2 + r.caption + gap > at.amountRight - r.amount)
                return false;
            if (r.amount < 0 && at.col2 + r.caption > right)
                return false;
            if (at.col1 + r.left + (captioned ? gap : 0) > (captioned ? at.col2 : right))
                return false;
        }
        // The foot: centred texts, the signatures, and the aging row's four texts each in its quarter.
        if (centred > width - 2 * (2 + pen()) || lx + signatures > right || lx + agingTotal > right)
            return false;
        if (d.aging) {
            for (int i = 0; i < 3; ++i)
                if (aging[std::size_t(i)] + gap > width / 4)
                    return false;
            if ((width / 4) * 3 + lx + aging[3] > right)
                return false;
        }
        return true;
    };
    // Every text moves right, or its room grows, with the page's width: the least width is found by halving.
    int fits = W;
    while (!fitsAcross(fits) && fits < 64 * W)
        fits *= 2;
    int low = 0;
    while (fits - low > 1) {
        const int mid = low + (fits - low) / 2;
        (fitsAcross(mid) ? fits : low) = mid;
    }
    need.width = fits;
    return need;
}

} // namespace documentpage

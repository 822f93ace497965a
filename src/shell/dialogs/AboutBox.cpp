/*
 * Builds the about box by hand: a painted picture on a sunken panel beside a column of labels
 * filled from the header's constants, and a Close button. The picture and the web-site label have
 * no click signals, so the form filters their mouse events and routes them to the named handlers;
 * Close sets the modal result to OK.
 */
#include "shell/dialogs/AboutBox.h"

#include "shell/common/WebPage.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<TAboutBox> AboutBox;

namespace {

// The program's mark: its initials on a blue tile.
QPixmap productPicture()
{
    // A transparent 72 by 72 pixmap with the tile inset 4 pixels, so the rounded corners show the
    // panel behind.
    QPixmap picture(72, 72);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5a, 0x96));
    p.drawRoundedRect(QRectF(4, 4, 64, 64), 10, 10);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box is the tile's own square, so the initials centre on the tile.
    p.drawText(QRect(4, 4, 64, 64), Qt::AlignCenter, QStringLiteral("QV"));
    return picture;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Image1 = label(this, "Image1", QString());
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    Image1->setPixmap(productPicture());
    Image1->setAlignment(Qt::AlignCenter);
    // 88 pixels leave room round the 72-pixel picture for the sunken frame.
    Image1->setFixedSize(88, 88);
    Image1->installEventFilter(this);

    Label1 = label(this, "Label1", QString::fromLatin1(kProductLine));
    Label2 = label(this, "Label2", QString::fromLatin1(kProductTitle));
    QFont title = Label2->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 4);
    Label2->setFont(title);

    Label25 = label(this, "Label25", QString::fromLatin1(kWebHost));
    // Styled by hand as a link (pointing cursor, underline, blue text); its click arrives through
    // eventFilter.
    Label25->setCursor(Qt::PointingHandCursor);
    QFont link = Label25->font();
    link.setUnderline(true);
    Label25->setFont(link);
    QPalette pal = Label25->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    Label25->setPalette(pal);
    Label25->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto *details = new QVBoxLayout;
    details->addWidget(Label1);
    details->addWidget(Label2);
    details->addSpacing(8);
    details->addWidget(label(this, "Label3", QString::fromLatin1(kMakerName)));
    details->addWidget(label(this, "Label4", QString::fromLatin1(kMakerAddress)));
    details->addWidget(label(this, "Label5", QString::fromLatin1(kMakerPhone)));
    details->addWidget(label(this, "Label6", QString::fromLatin1(kMakerEmail)));
    details->addWidget(Label25);
    details->addSpacing(8);
    details->addWidget(label(this, "Label7", QString::fromUtf8(kMakerRights)));
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    // Stretch factor 1 gives the spare width to the details column; the picture keeps its fixed
    // size.
    top->addLayout(details, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TAboutBox::Image1DblClick()
{
    // Shows the process's current folder with native separators.
    qvn::ui::MessageDlg(QDir::toNativeSeparators(QDir::currentPath()), QString::fromLatin1(kProgramFolderCaption),
                        qvn::ui::MsgType::Information);
}

void TAboutBox::Button1Click()
{
    setModalResult(qvn::ui::mrOk);
}

void TAboutBox::Label25Click()
{
    OpenMakersWebPage();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double-click so the label does nothing more with it.
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    // Only the left button's release counts as a click; other buttons fall through.
    if (watched == Label25 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label25Click();
        return true;
    }
    // Every other event and widget goes to the base form's filter.
    return qvn::ui::Form::eventFilter(watched, event);
}

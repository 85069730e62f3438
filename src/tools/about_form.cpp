/*
 * Builds the about box by hand, at fixed places inside one panel, with a picture painted in code.
 * The constructor makes the widgets at their least-size places and calls FitToText. Each showEvent
 * then runs FormShow to refill the version and the file date, and FitToText to grow the panel and
 * the box around the new text. Last, it centres the box before the base class shows it. The donate
 * button uses the opener set by SetOpenUrl when there is one, and the desktop's default handler
 * otherwise.
 */
#include "tools/about_form.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "tools/version.h"

namespace dravo {

namespace {
// The program's picture: a steering wheel, drawn so it needs no image plug-in.
QPixmap ProgramPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of size, so the picture scales with it; at 129 px the rim radius
    // is about 54 and its pen about 11.6.
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size * 0.42;
    const QColor rim(0xD0, 0x20, 0x20);
    p.setPen(QPen(rim, size * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), size * 0.07, Qt::SolidLine, Qt::RoundCap));
    // Three spokes (left, right and down) and no top spoke.
    p.drawLine(c, QPointF(c.x() - r, c.y()));
    p.drawLine(c, QPointF(c.x() + r, c.y()));
    p.drawLine(c, QPointF(c.x(), c.y() + r));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(c, size * 0.13, size * 0.13);
    p.setBrush(rim);
    p.drawEllipse(c, size * 0.05, size * 0.05);
    return pm;
}

// The text is selectable, so the version and date can be copied. The label is placed here but not
// sized; FitToText sizes it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& accessible, int x, int y, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(accessible);
    l->move(x, y);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}
}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // This is only the starting size; FitToText may make it larger but never smaller.
    setFixedSize(kClientWidth, kClientHeight);
    QFont f = font();
    // A pixel size rather than a point size, so the text keeps the same height in pixels on any
    // screen.
    f.setPixelSize(11);
    setFont(f);

    sPanel1 = new QFrame(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    sPanel1->setFrameShape(QFrame::StyledPanel);
    sPanel1->setGeometry(8, 8, 282, 166);

    ProgramIcon = new QLabel(sPanel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAccessibleName(QStringLiteral("Program picture"));
    ProgramIcon->setGeometry(8, 8, 129, 129);
    // Drawn at the label's own 129 px, so scaled contents need no resampling.
    ProgramIcon->setPixmap(ProgramPicture(129));
    ProgramIcon->setScaledContents(true);

    ProductName = MakeLabel(sPanel1, "ProductName", QStringLiteral("Product"), 143, 8, QStringLiteral("Dravo Configuration"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    // Sized after the bold font is set, so the width fits the bold text.
    ProductName->adjustSize();
    Version = MakeLabel(sPanel1, "Version", QStringLiteral("Version"), 143, 32);
    BuildDate = MakeLabel(sPanel1, "BuildDate", QStringLiteral("Build date"), 143, 51);
    Notice = MakeLabel(sPanel1, "Notice", QStringLiteral("Notice"), 8, 141,
                       QStringLiteral("\u00a9 Dravo Racing Hardware. All rights reserved."));

    donateMe = new QPushButton(QStringLiteral("Donate"), sPanel1);
    donateMe->setObjectName(QStringLiteral("donateMe"));
    donateMe->setAccessibleName(QStringLiteral("Donate"));
    donateMe->setToolTip(QStringLiteral("Opens the donation page in your web browser"));
    donateMe->setCursor(Qt::PointingHandCursor);
    donateMe->move(143, 90);
    connect(donateMe, &QPushButton::clicked, this, &TFormAbout::donateMeClick);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAccessibleName(QStringLiteral("OK"));
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // This fit runs before Version and BuildDate have text; showEvent fits again once they are
    // filled.
    FitToText();
}

void TFormAbout::donateMeClick() {
    const QUrl url(QString::fromLatin1(kDonationAddress));
    // The opener's bool result is ignored.
    if (openUrl_)
        openUrl_(url);
    else
        QDesktopServices::openUrl(url);
}

void TFormAbout::FitToText() {
    constexpr int kGap = 8;  // the panel's inner margin and the space around the OK button
    for (QWidget* w : std::initializer_list<QWidget*>{ProductName, Version, BuildDate, Notice, donateMe, OKButton}) {
        // Polishing first applies the style and font, so adjustSize measures the text as it will
        // be drawn.
        w->ensurePolished();
        w->adjustSize();
    }
    // The right-hand column, top to bottom, never above its place in the least size.
    int y = 8;
    for (const auto& [w, least] : std::initializer_list<std::pair<QWidget*, int>>{
             {ProductName, 8}, {Version, 32}, {BuildDate, 51}, {donateMe, 90}}) {
        w->move(143, std::max(least, y));
        // The next top is this widget's bottom plus 2 px, or plus 8 px below BuildDate. Example:
        // Version at 32 with height 15 has bottom 46, so y becomes 49 and BuildDate stays at
        // max(51, 49) = 51.
        y = w->geometry().bottom() + 1 + (w == BuildDate ? kGap : 2);
    }
    // Below both the column and the picture: the picture spans 8..136, so 136 + 5 gives the least
    // place, 141.
    Notice->move(8, std::max({141, y + 2, ProgramIcon->geometry().bottom() + 5}));
    int panelWidth = 282, panelHeight = 166;
    for (QWidget* w : sPanel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The panel covers its rightmost and lowest child plus kGap, and never shrinks below 282
        // by 166.
        panelWidth = std::max(panelWidth, w->geometry().right() + 1 + kGap);
        panelHeight = std::max(panelHeight, w->geometry().bottom() + 1 + kGap);
    }
    sPanel1->setGeometry(8, 8, panelWidth, panelHeight);
    // The 16 is the panel's 8 px margin on the left and on the right.
    const int width = std::max(kClientWidth, panelWidth + 16);
    const QSize ok(std::max(75, OKButton->width()), std::max(25, OKButton->height()));
    // At the least size the panel's bottom is 8 + 166 - 1 = 173, so okTop is 180, the same place
    // the constructor used.
    const int okTop = sPanel1->geometry().bottom() + 1 + 6;
    OKButton->setGeometry((width - ok.width()) / 2, okTop, ok.width(), ok.height());
    // At the least size, 180 + 25 + 8 = 213, which equals kClientHeight.
    setFixedSize(width, std::max(kClientHeight, okTop + ok.height() + kGap));
}

void TFormAbout::FormShow() {
    // An empty programFile_ means the running executable.
    const QString file = programFile_.isEmpty() ? QCoreApplication::applicationFilePath() : programFile_;
    Version->setText(GetFileVersion());
    Version->adjustSize();
    BuildDate->setText(FormatFileDate(GetFileDateStamp(file)));
    BuildDate->adjustSize();
}

void TFormAbout::showEvent(QShowEvent* event) {
    FormShow();
    FitToText();
    // Centred on the window it belongs to; with none, on the screen.
    QPoint centre;
    // Prefers the top-level window of the parent, then this box's screen, then the primary screen;
    // if none is found, the centre stays at (0, 0).
    if (parentWidget())
        centre = parentWidget()->window()->frameGeometry().center();
    else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        centre = s->availableGeometry().center();
    // The move happens before the base showEvent, so the box appears already in place.
    move(centre - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

}  // namespace dravo

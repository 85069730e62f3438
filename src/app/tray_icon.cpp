/*
 * Builds the icon's two looks once: full colour for a connected wheel base, and greyed with a red
 * crossed badge otherwise. The menu keeps the profile entries before a separator, followed by Show
 * window and Quit. The owner pushes state in through ShowConnection, ShowList and ShowSelection,
 * and each of these ends in Refresh. Because that state lives in members, SetInTray(true) can
 * create the icon at any time and show it already up to date.
 */
#include "app/tray_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>
#include <utility>

// The built-in pictures are in a static library: a program that only names them by path would
// not pull them in.
static void InitBuiltInPictures() { Q_INIT_RESOURCE(resources); }

namespace dravo {

namespace {

// Each look is added at all these sizes so that a size can be chosen from them for the tray.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

QPixmap AppPicture(int size) { return QPixmap(QStringLiteral(":/icons/app-%1.png").arg(size)); }

// The program's icon greyed, with a small crossed badge in its corner: "not connected" reads
// without colour too, and at the tray's smallest size.
QPixmap NotConnectedPicture(int size) {
    QImage image = AppPicture(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int grey = qGray(p);
            // Alpha drops to three fifths: a fully opaque pixel goes from 255 to 153.
            line[x] = qRgba(grey, grey, grey, qAlpha(p) * 3 / 5);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The badge is half the icon, in its bottom-right corner: at 16 px it covers (8, 8, 8, 8), the
    // pen is max(1.5, 8/7) = 1.5 px wide, and the cross is inset 2.4 px on each side.
    const qreal badge = size * 0.5;
    const QRectF circle(size - badge, size - badge, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc6, 0x28, 0x28));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, std::max(1.5, badge / 7.0), Qt::SolidLine, Qt::RoundCap));
    const qreal inset = badge * 0.3;
    const QRectF cross = circle.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon MakeIcon(bool connected) {
    // Registers the resources before the first picture is loaded from them.
    InitBuiltInPictures();
    QIcon icon;
    for (const int size : kIconSizes) icon.addPixmap(connected ? AppPicture(size) : NotConnectedPicture(size));
    return icon;
}

// A name as a menu entry shows it: an ampersand is a character, not the mark of a shortcut key.
QString MenuText(QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent),
      menu_(std::make_unique<QMenu>()),
      connectedIcon_(MakeIcon(true)),
      disconnectedIcon_(MakeIcon(false)) {
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    menu_->setAccessibleName(QStringLiteral("DravoWheelConfig"));
    profileGroup_ = new QActionGroup(this);
    profileGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // Profile entries are later inserted before this separator, so they always come first in the
    // menu.
    profilesEnd_ = menu_->addSeparator();
    showWindow_ = menu_->addAction(QStringLiteral("Show window"));
    showWindow_->setObjectName(QStringLiteral("mTrayShowWindow"));
    quit_ = menu_->addAction(QStringLiteral("Quit"));
    quit_->setObjectName(QStringLiteral("mTrayQuit"));
    connect(showWindow_, &QAction::triggered, this, &TTrayIcon::ShowWindowClicked);
    connect(quit_, &QAction::triggered, this, &TTrayIcon::QuitClicked);
    Refresh();
}

// Takes the icon out of the tray while the menu it uses still exists; menu_ deletes that menu only
// after this body has run.
TTrayIcon::~TTrayIcon() { SetInTray(false); }

void TTrayIcon::SetInTray(bool inTray) {
    if (inTray == InTray()) return;
    if (!inTray) {
        icon_->hide();
        delete icon_;
        icon_ = nullptr;
        return;
    }
    // The icon only shows menu_ and does not own it; a single or double click asks for the window,
    // and other activation reasons emit nothing.
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit ShowWindowClicked();
    });
    // Refresh runs before show, so the icon first appears with the current picture and tooltip.
    Refresh();
    icon_->show();
}

void TTrayIcon::ShowConnection(bool connected) {
    connected_ = connected;
    Refresh();
}

void TTrayIcon::ShowList(const QStringList& names, int selected) {
    // Entries are rebuilt only when the names change; an unchanged list keeps its actions and only
    // moves the check.
    if (names != names_) {
        names_ = names;
        for (QAction* a : std::as_const(profileActions_)) {
            menu_->removeAction(a);
            delete a;
        }
        profileActions_.clear();
        for (int i = 0; i < names_.size(); ++i) {
            auto* a = new QAction(MenuText(names_[i]), profileGroup_);
            a->setObjectName(QStringLiteral("mTrayProfile%1").arg(i));
            a->setCheckable(true);
            // The check moves only when the profile controller says the selection did: a pick
            // it turns down (the user keeps the changes not yet applied) leaves it where it was.
            connect(a, &QAction::triggered, this, [this, i] {
                // The exclusive group has already checked the picked entry, so this puts the check
                // back on the last confirmed selection before the owner hears of the pick.
                ShowSelection(selected_);
                emit ProfilePicked(i);
            });
            profileActions_.append(a);
        }
        menu_->insertActions(profilesEnd_, profileActions_);
    }
    ShowSelection(selected);
}

void TTrayIcon::ShowSelection(int index) {
    // An index outside the entries, such as 5 with three profiles, becomes -1 and leaves every
    // entry unchecked.
    selected_ = index >= 0 && index < profileActions_.size() ? index : -1;
    for (int i = 0; i < profileActions_.size(); ++i) profileActions_[i]->setChecked(i == selected_);
    Refresh();
}

bool TTrayIcon::ShowMessage(const QString& title, const QString& text) {
    if (!icon_ || !QSystemTrayIcon::supportsMessages()) return false;
    icon_->showMessage(title, text, Icon());
    // Only messages actually handed to the tray are recorded.
    messages_ << text;
    return true;
}

QIcon TTrayIcon::Icon() const { return connected_ ? connectedIcon_ : disconnectedIcon_; }

QString TTrayIcon::ToolTip() const {
    QString tip = QStringLiteral("DravoWheelConfig \u2014 wheel base ") +
                  (connected_ ? QStringLiteral("connected") : QStringLiteral("not connected"));
    // selected_ is only ever an index into profileActions_, which ShowList builds with one entry
    // per name, so it indexes names_ too.
    if (selected_ >= 0) tip += QStringLiteral("\nProfile: ") + names_[selected_];
    return tip;
}

void TTrayIcon::Refresh() {
    // The separator shows only between a profile list and Show window; the picture and tooltip
    // change only while a tray icon exists.
    profilesEnd_->setVisible(!profileActions_.isEmpty());
    if (!icon_) return;
    icon_->setIcon(Icon());
    icon_->setToolTip(ToolTip());
}

}  // namespace dravo

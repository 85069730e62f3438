#pragma once
// The program's place in the system tray: an icon that shows whether the wheel base is
// connected, a tooltip that says so and names the active profile, and a menu that lists the
// profiles to pick (the active one checked), then "Show window" and "Quit".
//
// The menu and the icon's state exist whether or not the desktop has a tray; the icon goes into
// the tray only when the owner says there is one (SetInTray). It shows what it is given and
// reports what the user did: picking a profile, showing the window or quitting is the owner's.
#include <QIcon>
#include <QObject>
#include <QStringList>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

namespace dravo {

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    // Puts the icon into the tray, or takes it out.
    void SetInTray(bool inTray);
    bool InTray() const { return icon_ != nullptr; }

    void ShowConnection(bool connected);
    // The profile list with its selected entry (-1: none), and the selected entry alone.
    void ShowList(const QStringList& names, int selected);
    void ShowSelection(int index);
    // A message from the icon; false where no tray shows one (the owner tells another way).
    bool ShowMessage(const QString& title, const QString& text);
    // The messages shown so far, in order.
    const QStringList& Messages() const { return messages_; }

    bool Connected() const { return connected_; }
    QIcon Icon() const;
    QString ToolTip() const;
    QMenu* Menu() const { return menu_.get(); }
    // The profile entries, in list order.
    QList<QAction*> ProfileActions() const { return profileActions_; }
    QAction* ShowWindowAction() const { return showWindow_; }
    QAction* QuitAction() const { return quit_; }

signals:
    // An entry of the list was picked (the active one too: the window's list loads it again).
    void ProfilePicked(int index);
    // "Show window", or a click on the icon.
    void ShowWindowClicked();
    void QuitClicked();

private:
    void Refresh();

    std::unique_ptr<QMenu> menu_;  // a menu with no parent window: the tray shows it
    QActionGroup* profileGroup_ = nullptr;
    QList<QAction*> profileActions_;
    QAction* profilesEnd_ = nullptr;  // the separator after the list
    QAction* showWindow_ = nullptr;
    QAction* quit_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    QStringList names_;
    QStringList messages_;
    int selected_ = -1;
    bool connected_ = false;
    QIcon connectedIcon_, disconnectedIcon_;
};

}  // namespace dravo

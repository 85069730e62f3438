#pragma once
// Watches the system's device manager for hidraw nodes coming and going. hidapi has no hot-plug
// notice of its own; this tells the backend when to enumerate again.
#include <QObject>
#include <QString>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace dravo {

class UdevMonitor : public QObject {
    Q_OBJECT
public:
    explicit UdevMonitor(QObject* parent = nullptr);
    ~UdevMonitor() override;

    // False when no monitor could be set up, or when no device manager runs to send events
    // (as in many containers); the caller then falls back to enumerating periodically.
    bool isActive() const { return notifier_ != nullptr; }

signals:
    // A hidraw node was added, removed or changed (for example its permissions).
    void nodeChanged(const QString& action, const QString& devnode);

private:
    void receive();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace dravo

#pragma once
// At most one instance per user: the first holds a lock file and listens on a local socket;
// a second start finds the lock taken, asks the first to raise its window and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace dravo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the instance's key (the lock file and the socket are made from it).
    explicit SingleInstance(const QString& name = QStringLiteral("DravoWheelConfig"), QObject* parent = nullptr);
    // True for the first instance (it now listens); false when another instance runs and was
    // asked to come to the front.
    bool acquire();

signals:
    void raiseRequested();

private:
    QString name_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace dravo

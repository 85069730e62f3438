#pragma once
// An ordered list of name=value text pairs: the pending-request list (name = request id in
// decimal, value "1" pending / "0" acknowledged) and the profile-load progress list.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace dravo {

class NameValueList {
public:
    // The value of `name`, or empty text when absent.
    QString Value(const QString& name) const;
    // Sets the value; a new name is appended, an existing one keeps its place.
    void SetValue(const QString& name, const QString& value);
    bool Is(const QString& name, const QString& value) const { return Value(name) == value; }

    // Request ids as names.
    QString Value(int requestId) const { return Value(QString::number(requestId)); }
    void SetValue(int requestId, const QString& value) { SetValue(QString::number(requestId), value); }
    bool IsPending(int requestId) const;

    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // "name=value" lines in order.
    QStringList Lines() const;

private:
    std::vector<std::pair<QString, QString>> items_;
};

}  // namespace dravo

#pragma once
// "Apply as you move": while it is on, a change on the Base page goes to the wheel base as it
// happens, each record (the wheel base settings, the user effects) paced on its own to at most
// 20 writes a second, and the last value always sent. Only a record whose values differ from
// what the wheel base has, as far as the page knows, is written. QtCore only.
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "common/write_pacer.h"
#include "profiles/custom_profiles.h"

namespace dravo {

class WheelBaseLink;

class LiveApply : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{50};  // 20 writes a second per record

    // `edited`: the page's current records (nothing while a value on it is not valid);
    // `device`: the records the page last showed or sent, which the wheel base has.
    using RecordsSource = std::function<std::optional<profiles::ProfileRecords>()>;
    LiveApply(WheelBaseLink& link, RecordsSource edited, RecordsSource device, QObject* parent = nullptr);

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    // The page's values changed (by the user).
    void Edited();
    // What waits for its interval is sent now: before a question about unapplied changes, so
    // a move made a moment ago does not count as one.
    void Flush();

signals:
    // A record went to the wheel base: the page takes it as applied.
    void WheelBaseSent(const dravo::TWheelBaseConfig& record);
    void UserEffectSent(const dravo::TUserEffectConfig& record);

private:
    void WriteWheelBase();
    void WriteUserEffect();
    // One record of the page, when it is to be written now (the option on, a wheel base there,
    // and the record differing from the wheel base's).
    template <class Record>
    std::optional<Record> Due(Record profiles::ProfileRecords::*member) const;

    WheelBaseLink& link_;
    RecordsSource edited_;
    RecordsSource device_;
    bool enabled_ = false;
    WritePacer wheelBase_;
    WritePacer userEffect_;
};

}  // namespace dravo

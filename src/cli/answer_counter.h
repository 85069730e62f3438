#pragma once
// Counts the wheel base's answers by request id: every response on its command interface that
// carries a request id, seen after the link has handled it (so the link's acknowledgement has
// gone out when the count moves). A command waits for the count of its request to move.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <span>

#include "device/hid_controller.h"
#include "device/response.h"
#include "device/wheelbase_link.h"

namespace dravo::cli {

class AnswerCounter : public QObject {
public:
    // Connect it after the device router, so the link sees each report first.
    AnswerCounter(HidController& hid, WheelBaseLink& link, QObject* parent = nullptr) : QObject(parent) {
        connect(&hid, &HidController::DeviceData, this,
                [this, &link](const HidDeviceRef& dev, quint8 reportId, const QByteArray& data) {
                    if (!dev || dev != link.CurrentWheelBase() || reportId != protocol::kResponseReportId) return;
                    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.constData()),
                                                         static_cast<size_t>(data.size()));
                    if (const auto response = ParseResponse(bytes, 0);
                        response && response->requestId != protocol::RqUnasked)
                        ++counts_[response->requestId];
                });
    }

    int Count(uint8_t requestId) const { return counts_.value(requestId, 0); }

private:
    QHash<uint8_t, int> counts_;
};

}  // namespace dravo::cli

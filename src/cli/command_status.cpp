// The commands that look at what is connected: status and the connection check.
#include "cli/command_context.h"
#include "cli/command_run.h"
#include "common/functions.h"
#include "device/connection_check.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "profiles/profile_controller.h"

namespace dravo::cli {

// --- Status -----------------------------------------------------------------------------------

void CommandRun::Status() {
    // Any argument ends the command with the usage code before a device is started, so Done comes
    // before Start returns.
    if (!request_.args.isEmpty()) return Fail(kExitUsage, QStringLiteral("status takes no arguments."));
    // Discovery is started here and not before, so a usage error never opens a device.
    ctx_.StartDevices();
    // Both outcomes go on to StatusWheelBase: when discovery does not complete within its bound,
    // the report still lists whatever has been found by then.
    Await([this] { return ctx_.DevicesDiscovered(); }, options_.discoveryTimeoutMs, [this] { StatusWheelBase(); },
          [this] { StatusWheelBase(); });
}

void CommandRun::StatusWheelBase() {
    WheelBaseLink& link = ctx_.WheelBase();
    // The shifter rows are taken at the moment this runs, numbered from 1, and handed to
    // StatusShifters. It runs at once when no wheel base is connected, and otherwise only after
    // the wheel base is ready.
    const auto shifters = [this] {
        QList<HidDeviceRef> pending;
        for (int row = 1; row <= ctx_.Shifters().Count(); ++row) pending << ctx_.Shifters().DeviceAt(row);
        StatusShifters(pending);
    };
    // With no connected wheel base, statusWheelBase_ stays empty, which StatusDone turns into a
    // JSON null and uses to tell whether any device was found.
    if (!link.Connected()) {
        statusLines_ << (WheelBaseBlocked() ? QStringLiteral("Wheel base: plugged in, but this user cannot write to it")
                                            : QStringLiteral("Wheel base: none found"));
        return shifters();
    }
    // WheelBaseReady needs the firmware, both records and the motor configuration. If they do not
    // all come within the bound, the whole command ends in NoAnswer and the shifters are not
    // reported.
    Await([this] { return ctx_.WheelBaseReady(); }, options_.answerTimeoutMs,
          [this, shifters] {
              const HidDeviceRef& dev = ctx_.WheelBase().CurrentWheelBase();
              // A null device gives an empty name instead of being dereferenced.
              const QString name = dev ? dev->ProductName() : QString();
              const QString firmware = ctx_.WheelBase().FirmwareVersion();
              statusLines_ << QStringLiteral("Wheel base: %1, firmware %2").arg(name, firmware);
              statusWheelBase_ = {{QStringLiteral("name"), name}, {QStringLiteral("firmware"), firmware}};
              shifters();
          },
          [this] { NoAnswer(QStringLiteral("its firmware version and the settings of its profile")); });
}

void CommandRun::StatusShifters(QList<HidDeviceRef> pending) {
    ShifterLink& link = ctx_.Shifters();
    // Each shifter adds one text line and one JSON object; empty firmware prints as "unknown" in
    // the text and as null in the JSON.
    const auto add = [this](const HidDeviceRef& dev, const QString& firmware) {
        const QString id = Hex4(dev->ProductID());
        statusLines_ << QStringLiteral("Shifter: %1 [%2], firmware %3")
                            .arg(dev->ProductName(), id, firmware.isEmpty() ? QStringLiteral("unknown") : firmware);
        statusShifters_.append(
            QJsonObject{{QStringLiteral("name"), dev->ProductName()},
                        {QStringLiteral("productId"), id},
                        {QStringLiteral("firmware"), firmware.isEmpty() ? QJsonValue() : QJsonValue(firmware)}});
    };
    if (!options_.mayChooseShifters) {
        // The window's own choice stays: only the chosen shifter's firmware is known.
        for (const HidDeviceRef& dev : pending) {
            const bool chosen = dev == link.CurrentShifter() && link.FirmwareVersion() != QLatin1String("0.0.0.0");
            add(dev, chosen ? link.FirmwareVersion() : QString());
        }
        return StatusDone();
    }
    // An empty list ends the recursion. The last shifter chosen is acknowledged, and StatusDone
    // waits until the queued writes have ended.
    if (pending.isEmpty()) {
        // The shifter asked last stops streaming its position.
        if (link.CurrentShifter()) link.Acknowledge();
        return AfterWrites([this] { StatusDone(); });
    }
    const HidDeviceRef dev = pending.takeFirst();
    int row = -1;
    // The row is looked up again because the list can change while earlier shifters are being
    // asked; a device no longer listed is skipped.
    for (int r = 1; r <= link.Count(); ++r)
        if (link.DeviceAt(r) == dev) row = r;
    if (row < 0) return StatusShifters(pending);  // gone meanwhile
    link.SetReportsWanted(true);
    // The answer count is taken before Select, so only an answer to this choice counts: with 3
    // answers so far, the wait holds once there are 4.
    const int answers = shifterAnswers_;
    link.Select(row);
    Await([this, answers] { return shifterAnswers_ > answers; }, options_.answerTimeoutMs,
          [this, dev, pending, add] {
              add(dev, ctx_.Shifters().FirmwareVersion());
              // Its configuration answer ends the exchange the choice began.
              Await([this] { return !ctx_.Shifters().LoadPending(); }, options_.answerTimeoutMs,
                    [this, pending] { StatusShifters(pending); }, [this, pending] { StatusShifters(pending); });
          },
          [this, dev, pending, add] {
              // An unanswered shifter is still listed, with no firmware, and the rest are asked.
              // StatusDone then exits with kExitNoAnswer.
              statusUnanswered_ = true;
              add(dev, QString());
              StatusShifters(pending);
          });
}

void CommandRun::StatusDone() {
    ProfileController& p = ctx_.Profiles();
    // Nothing found at all, counting a blocked wheel base when no shifter is present, is
    // kExitNoDevice.
    if (statusWheelBase_.isEmpty() && statusShifters_.isEmpty())
        return Fail(
            kExitNoDevice,
            QStringLiteral("No Dravo device was found. Run \"%1 check\" to see why.").arg(options_.programName));
    if (statusShifters_.isEmpty()) statusLines_ << QStringLiteral("Shifters: none found");
    statusLines_ << QStringLiteral("Active profile: %1").arg(ProfileText(p.Selected()));
    const QJsonObject json{
        {QStringLiteral("wheelBase"), statusWheelBase_.isEmpty() ? QJsonValue() : QJsonValue(statusWheelBase_)},
        {QStringLiteral("shifters"), statusShifters_},
        {QStringLiteral("activeProfile"), ProfileJson(p.Selected())}};
    const QString text = statusLines_.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The report is stored in result_ before Fail, so it is still printed. The seconds show at
    // most 3 significant digits: 5000 ms becomes "5".
    if (statusUnanswered_) {
        result_.text = text;
        result_.json = json;
        return Fail(kExitNoAnswer,
                    QStringLiteral("A shifter did not answer within %1 s.").arg(QString::number(options_.answerTimeoutMs / 1000.0, 'g', 3)));
    }
    Succeed(text, json);
}

// --- Connection check ---------------------------------------------------------------------------

void CommandRun::RunCheck() {
    if (!request_.args.isEmpty()) return Fail(kExitUsage, QStringLiteral("check takes no arguments."));
    // reportOnly_ marks a refusal as a fact of the report, not a failure.
    reportOnly_ = true;
    ctx_.StartDevices();
    // The check reports what it finds: no answer is an error here, only a fact of the report.
    const auto firmware = [this] {
        ShifterLink& shifters = ctx_.Shifters();
        // No shifter is chosen when the window owns them, when one is already chosen or when none
        // is present. Otherwise row 1 is chosen, and the wait needs both a new firmware answer and
        // the end of its configuration load.
        if (!options_.mayChooseShifters || shifters.CurrentShifter() || shifters.Count() == 0) return CheckReport();
        shifters.SetReportsWanted(true);
        const int answers = shifterAnswers_;
        shifters.Select(1);
        Await([this, answers] { return shifterAnswers_ > answers && !ctx_.Shifters().LoadPending(); },
              options_.answerTimeoutMs, [this] { CheckReport(); }, [this] { CheckReport(); });
    };
    Await([this] { return ctx_.DevicesDiscovered(); }, options_.discoveryTimeoutMs,
          [this, firmware] {
              // Every branch, whether timed out or not, ends in CheckReport, so the check never
              // fails for want of an answer.
              if (!ctx_.WheelBase().Connected()) return firmware();
              Await([this] { return ctx_.WheelBase().FirmwareVersion() != QLatin1String("0.0.0.0"); },
                    options_.answerTimeoutMs, firmware, firmware);
          },
          [this, firmware] { firmware(); });
}

void CommandRun::CheckReport() {
    // A refusal met while looking is part of the report, not the command's failure.
    deviceError_.clear();
    // The probe reads the HID controller's device list each time it asks, copying the info of each
    // device.
    ConnectionProbe probe = ConnectionProbe::System([this] {
        std::vector<HidDeviceInfo> out;
        for (const HidDeviceRef& d : ctx_.Hid().Devices()) out.push_back(d->Info());
        return out;
    });
    // The firmware versions are taken as the links hold them now; with no answer they may still be
    // 0.0.0.0.
    probe.wheelBaseFirmware = ctx_.WheelBase().FirmwareVersion();
    probe.shifterFirmware = ctx_.Shifters().FirmwareVersion();
    const ConnectionReport report = ConnectionCheck(probe).Run();

    // The same text, a header naming the program, the settings file and the logs folder followed
    // by the report, goes into the JSON "report" field.
    const QString text =
        ConnectionReportHeader(options_.programName, ctx_.SettingsFile(), ctx_.LogsDir()) + report.Text();

    QJsonArray devices;
    for (const DeviceFinding& d : report.devices) {
        devices.append(QJsonObject{{QStringLiteral("name"), d.info.productName},
                                   {QStringLiteral("role"), d.role},
                                   {QStringLiteral("productId"), Hex4(d.info.productId)},
                                   {QStringLiteral("node"), d.node.isEmpty() ? QJsonValue() : QJsonValue(d.node)},
                                   {QStringLiteral("usable"), d.usable()}});
    }
    QJsonArray problems;
    for (const ConnectionReport::Problem& p : report.problems)
        problems.append(QJsonObject{{QStringLiteral("what"), p.what}, {QStringLiteral("fix"), p.fix}});
    // Empty strings become null, so a program sees an absent value instead of "".
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    const QJsonObject json{{QStringLiteral("allFine"), report.AllFine()},
                           {QStringLiteral("devices"), devices},
                           {QStringLiteral("udevRule"), orNull(report.ruleFile)},
                           {QStringLiteral("udevRunning"), report.udevRunning},
                           {QStringLiteral("wheelBaseFirmware"), orNull(report.wheelBaseFirmware)},
                           {QStringLiteral("shifterFirmware"), orNull(report.shifterFirmware)},
                           {QStringLiteral("problems"), problems},
                           {QStringLiteral("report"), text}};
    // When something is not fine, the report is kept and the command exits with kExitNoDevice. The
    // message counts the problems: 1 gives "a problem", 3 gives "3 problems".
    if (report.AllFine()) return Succeed(text, json);
    result_.text = text;
    result_.json = json;
    Fail(kExitNoDevice,
         report.problems.size() == 1
             ? QStringLiteral("The check found a problem (see the report).")
             : QStringLiteral("The check found %1 problems (see the report).").arg(report.problems.size()));
}

}  // namespace dravo::cli

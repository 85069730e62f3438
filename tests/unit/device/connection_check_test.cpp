// The connection check over the HID controller fed by the scripted test backend, with a
// temporary folder of udev rules and stand-in answers for the device nodes' access.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

#include "device/connection_check.h"
#include "device/hid_controller.h"
#include "e2e/fake_backend.h"

namespace dravo {
namespace {

using test::FakeBackend;
using P = ConnectionProblem;

// Ids the devices are plugged under; the access map and the report's node fields are keyed by
// these paths.
const QString kCmd = QStringLiteral("/dev/hidraw3");
const QString kData = QStringLiteral("/dev/hidraw4");
const QString kShifter = QStringLiteral("/dev/hidraw7");
// A rule line naming vendor id 6699 with the uaccess tag. Writing it into the etc or usr folder
// makes the rule present.
const QByteArray kRule = "SUBSYSTEM==\"hidraw\", KERNEL==\"hidraw*\", ATTRS{idVendor}==\"6699\", TAG+=\"uaccess\"\n";

class ConnectionCheckTest : public ::testing::Test {
protected:
    // Creates both rule folders before anything reads them. The FakeBackend is then moved into the
    // HidController, which owns it from here on; fake keeps a raw pointer for plugging devices and
    // inspecting writes.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (const char* sub : {"etc", "usr"}) ASSERT_TRUE(QDir(tmp.path()).mkpath(QLatin1String(sub)));
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        hid = std::make_unique<HidController>(std::move(backend));
    }

    // Rule folders live inside tmp, so every test starts with empty folders that are removed
    // afterwards.
    QString Folder(const char* sub) const { return tmp.filePath(QLatin1String(sub)); }

    // Overwrites any earlier file of that name. An empty text gives an empty file, which the
    // masking test uses.
    void WriteRule(const char* sub, const QString& name, const QByteArray& text) {
        QFile f(QDir(Folder(sub)).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The usual set: the wheel base's two interfaces and a shifter.
    void PlugAll() {
        fake->plug(FakeBackend::WheelCommand(kCmd));
        fake->plug(FakeBackend::WheelData(kData));
        fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Shifter"), kShifter));
    }

    // Builds a ConnectionProbe whose every answer comes from fixture state, so a test describes
    // the system by setting fields before calling Run. Devices come from the controller's current
    // list. Rule folders are passed etc first, then usr, and the masking test depends on that
    // order.
    ConnectionReport Run() {
        ConnectionProbe probe;
        probe.devices = [this] {
            std::vector<HidDeviceInfo> out;
            for (const auto& d : hid->Devices()) out.push_back(d->Info());
            return out;
        };
        // Only the udev control path exists, and only while udevRunning is set; every other path
        // is reported missing.
        probe.exists = [this](const QString& path) { return path == probe_udev && udevRunning; };
        probe.access = [this](const QString& path) { return access.value(path, NodeAccess::ReadWrite); };
        probe.ruleFolders = {Folder("etc"), Folder("usr")};
        probe.udevControl = probe_udev;
        probe.wheelBaseFirmware = wheelFirmware;
        probe.shifterFirmware = shifterFirmware;
        return ConnectionCheck(probe).Run();
    }

    // Reduces problems to their kinds, so comparisons ignore order and wording and count a
    // repeated kind once.
    static std::set<P> Kinds(const ConnectionReport& r) {
        std::set<P> out;
        for (const auto& p : r.problems) out.insert(p.kind);
        return out;
    }

    QTemporaryDir tmp;
    FakeBackend* fake = nullptr;
    std::unique_ptr<HidController> hid;
    // Nodes not in the map answer ReadWrite, so a test lists only the nodes it restricts.
    QMap<QString, NodeAccess> access;  // unlisted nodes: read and write
    // Read only through exists() for probe_udev; clearing it reports udev as not running.
    bool udevRunning = true;
    const QString probe_udev = QStringLiteral("/run/udev/control");
    // With these defaults left in place, the report text says the wheel base firmware is not
    // received yet.
    QString wheelFirmware = QStringLiteral("0.0.0.0");
    QString shifterFirmware = QStringLiteral("0.0.0.0");
};

// Besides the three devices of the vendor, a mouse of another vendor is plugged. The report must
// list only the three, in command, data, shifter order, and its text must not mention the mouse.
// The rule is reported by its full path in usr.
TEST_F(ConnectionCheckTest, AllFineNamesEveryInterfaceItsNodeAndTheRule) {
    WriteRule("usr", QStringLiteral("70-dravo.rules"), kRule);
    PlugAll();
    HidDeviceInfo other;  // another vendor's device is none of our business
    other.id = QStringLiteral("/dev/hidraw0");
    other.vendorId = 0x046d;
    other.productName = QStringLiteral("Mouse");
    fake->plug(other);
    wheelFirmware = QStringLiteral("1.4.2.0");
    shifterFirmware = QStringLiteral("2.0.1.3");

    const ConnectionReport r = Run();
    EXPECT_TRUE(r.AllFine());
    ASSERT_EQ(r.devices.size(), 3u);
    EXPECT_EQ(r.devices[0].role, QStringLiteral("wheel base, command interface"));
    EXPECT_EQ(r.devices[1].role, QStringLiteral("wheel base, data interface"));
    EXPECT_EQ(r.devices[2].role, QStringLiteral("shifter"));
    EXPECT_EQ(r.ruleFile, QDir(Folder("usr")).filePath(QStringLiteral("70-dravo.rules")));

    const QString text = r.Text();
    for (const QString& node : {kCmd, kData, kShifter}) EXPECT_TRUE(text.contains(node)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Mouse")));
    EXPECT_TRUE(text.contains(QStringLiteral("Wheel base: 1.4.2.0")));
    EXPECT_TRUE(text.contains(QStringLiteral("Shifter: 2.0.1.3")));
    EXPECT_TRUE(text.contains(QStringLiteral("udev: running")));
    EXPECT_TRUE(text.contains(QStringLiteral("all fine")));
}

// One case per verdict: what the system looks like, and the problems (and only those) reported.
struct VerdictCase {
    const char* name;
    bool devices;
    NodeAccess cmdAccess;
    NodeAccess dataAccess;
    bool rule;
    bool udev;
    // Compared as a set, so a case fails on any extra or missing kind.
    std::set<P> expected;
    const char* fixMentions;  // in the fix of the first problem
};

// Inherits the fixture, so each parameter runs on a fresh temporary folder and backend.
class ConnectionVerdictTest : public ConnectionCheckTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ConnectionVerdictTest, ReportsExactlyTheProblemsWithAFix) {
    const VerdictCase& c = GetParam();
    // The rule goes into etc here, the folder passed first.
    if (c.rule) WriteRule("etc", QStringLiteral("70-dravo.rules"), kRule);
    if (c.devices) PlugAll();
    // Access is set even when no devices are plugged; in the NoDevice case only NoDevice is
    // expected.
    access[kCmd] = c.cmdAccess;
    access[kData] = c.dataAccess;
    udevRunning = c.udev;

    const ConnectionReport r = Run();
    EXPECT_EQ(Kinds(r), c.expected);
    EXPECT_EQ(r.AllFine(), c.expected.empty());
    for (const auto& p : r.problems) {
        EXPECT_FALSE(p.what.isEmpty());
        EXPECT_FALSE(p.fix.isEmpty());
        // Each fix must appear in the report text right after the "What to do: " prefix.
        EXPECT_TRUE(r.Text().contains(QStringLiteral("What to do: ") + p.fix));
    }
    // Only the first problem's fix is checked for the hint, so the order of problems in the report
    // matters for the two-problem cases.
    if (!r.problems.empty()) {
        EXPECT_TRUE(r.problems.front().fix.contains(QLatin1String(c.fixMentions))) << r.problems.front().fix.toStdString();
    }
}

// In the AllFine case a read-only data interface is no problem. A read-only command interface, as
// in CommandInterfaceReadOnly, gives NoAccess.
const NodeAccess RW = NodeAccess::ReadWrite, RO = NodeAccess::ReadOnly, NONE = NodeAccess::None;

// Each case name becomes the test name suffix, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, ConnectionVerdictTest,
    ::testing::Values(
        VerdictCase{"AllFine", true, RW, RO, true, true, {}, ""},
        VerdictCase{"NoDevice", false, RW, RW, true, true, {P::NoDevice}, "lsusb -d 6699:"},
        VerdictCase{"NoAccessRuleNotApplied", true, NONE, NONE, true, true, {P::NoAccess}, "udevadm trigger"},
        VerdictCase{"CommandInterfaceReadOnly", true, RO, RO, true, true, {P::NoAccess}, "udevadm trigger"},
        VerdictCase{"NoAccessWithoutRule", true, NONE, NONE, false, true, {P::NoAccess, P::RuleMissing},
                    "Install the udev rule"},
        VerdictCase{"RuleMissingButAccessWorks", true, RW, RO, false, true, {P::RuleMissing}, "70-dravo.rules"},
        VerdictCase{"UdevNotRunning", true, RW, RO, true, false, {P::UdevNotRunning}, "systemd-udevd"},
        VerdictCase{"NoAccessWithoutUdev", true, NONE, RO, true, false, {P::NoAccess, P::UdevNotRunning},
                    "setfacl -m u:$USER:rw /dev/hidraw3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A commented line and a longer id such as 66990 leave RuleMissing. A rule in any file name whose
// active line names 6699 clears it and becomes ruleFile.
TEST_F(ConnectionCheckTest, AnyRuleNamingTheVendorCountsButNotAComment) {
    PlugAll();
    WriteRule("usr", QStringLiteral("50-comment.rules"), "# ATTRS{idVendor}==\"6699\" would go here\n");
    WriteRule("usr", QStringLiteral("60-other.rules"), "ATTRS{idVendor}==\"66990\", MODE=\"0666\"\n");
    EXPECT_TRUE(Run().Has(P::RuleMissing));

    WriteRule("usr", QStringLiteral("99-wheels.rules"), "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"6699\", MODE=\"0660\", GROUP=\"input\"\n");
    const ConnectionReport r = Run();
    EXPECT_FALSE(r.Has(P::RuleMissing));
    EXPECT_TRUE(r.ruleFile.endsWith(QLatin1String("99-wheels.rules")));
}

// An empty file in etc with the same name as the usr rule hides that rule. The rule is reported
// missing, maskedRule names the etc file, and the last problem's fix removes it with sudo rm.
TEST_F(ConnectionCheckTest, AnEmptyRuleOfTheSameNameInAnEarlierFolderSwitchesTheRuleOff) {
    PlugAll();
    WriteRule("usr", QStringLiteral("70-dravo.rules"), kRule);
    WriteRule("etc", QStringLiteral("70-dravo.rules"), "");
    const ConnectionReport r = Run();
    ASSERT_TRUE(r.Has(P::RuleMissing));
    const QString masked = QDir(Folder("etc")).filePath(QStringLiteral("70-dravo.rules"));
    EXPECT_EQ(r.maskedRule, masked);
    EXPECT_TRUE(r.problems.back().fix.contains(QStringLiteral("sudo rm ") + masked));

    // A link to /dev/null, the usual way to switch a rule off, is the same.
    ASSERT_TRUE(QFile::remove(masked));
    // The symlink replaces the empty file, so the same check covers this form of masking too.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), masked));
    EXPECT_EQ(Run().maskedRule, masked);
}

// Only the command interface is plugged and the firmware fields keep their defaults. The text must
// say the wheel base answer is still pending and that no shifter was found.
TEST_F(ConnectionCheckTest, FirmwareNotReceivedSaysWhy) {
    fake->plug(FakeBackend::WheelCommand(kCmd));
    WriteRule("etc", QStringLiteral("70-dravo.rules"), kRule);
    const QString text = Run().Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Wheel base: not received yet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Shifter: unknown (no shifter found)"))) << text.toStdString();
}

// A device whose id is not a node path gets an empty node. Its access follows the backend's
// accessible flag, false here, which yields NoAccess and a text naming the id.
TEST_F(ConnectionCheckTest, SimulatedDevicesHaveNoNodeAndKeepTheBackendsAccess) {
    WriteRule("etc", QStringLiteral("70-dravo.rules"), kRule);
    HidDeviceInfo blocked = FakeBackend::WheelCommand(QStringLiteral("sim-wheelbase-1-cmd"));
    blocked.accessible = false;
    fake->plug(blocked);
    const ConnectionReport r = Run();
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_TRUE(r.devices[0].node.isEmpty());
    EXPECT_EQ(r.devices[0].access, NodeAccess::None);
    EXPECT_TRUE(r.Has(P::NoAccess));
    EXPECT_TRUE(r.Text().contains(QStringLiteral("none (simulated or virtual device \"sim-wheelbase-1-cmd\")")));
}

// System answers from the real file system: exists and access look at the given path, and the
// first rule folder is /etc/udev/rules.d. A file the test just wrote reads as ReadWrite; a missing
// path reads as None.
TEST_F(ConnectionCheckTest, SystemProbeAnswersFromTheFileSystem) {
    const ConnectionProbe probe = ConnectionProbe::System({});
    EXPECT_TRUE(probe.exists(tmp.path()));
    EXPECT_FALSE(probe.exists(tmp.filePath(QStringLiteral("missing"))));
    WriteRule("etc", QStringLiteral("x.rules"), "x");
    const QString file = QDir(Folder("etc")).filePath(QStringLiteral("x.rules"));
    EXPECT_EQ(probe.access(file), NodeAccess::ReadWrite);
    EXPECT_EQ(probe.access(tmp.filePath(QStringLiteral("missing"))), NodeAccess::None);
    EXPECT_EQ(probe.ruleFolders.first(), QStringLiteral("/etc/udev/rules.d"));
}

}  // namespace
}  // namespace dravo

/*
 * Tests the pure helpers of the hidraw scan. DiffScan compares two device lists by node id and
 * yields removed ids and arrived entries. SplitInputReport separates a report id from the data
 * only when reports are numbered. AccessProblemMessage explains missing rights, but only for
 * devices of the project's vendor that need writing. Device builds one fully usable entry, and
 * each test changes a single field of it.
 */
#include "device/hid/hidraw_scan.h"

#include <gtest/gtest.h>
#include <vector>

#include "device/protocol.h"

namespace dravo {
namespace {

// Readable and writable with 64-byte reports in both directions, so each test only alters the
// field under test.
HidDeviceInfo Device(const QString& id, quint16 productId = protocol::kWheelBaseProductId) {
    HidDeviceInfo info;
    info.id = id;
    info.vendorId = protocol::kVendorId;
    info.productId = productId;
    info.productName = QStringLiteral("Wheel Base");
    info.readWrite = true;
    info.outputReportLength = 64;
    info.inputReportLength = 64;
    return info;
}

// Keeps the list order, so comparisons also check that arrivals come in current-scan order.
QStringList Ids(const std::vector<HidDeviceInfo>& infos) {
    QStringList ids;
    for (const auto& i : infos) ids.append(i.id);
    return ids;
}

TEST(DiffScan, ReportsNewDevicesAndGoneDevicesOnce) {
    const auto a = Device("/dev/hidraw0"), b = Device("/dev/hidraw1"), c = Device("/dev/hidraw2");
    // From an empty previous scan every device arrives, in the order of the current list.
    const ScanChanges first = DiffScan({}, {a, b});
    EXPECT_TRUE(first.removed.isEmpty());
    EXPECT_EQ(Ids(first.arrived), QStringList({"/dev/hidraw0", "/dev/hidraw1"}));

    // a is gone, b stays and is reported in neither list, c is new.
    const ScanChanges second = DiffScan({a, b}, {b, c});
    EXPECT_EQ(second.removed, QStringList({"/dev/hidraw0"}));
    EXPECT_EQ(Ids(second.arrived), QStringList({"/dev/hidraw2"}));

    // Only the order differs, so nothing changes: entries are matched by id, not by position.
    const ScanChanges same = DiffScan({b, c}, {c, b});
    EXPECT_TRUE(same.removed.isEmpty());
    EXPECT_TRUE(same.arrived.empty());
}

TEST(DiffScan, ANodeThatNowHoldsAnotherDeviceOrOtherRightsIsRemovedAndArrivesAgain) {
    const auto before = Device("/dev/hidraw3");
    auto replaced = Device("/dev/hidraw3", 0x7001);
    auto readOnly = Device("/dev/hidraw3");
    readOnly.readWrite = false;
    // Same node path but another product id, or lost write access, counts as a different device:
    // the old one is removed and the new one arrives.
    for (const auto& now : {replaced, readOnly}) {
        const ScanChanges changes = DiffScan({before}, {now});
        EXPECT_EQ(changes.removed, QStringList({"/dev/hidraw3"}));
        ASSERT_EQ(changes.arrived.size(), 1u);
        // The arrived entry is the new state, not the previous one.
        EXPECT_TRUE(SameDevice(changes.arrived[0], now));
    }
}

TEST(DiffScan, ARepeatedIdArrivesOnceWithItsFirstEntry) {
    auto first = Device("/dev/hidraw0");
    auto repeat = Device("/dev/hidraw0", 0x7000);
    // Two entries share an id in one scan: only the first, with the wheel base product id,
    // arrives.
    const ScanChanges changes = DiffScan({}, {first, repeat});
    ASSERT_EQ(changes.arrived.size(), 1u);
    EXPECT_EQ(changes.arrived[0].productId, protocol::kWheelBaseProductId);
    // The id is already known from first; repeat differs but is ignored as a duplicate, so nothing
    // arrives.
    EXPECT_TRUE(DiffScan({first}, {first, repeat}).arrived.empty());
}

// raw holds the bytes as read from the node; numbered tells whether the descriptor uses report
// ids; expected is the id and data, or nullopt when the input is refused.
struct SplitCase {
    const char* name;
    std::vector<uint8_t> raw;
    bool numbered;
    std::optional<std::pair<int, QByteArray>> expected;
};

class SplitInputReportTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitInputReportTest, SplitsOffTheReportIdOnlyWhenReportsAreNumbered) {
    const auto& c = GetParam();
    // Numbered: {65, 1, 2, 3} gives id 65 and data 01 02 03. Unnumbered: the id is 0 and every
    // byte, the first included, is data. An empty numbered read has no id byte and is refused.
    const auto report = SplitInputReport(c.raw, c.numbered);
    ASSERT_EQ(report.has_value(), c.expected.has_value());
    if (!report) return;
    EXPECT_EQ(report->reportId, c.expected->first);
    EXPECT_EQ(report->data, c.expected->second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitInputReportTest,
    testing::Values(SplitCase{"Numbered", {65, 1, 2, 3}, true, {{65, QByteArray("\x01\x02\x03", 3)}}},
                    SplitCase{"NumberedIdOnly", {1}, true, {{1, QByteArray()}}},
                    SplitCase{"NumberedEmpty", {}, true, std::nullopt},
                    SplitCase{"Unnumbered", {65, 0, 2}, false, {{0, QByteArray("\x41\x00\x02", 3)}}},
                    SplitCase{"UnnumberedEmpty", {}, false, {{0, QByteArray()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An inaccessible wheel base gets a message with its name, ids, node path, the rule file, the
// target folder, the reload command and the advice to re-plug.
TEST(AccessProblemMessage, NamesTheDeviceAsAPermissionProblemAndGivesTheFix) {
    auto info = Device("/dev/hidraw5");
    info.accessible = false;
    info.readWrite = false;
    const QString message = AccessProblemMessage(info);
    for (const char* part : {"Permission problem", "\"Wheel Base\"", "6699:6000", "/dev/hidraw5", "70-dravo.rules",
                             "/etc/udev/rules.d",
                             "sudo udevadm control --reload-rules && sudo udevadm trigger", "re-plug"})
        EXPECT_TRUE(message.contains(QLatin1String(part))) << part << " missing in " << message.toStdString();
}

TEST(AccessProblemMessage, NamesTheRuleWhereItIsAndWhatIsLeftToDo) {
    struct Case {
        const char* installedRule;
        std::vector<const char*> present, absent;
    };
    // The wording depends on where the rule was found. With no installed path it says to install
    // the rule from the source tree. A rule in a folder udev reads is reported as installed. A
    // rule elsewhere must be copied into /etc/udev/rules.d.
    const Case cases[] = {
        {"",  // a build tree
         {"install the udev rule 70-dravo.rules (dist/linux/70-dravo.rules) into /etc/udev/rules.d"},
         {"is installed"}},
        {"/usr/lib/udev/rules.d/70-dravo.rules",  // the Debian package
         {"The udev rule /usr/lib/udev/rules.d/70-dravo.rules is installed", "seat"},
         {"dist/linux", "/etc/udev/rules.d", "copy"}},
        {"/usr/local/lib/udev/rules.d/70-dravo.rules",  // cmake --install with the default prefix
         {"The udev rule /usr/local/lib/udev/rules.d/70-dravo.rules is installed"},
         {"dist/linux", "/etc/udev/rules.d"}},
        {"/opt/dravo/lib/udev/rules.d/70-dravo.rules",  // a prefix udev does not read
         {"copy the udev rule /opt/dravo/lib/udev/rules.d/70-dravo.rules into /etc/udev/rules.d"},
         {"dist/linux", "is installed"}},
    };
    auto info = Device("/dev/hidraw5");
    info.accessible = false;
    for (const Case& c : cases) {
        const QString message = AccessProblemMessage(info, QLatin1String(c.installedRule));
        // Every case keeps the same opening, reload command and re-plug advice; only the rule
        // sentence varies.
        EXPECT_TRUE(message.startsWith("Permission problem: \"Wheel Base\"")) << message.toStdString();
        EXPECT_TRUE(message.contains("\"sudo udevadm control --reload-rules && sudo udevadm trigger\"")) << message.toStdString();
        EXPECT_TRUE(message.contains("re-plug the device")) << message.toStdString();
        for (const char* part : c.present) EXPECT_TRUE(message.contains(QLatin1String(part))) << part << " missing in " << message.toStdString();
        for (const char* part : c.absent) EXPECT_FALSE(message.contains(QLatin1String(part))) << part << " in " << message.toStdString();
    }
}

TEST(AccessProblemMessage, OnlyWhereTheDeviceCannotDoItsJob) {
    auto readOnlyCommand = Device("/dev/hidraw1");
    readOnlyCommand.readWrite = false;
    // The device has a 64-byte output report but no write access, so it cannot be configured and
    // gets a message.
    EXPECT_TRUE(AccessProblemMessage(readOnlyCommand).contains("cannot be configured"));

    EXPECT_TRUE(AccessProblemMessage(Device("/dev/hidraw1")).isEmpty());
    auto inputOnly = Device("/dev/hidraw2");  // second interface: nothing to write to it
    inputOnly.readWrite = false;
    inputOnly.outputReportLength = 0;
    // With an output report length of 0 there is nothing to write, so missing write access is not
    // a problem and the message is empty.
    EXPECT_TRUE(AccessProblemMessage(inputOnly).isEmpty());
    auto foreign = Device("/dev/hidraw3");
    foreign.vendorId = 0x046D;
    foreign.accessible = false;
    // A device of another vendor gets no message even when inaccessible.
    EXPECT_TRUE(AccessProblemMessage(foreign).isEmpty());
}

}  // namespace
}  // namespace dravo

// dravoctl end to end, in process, against the simulated wheel base and shifter: the bytes the
// device took for each command, what a later run reads back, the settings and profile files it
// shares with the window, every exit code, bad fields and values, and one run through the device
// socket.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "cli/dravoctl.h"
#include "device/protocol.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_share.h"
#include "settings/oskel_config.h"
#include "shifter_model.h"
#include "simulated_bus.h"
#include "socket_bus_server.h"
#include "unit/cli/cli_test_support.h"
#include "unit/settings/settings_test_support.h"
#include "unit/sim/sim_test_support.h"
#include "wait_limits.h"
#include "wheelbase_model.h"

namespace dravo {
namespace {

using clitest::Outcome;
using profiles::ProfileRecords;
namespace proto = protocol;

// Turns a record's encoded bytes into a QByteArray, so it can be compared with the payload of a
// captured output report, which starts after the 8-byte header.
template <typename Record>
QByteArray Payload(const Record& record) {
    const auto bytes = record.encode();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Each test gets a fresh simulated bus with one wheel base and one shifter, plus a temporary
// folder for settings, profiles and logs. State on the bus and in that folder lasts across every
// Run within the test, as a real device and a real settings file would.
class DravoctlTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir and bus exist before SetUp; env is assigned
    // here because TestEnvironment needs both of them.
    void SetUp() override {
        simtest::EnsureApp();
        wheel = bus.addWheelBase();
        // The shifter is added with product id 0x7000, which status later prints as "[7000]" and
        // --json reports as the productId string "7000".
        shifter = bus.addShifter(0x7000);
        env = clitest::TestEnvironment(dir, &bus);
    }

    // Every run goes through the member env, so a test that changes env.run (for example
    // afterConnect) changes every later Run in that test.
    Outcome Run(const QStringList& args) { return clitest::Run(env, args); }

    // Replaces the whole settings file with the given INI text; a failed open aborts only this
    // helper, through ASSERT_TRUE.
    void WriteSettings(const QByteArray& text) {
        QFile f(env.settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString Setting(const QString& section, const QString& key) {
        TOskelConfig config;
        config.SetPath(env.settingsFile);
        return config.ReadString(section, key, QStringLiteral("<none>"));
    }
    // The wheel base model behind the command interface, where tests seed slot contents and read
    // back what the device took.
    sim::WheelBaseModel* Model() const { return bus.wheelBase(wheel.command); }
    // The write commands (command 1) the wheel base took, of one data type.
    QList<QByteArray> Writes(uint8_t dataType) const {
        // Report layout as read here: byte 0 is the report id, byte 2 the slot, byte 3 the
        // command, byte 4 the data type, and the record payload begins at byte 8. Reports of 8
        // bytes or fewer carry no payload and are skipped.
        QList<QByteArray> out;
        for (const QByteArray& r : bus.outputReports(wheel.command))
            if (r.size() > 8 && uint8_t(r[3]) == proto::CmdWrite && uint8_t(r[4]) == dataType) out << r;
        return out;
    }
    // Every report on the command interface with the given command code, such as CmdLoad, CmdSave
    // or CmdCentre; byte 2 of each holds the slot.
    QList<QByteArray> Commands(uint8_t code) const { return bus.commands(wheel.command, code); }

    QTemporaryDir dir;
    sim::SimulatedBus bus;
    sim::WheelBaseIds wheel;
    QString shifter;
    cli::Environment env;
};

// --- range, set, get ------------------------------------------------------------------------

TEST_F(DravoctlTest, RangeWritesTheProfileAsThePageShowsItWithTheNewRange) {
    TWheelBaseConfig stored;
    // Gains are stored in hundredths of a percent: 6543 prints as 65 % (as the later get shows),
    // yet range must send back 6543 and not 6500.
    stored.totalForceGain = 6543;  // between whole percents: untouched, it goes back as it came
    stored.damperFilter = 300;
    stored.qFactor = 1.2345678f;  // a float goes back bit for bit
    // Slot 6 is where device profile 1, the default active profile, is held.
    Model()->setWheelBaseConfig(6, stored);
    TUserEffectConfig effects;
    effects.springForce = 2500;
    effects.enableFriction = false;
    Model()->setUserEffectConfig(6, effects);

    // Only the angle changes, but both records are written, once each, with every other field
    // exactly as the slot held it.
    const Outcome o = Run({"range", "540"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("steeringAngle=540\u00b0\n"));

    TWheelBaseConfig expected = stored;
    expected.steeringAngle = 540;
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    const QByteArray w = Writes(DtWheelBaseConfig)[0];
    EXPECT_EQ(uint8_t(w[0]), proto::kCommandReportId);
    EXPECT_EQ(uint8_t(w[2]), 6) << "the slot of the active profile";
    // Compares the whole payload with the stored record plus the new angle, which proves no field
    // was rounded through the displayed units.
    EXPECT_EQ(w.mid(8, TWheelBaseConfig::kSize), Payload(expected));
    ASSERT_EQ(Writes(DtUserEffectConfig).size(), 1);
    EXPECT_EQ(Writes(DtUserEffectConfig)[0].mid(8, TUserEffectConfig::kSize), Payload(effects));
    EXPECT_EQ(Model()->activeWheelBaseConfig(), expected);
    EXPECT_EQ(Model()->rejectedWrites(), 0);
    // Connecting reads the active slot's records without issuing a load, so the device's current
    // state is not disturbed.
    EXPECT_TRUE(Commands(proto::CmdLoad).isEmpty()) << "connecting loads nothing";
    EXPECT_TRUE(Commands(proto::CmdSave).isEmpty()) << "range applies, it does not save";

    // A later run reads what the device holds now.
    const Outcome get = Run({"get", "steeringAngle", "totalForceGain", "qFactor"});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    // The qFactor float is printed with all the digits needed to round-trip, and the gain is
    // rounded to a whole percent for display.
    EXPECT_EQ(get.out, QStringLiteral("steeringAngle=540\u00b0\ntotalForceGain=65 %\nqFactor=1.2345678\n"));
}

TEST_F(DravoctlTest, SetChangesTheNamedFieldsInThePageUnitsAndApplies) {
    // Plain names and names prefixed with their record are both accepted, and output echoes each
    // field in the order it was given. damperGain exists in both records, so it appears here only
    // in prefixed form.
    const Outcome o = Run({"set", "totalForceGain=65", "usereffects.springGain=40", "reverseForce=true", "qFactor=1.25",
                           "wheelbase.damperGain=70", "damperFilter=1250"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("totalForceGain=65 %\nusereffects.springGain=40 %\nreverseForce=true\nqFactor=1.25\n"
                                    "wheelbase.damperGain=70 %\ndamperFilter=1250 Hz\n"));
    TWheelBaseConfig wheelBase;
    // Percent inputs become hundredths: 65 becomes 6500 and 70 becomes 7000; the frequency
    // damperFilter=1250 is taken unchanged, in Hz.
    wheelBase.totalForceGain = 6500;
    wheelBase.reverseForce = true;
    wheelBase.qFactor = 1.25f;
    wheelBase.damperGain = 7000;
    wheelBase.damperFilter = 1250;
    TUserEffectConfig effects;
    effects.springGain = 4000;
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    EXPECT_EQ(Writes(DtWheelBaseConfig)[0].mid(8, TWheelBaseConfig::kSize), Payload(wheelBase));
    ASSERT_EQ(Writes(DtUserEffectConfig).size(), 1);
    EXPECT_EQ(Writes(DtUserEffectConfig)[0].mid(8, TUserEffectConfig::kSize), Payload(effects));
    // Both records end up in slot 6 with only the named fields changed from their defaults.
    EXPECT_EQ(Model()->wheelBaseConfig(6), wheelBase);
    EXPECT_EQ(Model()->userEffectConfig(6), effects);
}

TEST_F(DravoctlTest, GetListsEveryFieldAndAnswersJson) {
    const Outcome all = Run({"get"});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    // Unfiltered get prints every field in a fixed order, starting with the device defaults:
    // qFactor 0.7071, angle 900, stopForce 1500 shown as 15.00 %.
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("qFactor=0.7071\npeakGain=0\nsteeringAngle=900\u00b0\nstopForce=15.00 %\n")))
        << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("\nwheelbase.damperGain=100 %\n")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("\nusereffects.damperGain=100 %\n")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("\ndamperFilter=200 Hz\n")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("\nenableSpring=true\n")));
    // Forty lines means forty fields listed across both records.
    EXPECT_EQ(all.out.count(QLatin1Char('\n')), 40);

    const Outcome json = Run({"--json", "get", "steeringAngle", "usereffects.springGain", "qFactor"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // With --json, the answer wraps the values by record and adds ok, exitCode and the active
    // profile, numbered from 1.
    EXPECT_EQ(json.json[QStringLiteral("ok")], true);
    EXPECT_EQ(json.json[QStringLiteral("exitCode")], 0);
    EXPECT_EQ(json.json[QStringLiteral("wheelbase")][QStringLiteral("steeringAngle")], 900);
    EXPECT_EQ(json.json[QStringLiteral("wheelbase")][QStringLiteral("qFactor")], 0.7071);
    EXPECT_EQ(json.json[QStringLiteral("usereffects")][QStringLiteral("springGain")], 100);
    EXPECT_EQ(json.json[QStringLiteral("profile")][QStringLiteral("number")], 1);
}

TEST_F(DravoctlTest, ABadFieldOrValueIsNamedAndNothingIsSent) {
    // Each refused command must exit with 2, name the problem on standard error and print nothing
    // to standard output.
    const auto refused = [&](const QStringList& args, const QString& expected) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(expected)) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty());
    };
    refused({"range", "2000"}, QStringLiteral("steeringAngle: 2000 is out of range; allowed: 180 to 1080 (degrees)."));
    refused({"range", "wide"}, QStringLiteral("steeringAngle: 'wide' is not a whole number"));
    refused({"set", "turbo=1"}, QStringLiteral("'turbo' is not a setting of the wheel base"));
    // A bare name that belongs to both records is ambiguous, and the message lists both qualified
    // forms.
    refused({"set", "damperGain=5"}, QStringLiteral("wheelbase.damperGain or usereffects.damperGain"));
    refused({"set", "totalForceGain=150"}, QStringLiteral("totalForceGain: 150 is out of range; allowed: 0 to 100"));
    // One bad value refuses the whole command, including the valid steeringAngle before it.
    refused({"set", "steeringAngle=540", "minForce=lots"},
            QStringLiteral("minForce: 'lots' is not a percentage with up to two decimal places"));
    // Three decimal places is finer than the 0.01 step, so the value is refused as not a
    // percentage at all.
    refused({"set", "stopForce=15.555"}, QStringLiteral("stopForce: '15.555' is not a percentage"));
    refused({"set", "stopForce=150"},
            QStringLiteral("stopForce: 150 is out of range; allowed: 0.00 to 100.00 (percent, in steps of 0.01)"));
    // The raw form is range-checked too: 100 % is 10000 raw, so 10001raw is over the limit.
    refused({"set", "stopForce=10001raw"}, QStringLiteral("stopForce: 10001raw is out of range"));
    refused({"set", "totalForceGain=10001raw"}, QStringLiteral("totalForceGain: 10001raw is out of range"));
    refused({"set", "steeringAngle"}, QStringLiteral("is not FIELD=VALUE"));
    refused({"set", "enableTelemetryFfb=true"}, QStringLiteral("enableTelemetryFfb cannot be changed"));
    refused({"get", "turbo"}, QStringLiteral("'turbo'"));
    // The bus logged nothing from the refused runs, so validation happens before any report is
    // sent.
    EXPECT_TRUE(bus.outputReports(wheel.command).isEmpty()) << "checked before the device is even opened";

    // The filter limit is the wheel base's own: half its force-feedback frequency (2500 Hz).
    const Outcome filter = Run({"set", "steeringAngle=720", "damperFilter=2000"});
    EXPECT_EQ(filter.code, 2);
    EXPECT_TRUE(filter.err.contains(QStringLiteral("damperFilter: 2000 is out of range; allowed: 0 to 1250 (Hz)")))
        << filter.err.toStdString();
    EXPECT_TRUE(Writes(DtWheelBaseConfig).isEmpty());
    EXPECT_EQ(Model()->wheelBaseConfig(6).steeringAngle, 900);
}

// One unit per setting, the window's: a force reads and is set as a percentage with two places,
// as the window shows it; the device's own value only when written with "raw".
TEST_F(DravoctlTest, ForcesAreInTheWindowsPercentAndTheRawValueOnlyWhenSaidSo) {
    // Each case gives the input, the line set and get must both print, and the stored hundredths:
    // for example "15.5%" gives 1550 and prints as 15.50 %.
    struct Case {
        const char* assignment;
        const char* printed;
        uint16_t stopForce;
    };
    const Case cases[] = {
        {"stopForce=15", "stopForce=15.00 %", 1500},
        {"stopForce=15.5%", "stopForce=15.50 %", 1550},
        {"stopForce=15.55 %", "stopForce=15.55 %", 1555},
        {"stopForce=1555raw", "stopForce=15.55 %", 1555},
        {"stopForce=0", "stopForce=0.00 %", 0},
        {"stopForce=100", "stopForce=100.00 %", 10000},
    };
    // Cases run in sequence on the same device, so each get reads what that case's set left in
    // slot 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const Outcome o = Run({"set", c.assignment});
        ASSERT_EQ(o.code, 0) << o.err.toStdString();
        EXPECT_EQ(o.out, QString::fromUtf8(c.printed) + QLatin1Char('\n'));
        EXPECT_EQ(Model()->wheelBaseConfig(6).stopForce, c.stopForce);
        const Outcome get = Run({"get", "stopForce"});
        EXPECT_EQ(get.out, QString::fromUtf8(c.printed) + QLatin1Char('\n'));
    }
    // A gain between two whole percents only raw; --json gives the same units as numbers.
    ASSERT_EQ(Run({"set", "totalForceGain=3050raw", "usereffects.springForce=12.34"}).code, 0);
    EXPECT_EQ(Model()->wheelBaseConfig(6).totalForceGain, 3050);
    EXPECT_EQ(Model()->userEffectConfig(6).springForce, 1234);
    const Outcome json = Run({"--json", "get", "stopForce", "springForce", "steeringAngle"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // In JSON the forces are numbers in percent: the last case left stopForce at 10000, so it
    // reads 100.0.
    EXPECT_EQ(json.json[QStringLiteral("wheelbase")][QStringLiteral("stopForce")].toDouble(), 100.0);
    EXPECT_EQ(json.json[QStringLiteral("usereffects")][QStringLiteral("springForce")].toDouble(), 12.34);
    EXPECT_EQ(json.json[QStringLiteral("wheelbase")][QStringLiteral("steeringAngle")], 900);
    // The help says which unit each field takes.
    const Outcome help = Run({"--help"});
    EXPECT_TRUE(help.out.contains(QStringLiteral("percents with two places"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("stopForce=1550raw")));
}

// A wheel base may leave a profile save unanswered: the slot written and saved is confirmed by
// reading it back, and a slot that does not hold what was saved is a failure.
TEST_F(DravoctlTest, AProfileSaveTheWheelBaseDoesNotAnswerIsConfirmedByReadingTheSlotBack) {
    // The model leaves profile saves unanswered, so the run can only succeed by reading slot 7
    // (profile 2) back and finding the angle that was saved.
    Model()->setAnswerProfileSaves(false);
    ASSERT_EQ(Run({"range", "720"}).code, 0);
    const Outcome o = Run({"save", "2"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Saved into device profile 2 \"Profile 2\".\n"));
    EXPECT_EQ(Model()->savesInto(7), 1);
    EXPECT_EQ(Model()->wheelBaseConfig(7).steeringAngle, 720);

    // A custom profile's load writes and saves the custom slot: confirmed the same way.
    const QString root = env.profilesDir;
    ProfileRecords gt3;
    gt3.wheelBase.steeringAngle = 540;
    // An empty optional means the custom files for index 0 were written without error.
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(root, 0, gt3).has_value());
    // The settings name one custom profile, at index 0, which matches the files just written.
    WriteSettings("[UserProfiles]\nTotal=1\nName0=My GT3\n");
    const Outcome load = Run({"load", "My GT3"});
    ASSERT_EQ(load.code, 0) << load.err.toStdString();
    // Slot 10 is the custom slot: the load writes and saves into it, confirmed by the read-back
    // since saves still go unanswered.
    EXPECT_EQ(Model()->savesInto(10), 1);
    EXPECT_EQ(Model()->wheelBaseConfig(10).steeringAngle, 540);
}

// --- profiles, load, save -------------------------------------------------------------------

TEST_F(DravoctlTest, LoadADeviceProfileByNumberOrNameAsThePickInTheWindow) {
    // Name1 names device profile 2, so lookup by name is case-insensitive here: "rally" finds
    // "Rally".
    WriteSettings("[Profiles]\nName1=Rally\n");
    TWheelBaseConfig rally;
    rally.steeringAngle = 540;
    rally.totalForceGain = 8000;
    Model()->setWheelBaseConfig(7, rally);

    const Outcome byName = Run({"load", "rally"});
    ASSERT_EQ(byName.code, 0) << byName.err.toStdString();
    EXPECT_EQ(byName.out, QStringLiteral("Loaded device profile 2 \"Rally\".\n"));
    // Profile 2 maps to slot 7; device profile n sits in slot n + 5.
    ASSERT_EQ(Commands(proto::CmdLoad).size(), 1);
    EXPECT_EQ(uint8_t(Commands(proto::CmdLoad)[0][2]), 7);
    // Its records are read back and written once, as the page shows them.
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    EXPECT_EQ(uint8_t(Writes(DtWheelBaseConfig)[0][2]), 7);
    EXPECT_EQ(Writes(DtWheelBaseConfig)[0].mid(8, TWheelBaseConfig::kSize), Payload(rally));
    EXPECT_EQ(Model()->activeSlot(), 7);
    EXPECT_EQ(Model()->activeWheelBaseConfig(), rally);
    // ActiveProfile is stored counting from 0, so profile 2 is saved as "1".
    EXPECT_EQ(Setting("Profiles", "ActiveProfile"), QStringLiteral("1"));

    // Clears the logged reports, so the counts that follow cover only the second load.
    bus.clearLogs();
    const Outcome byNumber = Run({"--json", "load", "4"});
    ASSERT_EQ(byNumber.code, 0) << byNumber.err.toStdString();
    EXPECT_EQ(byNumber.json[QStringLiteral("profile")][QStringLiteral("number")], 4);
    // Profile 4 lives in slot 9 and is stored as ActiveProfile "3".
    EXPECT_EQ(byNumber.json[QStringLiteral("profile")][QStringLiteral("slot")], 9);
    ASSERT_EQ(Commands(proto::CmdLoad).size(), 1);
    EXPECT_EQ(uint8_t(Commands(proto::CmdLoad)[0][2]), 9);
    EXPECT_EQ(Setting("Profiles", "ActiveProfile"), QStringLiteral("3"));

    // The next run works on the profile the last one loaded.
    EXPECT_EQ(Run({"range", "630"}).code, 0);
    EXPECT_EQ(Model()->wheelBaseConfig(9).steeringAngle, 630);
}

TEST_F(DravoctlTest, LoadACustomProfileWritesAndSavesItIntoTheCustomSlot) {
    ProfileRecords gt3;
    gt3.wheelBase.steeringAngle = 480;
    gt3.wheelBase.totalForceGain = 7200;
    gt3.wheelBase.reverseForce = true;
    gt3.userEffect.enableSpring = false;
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(env.profilesDir, 0, gt3).has_value());
    WriteSettings("[UserProfiles]\nTotal=1\nName0=My GT3\n");

    const Outcome o = Run({"load", "My GT3"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // A custom profile has no slot of its own to load from, so its records are written into the
    // custom slot and saved there instead of issuing a load.
    EXPECT_EQ(o.out, QStringLiteral("Loaded custom profile \"My GT3\".\n"));
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    EXPECT_EQ(uint8_t(Writes(DtWheelBaseConfig)[0][2]), proto::SlotCustom);
    EXPECT_EQ(Writes(DtWheelBaseConfig)[0].mid(8, TWheelBaseConfig::kSize), Payload(gt3.wheelBase));
    EXPECT_EQ(Writes(DtUserEffectConfig)[0].mid(8, TUserEffectConfig::kSize), Payload(gt3.userEffect));
    ASSERT_EQ(Commands(proto::CmdSave).size(), 1);
    EXPECT_EQ(uint8_t(Commands(proto::CmdSave)[0][2]), proto::SlotCustom);
    EXPECT_TRUE(Commands(proto::CmdLoad).isEmpty());
    EXPECT_EQ(Model()->savesInto(proto::SlotCustom), 1);
    EXPECT_EQ(Model()->wheelBaseConfig(proto::SlotCustom), gt3.wheelBase);
    // "4" follows the four device profiles (0 to 3) and marks the custom profile as active.
    EXPECT_EQ(Setting("Profiles", "ActiveProfile"), QStringLiteral("4"));

    const Outcome listed = Run({"profiles"});
    ASSERT_EQ(listed.code, 0);
    // "*" marks the active entry, and custom profiles show "-" in place of a number.
    EXPECT_EQ(listed.out, QStringLiteral("  1  Profile 1\n  2  Profile 2\n  3  Profile 3\n  4  Profile 4\n"
                                         "* -  My GT3  (custom)\n"));
}

// A custom profile whose files cannot be read is not loaded, and the command says why.
TEST_F(DravoctlTest, LoadingACustomProfileThatCannotBeReadFailsWithItsReason) {
    // The settings name a custom profile, but no files exist for it in the profiles folder.
    WriteSettings("[UserProfiles]\nTotal=1\nName0=Gone\n");
    const Outcome o = Run({"load", "Gone"});
    // The run fails before anything is written or saved.
    EXPECT_EQ(o.code, cli::kExitFailed);
    EXPECT_TRUE(o.err.contains(QStringLiteral("Profile not found or corrupted"))) << o.err.toStdString();
    EXPECT_TRUE(Writes(DtWheelBaseConfig).isEmpty());
    EXPECT_TRUE(Commands(proto::CmdSave).isEmpty());
}

TEST_F(DravoctlTest, AnUnknownProfileIsBadUsageAndItsMessageNamesTheChoices) {
    const Outcome o = Run({"load", "Monza"});
    EXPECT_EQ(o.code, 2);
    EXPECT_TRUE(o.err.contains(QStringLiteral("There is no profile 'Monza'"))) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("\"Profile 4\"")));
    // Numbers outside 1 to 4, a missing profile and extra arguments are all usage errors, and none
    // of them reach the device.
    EXPECT_EQ(Run({"load", "7"}).code, 2);
    EXPECT_EQ(Run({"load"}).code, 2);
    EXPECT_EQ(Run({"save", "1", "2"}).code, 2);
    EXPECT_TRUE(bus.outputReports(wheel.command).isEmpty());
}

TEST_F(DravoctlTest, SaveStoresTheSettingsIntoTheNamedProfile) {
    // Writes 720 into the active profile, slot 6, before saving it into profile 3.
    ASSERT_EQ(Run({"range", "720"}).code, 0);
    bus.clearLogs();
    const Outcome o = Run({"save", "3"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Saved into device profile 3 \"Profile 3\".\n"));
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    // The current settings are written into slot 8 (profile 3) and saved there; a saved profile
    // becomes the active one.
    EXPECT_EQ(uint8_t(Writes(DtWheelBaseConfig)[0][2]), 8);
    TWheelBaseConfig expected;
    expected.steeringAngle = 720;
    // Only the angle differs from the defaults, since the first run changed nothing else.
    EXPECT_EQ(Writes(DtWheelBaseConfig)[0].mid(8, TWheelBaseConfig::kSize), Payload(expected));
    ASSERT_EQ(Commands(proto::CmdSave).size(), 1);
    EXPECT_EQ(uint8_t(Commands(proto::CmdSave)[0][2]), 8);
    EXPECT_EQ(Model()->savesInto(8), 1);
    EXPECT_EQ(Model()->wheelBaseConfig(8), expected);
    // This save is answered by the model, unlike in the unanswered-save test, and the answer is
    // taken by the run.
    EXPECT_TRUE(bus.acknowledgements(wheel.command).contains(proto::RqProfileSave)) << "the answer was taken";
    EXPECT_EQ(Setting("Profiles", "ActiveProfile"), QStringLiteral("2"));

    // Without a profile: the active one.
    bus.clearLogs();
    // With no number, the active profile is saved; the previous save made it profile 3, so the
    // save goes to slot 8 again.
    ASSERT_EQ(Run({"save"}).code, 0);
    ASSERT_EQ(Commands(proto::CmdSave).size(), 1);
    EXPECT_EQ(uint8_t(Commands(proto::CmdSave)[0][2]), 8);
}

TEST_F(DravoctlTest, ExportAndImportGoThroughFilesAsTheMenuDoes) {
    ASSERT_EQ(Run({"set", "steeringAngle=600", "totalForceGain=45"}).code, 0);
    const QString file = dir.filePath(QStringLiteral("shared.json"));
    // Export reads the active profile from the device and writes the share format, which
    // ImportProfile must then accept.
    const Outcome exported = Run({"export", file});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const profiles::ImportResult read = profiles::ImportProfile(f.readAll());
    ASSERT_TRUE(read.profile.has_value()) << read.error.toStdString();
    EXPECT_EQ(read.profile->name, QStringLiteral("Profile 1"));
    EXPECT_EQ(read.profile->records.wheelBase.steeringAngle, 600);
    // 45 % is exported as the stored value 4500, not as the percentage.
    EXPECT_EQ(read.profile->records.wheelBase.totalForceGain, 4500);

    bus.clearLogs();
    // Import only adds a custom profile to the settings and files; the device is not touched.
    const Outcome imported = Run({"--json", "import", file});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.json[QStringLiteral("profile")][QStringLiteral("kind")], QStringLiteral("custom"));
    EXPECT_TRUE(bus.outputReports(wheel.command).isEmpty()) << "importing needs no device";
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("1"));
    EXPECT_EQ(Setting("UserProfiles", "Name0"), QStringLiteral("Profile 1 (2)"));  // not a second "Profile 1"
    // The imported records land in the custom files at index 0, the first custom profile.
    const profiles::ReadResult files = profiles::ReadCustomProfileFiles(env.profilesDir, 0);
    ASSERT_TRUE(files.records.has_value());
    EXPECT_EQ(files.records->wheelBase.steeringAngle, 600);
}

// A name stored with control characters (by hand, or before names were checked) set the
// terminal's title, cleared the screen and split the list: it is printed escaped everywhere.
TEST_F(DravoctlTest, AStoredNameWithControlCharactersIsPrintedEscaped) {
    // Carries escape and bell control characters that must never reach the terminal raw.
    const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2JGT3");
    {
        TOskelConfig config;
        config.SetPath(env.settingsFile);
        config.WriteInteger("UserProfiles", "Total", 2);
        config.WriteString("UserProfiles", "Name0", hostile);
        // The second name adds a newline and U+202E; index 1 has no files and is only listed or
        // named.
        config.WriteString("UserProfiles", "Name1", "two\nlines\u202e");
    }
    // Only index 0 gets files, so only the first name can be loaded.
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(env.profilesDir, 0, ProfileRecords{}));
    // True when text holds a control character below 0x20 other than newline, or DEL, or U+202E.
    // Newline is allowed because it ends each output line.
    const auto raw = [](const QString& text) {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return (c.unicode() < 0x20 && c != u'\n') || c.unicode() == 0x7f || c.unicode() == 0x202e;
        });
    };

    const Outcome listed = Run({"profiles"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    // Each control character is printed as a backslash escape, which keeps every entry on its own
    // line.
    EXPECT_EQ(listed.out, QStringLiteral("* 1  Profile 1\n  2  Profile 2\n  3  Profile 3\n  4  Profile 4\n"
                                         "  -  \\x1b]0;owned\\x07\\x1b[2JGT3  (custom)\n"
                                         "  -  two\\nlines\\u202e  (custom)\n"));
    // --json carries the name as it is (JSON escapes it).
    const Outcome json = Run({"--json", "profiles"});
    // Index 4 is the first custom entry, after the four device profiles; the JSON text escapes the
    // name, so no raw escape byte appears in the output.
    EXPECT_EQ(json.json[QStringLiteral("profiles")].toArray()[4].toObject()[QStringLiteral("name")], hostile);
    EXPECT_FALSE(json.out.contains(QChar(0x1b)));

    // The name is matched as stored, and --verbose adds progress lines to standard error, which
    // must be escaped as well.
    const Outcome loaded = Run({"--verbose", "load", hostile});
    ASSERT_EQ(loaded.code, 0) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out, QStringLiteral("Loaded custom profile \"\\x1b]0;owned\\x07\\x1b[2JGT3\".\n"));
    EXPECT_TRUE(loaded.err.contains(QStringLiteral("Applying custom profile \\x1b]0;owned")))
        << loaded.err.toStdString();
    EXPECT_FALSE(raw(loaded.err));

    const Outcome unknown = Run({"load", "Monza"});
    EXPECT_EQ(unknown.code, 2);
    // The list of choices in the error message escapes the names too.
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("\"two\\nlines\\u202e\""))) << unknown.err.toStdString();
    EXPECT_FALSE(raw(unknown.err));
}

TEST_F(DravoctlTest, AFileThatCannotBeReadOrWrittenIsExitOne) {
    QFile bad(dir.filePath(QStringLiteral("bad.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON that is not the share format; import fails with exit 1 and leaves the settings
    // file without a UserProfiles section.
    bad.write("{\"format\":\"something else\"}");
    bad.close();
    const Outcome imported = Run({"import", bad.fileName()});
    EXPECT_EQ(imported.code, 1);
    EXPECT_TRUE(imported.err.contains(QStringLiteral("could not be imported"))) << imported.err.toStdString();
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("<none>"));

    // The parent folders do not exist, so the file cannot be created and export exits with 1.
    const Outcome exported = Run({"export", dir.filePath(QStringLiteral("no/such/folder/p.json"))});
    EXPECT_EQ(exported.code, 1);
    EXPECT_TRUE(exported.err.contains(QStringLiteral("could not be written"))) << exported.err.toStdString();
}

// --- status, centre, check ----------------------------------------------------------------------

TEST_F(DravoctlTest, StatusNamesTheDevicesTheirFirmwareAndTheActiveProfile) {
    WriteSettings("[Profiles]\nActiveProfile=1\nName1=Rally\n");
    const Outcome o = Run({"status"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // The shifter's firmware text comes from its model, so this line follows whatever the
    // simulation reports.
    EXPECT_EQ(o.out, QStringLiteral("Wheel base: Dravo Wheel Base, firmware 2.1.0.7\n"
                                    "Shifter: Dravo H-Shifter [7000], firmware %1\n"
                                    "Active profile: device profile 2 \"Rally\"\n")
                         .arg(QString::fromStdString(bus.shifter(shifter)->firmwareVersion().text())));
    // Status only reads the devices: it issues no load and no write.
    EXPECT_TRUE(Commands(proto::CmdLoad).isEmpty());
    EXPECT_TRUE(Writes(DtWheelBaseConfig).isEmpty()) << "status changes nothing";

    // --json is accepted after the command as well as before it.
    const Outcome json = Run({"status", "--json"});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(json.json[QStringLiteral("wheelBase")][QStringLiteral("firmware")], QStringLiteral("2.1.0.7"));
    EXPECT_EQ(json.json[QStringLiteral("shifters")].toArray().size(), 1);
    EXPECT_EQ(json.json[QStringLiteral("shifters")][0][QStringLiteral("productId")], QStringLiteral("7000"));
    EXPECT_EQ(json.json[QStringLiteral("activeProfile")][QStringLiteral("name")], QStringLiteral("Rally"));
}

// A settings file that is a named pipe used to hang status for good: it is not read, and left.
TEST_F(DravoctlTest, StatusAnswersWhenTheSettingsFileIsAPipeAndLeavesIt) {
    const QByteArray path = QFile::encodeName(env.settingsFile);
    // Puts a named pipe where the settings file should be; opening it for reading would block
    // until a writer appeared.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    test::FifoWatchdog watchdog(env.settingsFile);
    const Outcome o = Run({"status"});
    // Dismiss must answer false; the failure message ties a true answer to status having waited on
    // the file.
    EXPECT_FALSE(watchdog.Dismiss()) << "status waited on the settings file";
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.startsWith(QStringLiteral("Wheel base: Dravo Wheel Base"))) << o.out.toStdString();
    // lstat checks the path itself, which must still be the pipe: status did not replace or remove
    // it.
    struct stat st {};
    EXPECT_TRUE(::lstat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST_F(DravoctlTest, CentreSendsTheCentringCommand) {
    const Outcome o = Run({"centre"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    ASSERT_EQ(Commands(proto::CmdCentre).size(), 1);
    EXPECT_EQ(Model()->centrings(), 1);
}

TEST_F(DravoctlTest, CheckPrintsTheConnectionReport) {
    const Outcome o = Run({"--json", "check"});
    // The exit code must agree with the report: 0 when allFine, 3 when not.
    const bool fine = o.json[QStringLiteral("allFine")].toBool();
    EXPECT_EQ(o.code, fine ? 0 : 3) << o.err.toStdString();
    const QString report = o.json[QStringLiteral("report")].toString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Dravo connection check, "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Program: dravoctl ")));
    EXPECT_TRUE(report.contains(QStringLiteral("Settings file: ") + QDir::toNativeSeparators(env.settingsFile)));
    EXPECT_TRUE(report.contains(QStringLiteral("Wheel base: 2.1.0.7")));
    // The device list for this bus is expected to hold three entries.
    EXPECT_EQ(o.json[QStringLiteral("devices")].toArray().size(), 3);
}

// --- exit codes -------------------------------------------------------------------------------

TEST_F(DravoctlTest, NoDeviceIsExitThreeAndPointsAtTheCheck) {
    // With both devices gone, discovery finds nothing to report, so every command that needs the
    // wheel base exits with 3.
    bus.unplugDevice(wheel.command);
    bus.unplugDevice(shifter);
    for (const QStringList& args : {QStringList{"range", "540"}, QStringList{"status"}, QStringList{"get"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.code, 3) << args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("dravoctl check"))) << o.err.toStdString();
    }
    // The JSON answer on failure still carries ok, exitCode and the error text.
    const Outcome json = Run({"--json", "centre"});
    EXPECT_EQ(json.code, 3);
    EXPECT_EQ(json.json[QStringLiteral("ok")], false);
    EXPECT_EQ(json.json[QStringLiteral("exitCode")], 3);
    EXPECT_TRUE(json.json[QStringLiteral("error")].toString().startsWith(QStringLiteral("No Dravo wheel base")));
}

TEST_F(DravoctlTest, AWheelBaseThatCannotBeWrittenIsExitThreeToo) {
    sim::SimFaults faults;
    // Opening still finds the device, but it cannot be written, which is reported as exit 3 with
    // the permission reason.
    faults.readOnly = true;
    bus.setFaults(wheel.command, faults);
    const Outcome o = Run({"range", "540"});
    EXPECT_EQ(o.code, 3);
    EXPECT_TRUE(o.err.contains(QStringLiteral("this user cannot write to it"))) << o.err.toStdString();
}

TEST_F(DravoctlTest, ADeviceThatDoesNotAnswerIsExitFourWithinTheBound) {
    sim::SimFaults faults;
    faults.noAnswer = true;
    bus.setFaults(wheel.command, faults);
    QElapsedTimer clock;
    clock.start();
    // --timeout is in seconds; 0.3 bounds each wait for an answer.
    const Outcome o = Run({"--timeout", "0.3", "get"});
    EXPECT_EQ(o.code, 4);
    EXPECT_TRUE(o.err.contains(QStringLiteral("did not answer within 0.3 s"))) << o.err.toStdString();
    // The run must end well before the shared wait limit, showing the timeout and not a longer
    // default governs it.
    EXPECT_LT(clock.elapsed(), kWaitMs);
}

TEST_F(DravoctlTest, ACommandTheDeviceRefusesOrNeverTakesIsExitFour) {
    // The wheel base goes between the connection and the command: its writes fail.
    env.run.afterConnect = [this](cli::CommandContext&) { bus.unplugDevice(wheel.command); };
    const Outcome gone = Run({"range", "540"});
    EXPECT_EQ(gone.code, 4);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("refused"))) << gone.err.toStdString();

    // The wheel base takes its commands too slowly.
    bus.plugDevice(wheel.command);
    env.run.afterConnect = [this](cli::CommandContext&) {
        sim::SimFaults faults;
        // Writes stall for 2 s, longer than the 0.5 s timeout, so the centring command is never
        // taken.
        faults.stallWritesMs = 2000;
        bus.setFaults(wheel.command, faults);
    };
    const Outcome slow = Run({"--timeout", "0.5", "centre"});
    EXPECT_EQ(slow.code, 4);
    EXPECT_TRUE(slow.err.contains(QStringLiteral("did not take"))) << slow.err.toStdString();
}

TEST_F(DravoctlTest, UsageHelpAndVersion) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: dravoctl")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("dravoctl load \"My GT3\"; %command%")));
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("dravoctl 2."))) << version.out.toStdString();

    // An empty command line, an unknown command or option, --simulate together with
    // --device-socket, a timeout that is not a number and an extra argument are all usage errors.
    EXPECT_EQ(Run({}).code, 2);
    EXPECT_EQ(Run({"warp"}).code, 2);
    EXPECT_EQ(Run({"--frobnicate", "status"}).code, 2);
    EXPECT_EQ(Run({"--simulate", "--device-socket", "x", "status"}).code, 2);
    EXPECT_EQ(Run({"--timeout", "soon", "status"}).code, 2);
    EXPECT_EQ(Run({"status", "now"}).code, 2);
    // Usage errors also answer in JSON, with ok false.
    const Outcome json = Run({"--json", "warp"});
    EXPECT_EQ(json.code, 2);
    EXPECT_EQ(json.json[QStringLiteral("ok")], false);
    EXPECT_TRUE(bus.outputReports(wheel.command).isEmpty());
}

// --- the program's own device choices ----------------------------------------------------------

TEST(DravoctlDevices, SimulateUsesTheInProcessDevices) {
    simtest::EnsureApp();
    QTemporaryDir dir;
    // Without a bus, makeDevices stays unset and the program chooses the device source from its
    // own options.
    const cli::Environment env = clitest::TestEnvironment(dir, nullptr);  // the program's own choice
    const Outcome o = clitest::Run(env, {"--simulate", "status"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.startsWith(QStringLiteral("Wheel base: Dravo Wheel Base, firmware 2.1.0.7\n")))
        << o.out.toStdString();
    // The in-process simulated devices also take writes, not just status reads.
    EXPECT_EQ(clitest::Run(env, {"--simulate", "range", "270"}).code, 0);
}

TEST(DravoctlDevices, TheDeviceSocketCarriesTheCommands) {
    simtest::EnsureApp();
    QTemporaryDir dir;
    sim::SimulatedBus served;
    const sim::WheelBaseIds wheel = served.addWheelBase();
    // Serves the bus over a local socket; dravoctl reaches it through --device-socket, without
    // BusLink.
    sim::SocketBusServer server(&served);
    const QString path = dir.filePath(QStringLiteral("devices.sock"));
    ASSERT_TRUE(server.listen(path));
    const cli::Environment env = clitest::TestEnvironment(dir, nullptr);

    const Outcome o = clitest::Run(env, {"--device-socket", path, "range", "630"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(served.wheelBase(wheel.command)->wheelBaseConfig(6).steeringAngle, 630);
    TWheelBaseConfig expected;
    expected.steeringAngle = 630;
    QList<QByteArray> writes;
    // The same filter as the fixture's Writes, applied to the served bus.
    for (const QByteArray& r : served.outputReports(wheel.command))
        if (r.size() > 8 && uint8_t(r[3]) == proto::CmdWrite && uint8_t(r[4]) == DtWheelBaseConfig) writes << r;
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].mid(8, TWheelBaseConfig::kSize), Payload(expected));

    // Nothing listens on this path, so no wheel base is found and the run exits with 3 within the
    // 0.5 s timeout.
    const Outcome nobody = clitest::Run(
        env, {"--device-socket", dir.filePath(QStringLiteral("none.sock")), "--timeout", "0.5", "range", "630"});
    EXPECT_EQ(nobody.code, 3);
}

}  // namespace
}  // namespace dravo

// dravoctl while the window runs: the command goes over the window's single-instance socket and
// acts on the window's own devices, Base page and profile list, with the bytes the page's own
// controls would send; a file it names is chosen without a box, and the window's prompts are the
// user's again once the command's call is over.
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/remote_commands.h"
#include "app/single_instance.h"
#include "cli/dravoctl.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_share.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

class DravoctlWindowTest : public MainFormFixture {
protected:
    void SetUp() override {
        // A runtime folder of the test's own: no other program is asked.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        instance = std::make_unique<SingleInstance>(QStringLiteral("DravoctlWindowTest"));
    }
    void TearDown() override {
        instance.reset();
        MainFormFixture::TearDown();
    }

    void Start() {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        bus->addShifter(0x7000);
        Create(std::move(backend));
        ASSERT_TRUE(PumpUntil([this] {
            return form->Profiles().ApplyCount() == 1 &&
                   !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
        }));
        Pump(50);
        bus->clearLogs();
        // What main.cpp does: the instance's commands go to the window.
        instance->setCommandHandler([this](const cli::WindowRequest& request, SingleInstance::Reply reply) {
            form->Commands().Run(request, std::move(reply));
        });
        ASSERT_TRUE(instance->acquire());
    }

    Outcome Run(const QStringList& args) {
        cli::Environment env;
        env.settingsFile = dir.filePath(QStringLiteral("not-the-window.ini"));
        env.windowSocket = instance->socketPath();
        env.makeDevices = [](const cli::DeviceChoice&) -> cli::Devices {
            ADD_FAILURE() << "dravoctl used devices of its own while the window ran";
            return {};
        };
        Outcome o;
        QTextStream out(&o.out);
        QTextStream err(&o.err);
        o.code = cli::RunDravoctl(args, env, out, err);
        return o;
    }

    QList<QByteArray> Writes(uint8_t dataType) const {
        QList<QByteArray> out;
        for (const QByteArray& r : bus->outputReports(wheel.command))
            if (r.size() > 8 && uint8_t(r[3]) == protocol::CmdWrite && uint8_t(r[4]) == dataType) out << r;
        return out;
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    TBasePage* Base() const { return form->BasePage(); }

    QTemporaryDir runtime;
    std::unique_ptr<SingleInstance> instance;
    SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;

private:
    // XDG_RUNTIME_DIR for the instance's socket, set before it is made and put back after.
    struct RuntimeScope {
        explicit RuntimeScope(const QString& path)
            : had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old(qgetenv("XDG_RUNTIME_DIR")) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
        }
        ~RuntimeScope() {
            if (had)
                qputenv("XDG_RUNTIME_DIR", old);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        }
        bool had;
        QByteArray old;
    };
    RuntimeScope runtimeScope{runtime.path()};
};

// The page's own changes not applied are the user's: a command sends none of them, whichever
// command it is, and says so with its own exit code; once they are applied or discarded, a command
// changes the page and sends what it shows.
TEST_F(DravoctlWindowTest, CommandsLeaveTheUsersUnappliedChangesAloneAndThenSendWhatThePageShows) {
    Start();
    Base()->sMaxAngle->setValue(1080);  // the range raised with "+", not applied
    ASSERT_TRUE(Base()->HasUnappliedChanges());
    bus->clearLogs();
    for (const QStringList& args : {QStringList{"set", "totalForceGain=50"}, QStringList{"range", "630"},
                                    QStringList{"save"}, QStringList{"load", "2"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.code, 5) << args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("changes that were not applied"))) << o.err.toStdString();
    }
    EXPECT_TRUE(Writes(DtWheelBaseConfig).isEmpty());
    EXPECT_TRUE(bus->commands(wheel.command, protocol::CmdSave).isEmpty());
    EXPECT_TRUE(bus->commands(wheel.command, protocol::CmdLoad).isEmpty());
    EXPECT_EQ(Base()->sMaxAngle->value(), 1080);
    EXPECT_TRUE(Base()->HasUnappliedChanges());
    // get reads what the wheel base has, not the page's edit.
    const Outcome get = Run({"get", "steeringAngle"});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    EXPECT_EQ(get.out, QStringLiteral("steeringAngle=%1\u00b0\n").arg(Model()->wheelBaseConfig(6).steeringAngle));

    Base()->Discard();
    Base()->sOverall->setValue(55);
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return !Base()->HasUnappliedChanges() && Writes(DtWheelBaseConfig).size() == 1; }));
    bus->clearLogs();
    const Outcome o = Run({"range", "630"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("steeringAngle=630\u00b0\n"));
    EXPECT_EQ(Base()->sMaxAngle->value(), 630);
    TWheelBaseConfig expected = *Base()->BuildWheelBaseConfig();
    EXPECT_EQ(expected.steeringAngle, 630);
    EXPECT_EQ(expected.totalForceGain, 5500);
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    const auto payload = expected.encode();
    EXPECT_EQ(Writes(DtWheelBaseConfig)[0].mid(8, TWheelBaseConfig::kSize),
              QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size())));
    EXPECT_EQ(Model()->wheelBaseConfig(6).steeringAngle, 630);

    const Outcome set = Run({"set", "usereffects.springGain=40", "reverseForce=true"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(Base()->userSpringGain->value(), 40);
    EXPECT_EQ(Model()->userEffectConfig(6).springGain, 4000);
    EXPECT_TRUE(Model()->wheelBaseConfig(6).reverseForce);

    const Outcome bad = Run({"set", "steeringAngle=5000"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("steeringAngle: 5000 is out of range"))) << bad.err.toStdString();
    EXPECT_EQ(Base()->sMaxAngle->value(), 630);
    EXPECT_TRUE(AppLog().contains(QStringLiteral("dravoctl: range 630")));
}

TEST_F(DravoctlWindowTest, LoadPicksTheProfileInTheWindowsList) {
    WriteSettings("[Profiles]\nName2=Rally\n");
    Start();
    TWheelBaseConfig rally;
    rally.steeringAngle = 540;
    Model()->setWheelBaseConfig(8, rally);
    const Outcome o = Run({"--json", "load", "Rally"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("\"slot\":8"))) << o.out.toStdString();
    EXPECT_EQ(form->Profiles().Selected(), 2);
    EXPECT_EQ(form->ProfileGroup()->SelectedIndex(), 2);
    ASSERT_EQ(bus->commands(wheel.command, protocol::CmdLoad).size(), 1);
    EXPECT_EQ(uint8_t(bus->commands(wheel.command, protocol::CmdLoad)[0][2]), 8);
    EXPECT_EQ(Base()->sMaxAngle->value(), 540);

    const Outcome status = Run({"status"});
    ASSERT_EQ(status.code, 0) << status.err.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Wheel base: Dravo Wheel Base, firmware 2.1.0.7")));
    EXPECT_TRUE(status.out.contains(QStringLiteral("Active profile: device profile 3 \"Rally\"")));
}

TEST_F(DravoctlWindowTest, ExportChoosesItsFileWithoutABoxAndTheWindowsPromptsStayTheUsers) {
    Start();
    const Outcome o = Run({"export", dir.filePath(QStringLiteral("shared.json"))});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join('\n').toStdString();
    QFile f(dir.filePath(QStringLiteral("shared.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(profiles::ImportProfile(f.readAll()).profile.has_value());

    // The user's own Export afterwards asks the user.
    prompts.files << QString();  // cancelled
    form->Profiles().Export();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Export profile|")));
}

TEST_F(DravoctlWindowTest, ACommandThatOutlivesItsBoundIsAnsweredAsSuch) {
    Start();
    form->Commands().SetBound(300);
    sim::SimFaults faults;
    faults.stallWritesMs = 3000;
    bus->setFaults(wheel.command, faults);
    const Outcome o = Run({"centre"});
    EXPECT_EQ(o.code, 4);
    EXPECT_TRUE(o.err.contains(QStringLiteral("did not end within 0.3 s"))) << o.err.toStdString();
    bus->setFaults(wheel.command, {});
    // The next command runs.
    EXPECT_EQ(Run({"profiles"}).code, 0);
}

}  // namespace
}  // namespace dravo::test

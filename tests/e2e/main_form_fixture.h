#pragma once
// Builds the real main window in a temporary folder (settings file and logs) on a test backend.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/main_form.h"
#include "device/shifter_link.h"
#include "profiles/ui/profile_group.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"
#include "e2e/fake_backend.h"
#include "scripted_prompts.h"
#include "log/app_logger.h"

namespace dravo::test {

class MainFormFixture : public ::testing::Test {
public:
    static UpdateOptions NoNetworkUpdates() {
        UpdateOptions u;
        u.checkAtStart = false;
        u.address = QUrl(QStringLiteral("https://127.0.0.1:9/none.txt"));
        u.startDetached = [](const QString&, const QStringList&) { return false; };
        u.openUrl = [](const QUrl&) { return false; };
        u.quit = [] {};
        return u;
    }

    // Pumps until the condition holds or `ms` pass; answers the condition.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

protected:
    void TearDown() override {
        form.reset();
        QCoreApplication::processEvents();
    }

    QString SettingsPath() const { return dir.filePath(QStringLiteral("DravoWheelConfig.ini")); }
    QString LogsDir() const { return dir.filePath(QStringLiteral("logs")); }
    QString ProfilesDir() const { return dir.filePath(QStringLiteral("profiles")); }

    void WriteSettings(const QByteArray& ini) {
        QFile f(SettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }

    TMainForm& Create(std::unique_ptr<HidBackend> backend, bool show = true, bool logWindow = true) {
        MainFormOptions o;
        o.settingsFile = SettingsPath();
        o.logsDir = LogsDir();
        o.profilesDir = ProfilesDir();
        o.showLogWindow = logWindow;
        o.prompts = &prompts;
        o.diagnoseTiming = diagnoseTiming;
        o.updates = updates;
        o.procRoot = procRoot;
        form = std::make_unique<TMainForm>(std::move(backend), o);
        if (show) {
            form->show();
            Pump();
        }
        return *form;
    }

    // Lets queued events run (the first scan, device answers) for at least `ms`.
    static void Pump(int ms = 20) {
        QDeadlineTimer deadline(ms);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (!deadline.hasExpired());
    }
    QString AppLog() const {
        form->Logger().flush();
        QFile f(LogsDir() + QStringLiteral("/application.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    QString DebugLog() const {
        form->Logger().flush();
        QFile f(LogsDir() + QStringLiteral("/debug.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    ScriptedPrompts prompts;  // declared before the window, which may ask until it is gone
    ShifterDiagnose::Timing diagnoseTiming;
    // Tests never reach the update server: no start-up check, and a menu check goes nowhere.
    UpdateOptions updates = NoNetworkUpdates();
    QString procRoot;  // empty: /proc
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
};

// The main window with the wheel base's command interface ("wheel-cmd") connected through a
// scripted backend; what was written during the connection is cleared.
class ConnectedWheelFixture : public MainFormFixture {
protected:
    void SetUp() override {
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        Create(std::move(backend));
        fake->plug(FakeBackend::WheelCommand());
        Pump();
        ASSERT_TRUE(form->WheelBase().CurrentWheelBase());
        fake->writes.clear();
    }
    FakeBackend* fake = nullptr;
};

// The first `n` bytes of a report, for readable expectations.
inline std::vector<int> Head(const QByteArray& bytes, int n) {
    std::vector<int> out;
    for (int i = 0; i < n && i < bytes.size(); ++i) out.push_back(static_cast<uint8_t>(bytes[i]));
    return out;
}

}  // namespace dravo::test

// The Shifter page as a user meets it, against the simulated shifter: choosing it, its identity
// and options, the live cursor, a dragged line saved and read back, the guided calibration, the
// Diagnose run with the shifter's fault switches, gears lighting up, the shifter test counter,
// a refused firmware and an unplug in the middle of a calibration.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "e2e/main_form_fixture.h"
#include "shifter/shifter_controller.h"
#include "shifter/grid_geometry.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_grid.h"
#include "shifter/ui/shifter_page.h"
#include "shifter_model.h"
#include "simulated_bus.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

class ShifterPageTest : public MainFormFixture {
protected:
    void Start(int rateHz = 100) {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        shifter = bus->addShifter(0x7000);
        bus->setFaults(shifter, startFaults);
        bus->setRate(rateHz);
        diagnoseTiming.dataWaitMs = 800;
        diagnoseTiming.requestGapMs = 40;
        Create(std::move(backend));
        ASSERT_TRUE(PumpUntil([this] { return form->Shifters().Count() == 1; }));
        page = form->ShifterPage();
        form->PageControl()->setCurrentWidget(page);
    }
    // The only shifter is chosen by itself (the selector shows it) and its configuration arrives.
    void Choose() {
        ASSERT_TRUE(PumpUntil([this] { return page->ShifterSelector->currentIndex() == 1; }));
        ASSERT_TRUE(PumpUntil([this] { return page->shifterFWVersion->text() == QStringLiteral("2.0.1.3"); }));
        ASSERT_TRUE(PumpUntil([this] { return !form->Shifters().LoadPending(); }));
    }
    // ... and waits for the connection monitor to offer the shifter's actions.
    void ChooseAndWait() {
        Choose();
        ASSERT_TRUE(PumpUntil([this] { return page->btnShifterSave->isEnabled(); }, 2500));
    }
    sim::ShifterModel* Model() const { return bus->shifter(shifter); }
    QString Panel(int i) const { return form->StatusBar()->PanelText(i); }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Order of the lines in the application log, from `from` on.
    ::testing::AssertionResult InOrder(const QStringList& expected) const {
        const QString log = AppLog();
        qsizetype at = 0;
        for (const QString& line : expected) {
            const qsizetype found = log.indexOf(line, at);
            if (found < 0)
                return ::testing::AssertionFailure() << "missing or out of order: " << line.toStdString() << "\n"
                                                     << log.toStdString();
            at = found + line.size();
        }
        return ::testing::AssertionSuccess();
    }

    SimulatedBus* bus = nullptr;
    QString shifter;
    sim::SimFaults startFaults;  // of the shifter from its first arrival
    TShifterPage* page = nullptr;
};

TEST_F(ShifterPageTest, ANewUserFindsTheOnlyShifterChosenAndSeesItsIdentityOptionsAndLiveCursor) {
    Start();
    // The only shifter is chosen by itself: the user does not have to pick it.
    Choose();
    EXPECT_EQ(page->ShifterSelector->currentText(), QStringLiteral("Dravo H-Shifter [7000]"));
    EXPECT_EQ(page->shifterVIDPID->text(), QStringLiteral("6699/7000"));
    const TShifterConfig c = sim::ShifterModel::defaultConfig();
    EXPECT_TRUE(page->chkEnableLED->isChecked());
    EXPECT_TRUE(page->Effect(3)->isChecked());  // "Rainbow"
    EXPECT_FALSE(page->Effect(0)->isChecked());
    EXPECT_TRUE(page->chkAnalogMode->isChecked());
    EXPECT_EQ(page->filterFactor->value(), c.filterFactor);
    EXPECT_EQ(page->FadeColor(), QColor(Qt::red));
    EXPECT_EQ(page->shifterLines[1]->text(), QString::number(c.x2));
    EXPECT_EQ(page->Grid()->LinePos(GridLine::X2), LinePixel(c.x2));
    // The firmware is asked first; the configuration follows its answer.
    EXPECT_TRUE(InOrder({QStringLiteral("[LoadShifterFWVersion]Data successfully sent"),
                         QStringLiteral("[LoadShifterConfig]Data successfully sent"),
                         QStringLiteral("[LoadShifterPos]Data successfully sent"),
                         QStringLiteral("[Ack-0xF1]Data successfully sent")}));

    // Within a tick of the connection monitor the lamp is green and the actions are usable.
    ASSERT_TRUE(PumpUntil([this] { return page->btnShifterSave->isEnabled(); }, 2500));
    EXPECT_EQ(Panel(5), QStringLiteral("Connected"));
    for (QWidget* w : std::initializer_list<QWidget*>{page->btnShifterSave, page->btnFactoryReset,
                                                      page->btnShifterDiag, page->btnShifterCalibrate,
                                                      page->comboDebugStat, page->comboInversionMode})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(page->ShifterType->isEnabled());
    EXPECT_TRUE(PumpUntil([this] { return Panel(9) == QStringLiteral("2.0.1.3"); }, 2500));

    // The position stream is switched on from the report selector; the cursor follows the lever.
    Model()->holdLever({4095, 0});
    page->comboDebugStat->setFocus();
    QTest::keyClick(page->comboDebugStat, Qt::Key_Down);
    ASSERT_TRUE(PumpUntil([this] { return page->ShifterX->text() == QStringLiteral("4095"); }));
    ASSERT_TRUE(PumpUntil([this] { return page->Grid()->OnlineCursor()->isVisible(); }, 1000));
    EXPECT_FALSE(page->Grid()->OfflineCursor()->isVisible());
    EXPECT_EQ(page->Grid()->OnlineCursor()->pos(), QPoint(240, 0));
    EXPECT_EQ(page->GridX->text(), QStringLiteral("240"));
    ASSERT_TRUE(Model()->streamingPositions());
    // "Select Report" stops it with an acknowledgement.
    const int acks = bus->acknowledgements(shifter).size();
    QTest::keyClick(page->comboDebugStat, Qt::Key_Up);
    ASSERT_TRUE(PumpUntil([&] { return bus->acknowledgements(shifter).size() == acks + 1; }));
    EXPECT_TRUE(PumpUntil([this] { return !Model()->streamingPositions(); }));
}

TEST_F(ShifterPageTest, ALineMovedAndSavedIsWhatTheShifterKeepsAndShowsOnRefresh) {
    Start(0);
    ChooseAndWait();
    const uint16_t before = Model()->config().x2;
    TGridLineControl* line = page->Grid()->LineControl(GridLine::X2);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Right, Qt::ShiftModifier);  // 10 pixels to the right
    const int px = page->Grid()->LinePos(GridLine::X2);
    EXPECT_EQ(px, LinePixel(before) + 10);
    EXPECT_EQ(Model()->config().x2, before) << "a drag sends nothing";
    Click(page->btnShifterSave);
    ASSERT_TRUE(PumpUntil([&] { return Model()->config().x2 == LineRaw(px); }));
    EXPECT_EQ(Model()->config().x1, sim::ShifterModel::defaultConfig().x1) << "an untouched line stays where it was";
    EXPECT_TRUE(PumpUntil([this] { return AppLog().contains(QStringLiteral("[SaveShifter]{\"mode\":0,")); }));

    page->Grid()->SetLinePos(GridLine::X2, 30);  // as if a stale answer had moved it
    Click(page->btnShifterRefresh);
    ASSERT_TRUE(PumpUntil([&] { return page->shifterLines[1]->text() == QString::number(LineRaw(px)); }));
    EXPECT_EQ(page->Grid()->LinePos(GridLine::X2), LinePixel(LineRaw(px)));
}

TEST_F(ShifterPageTest, TheGuidedCalibrationEndsWithTheRangeTheShifterFound) {
    Start();
    ChooseAndWait();
    Model()->holdLever({2048, 2048});
    Click(page->btnShifterCalibrate);
    for (QWidget* w : std::initializer_list<QWidget*>{page->btnShifterSave, page->comboDebugStat,
                                                      page->btnFactoryReset, page->comboInversionMode})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Calibration Instruction|Please follow the below instruction")));
    EXPECT_TRUE(prompts.asked[0].endsWith(QStringLiteral("Step 4: Click Save to persist calibrated information to ROM")));
    EXPECT_EQ(page->btnShifterCalibrate->text(), QStringLiteral("Finish"));
    EXPECT_EQ(page->ReportEntry(), 1);
    ASSERT_TRUE(PumpUntil([this] { return Model()->calibrating() && Model()->streamingPositions(); }));
    // Finish waits until the lever has travelled far enough both ways.
    ASSERT_TRUE(PumpUntil([this] { return !page->btnShifterCalibrate->isEnabled(); }));
    TShifterPositionReport travel;
    travel.ASXmin = 1000;
    travel.ASXmax = 1150;
    travel.ASYmin = 1000;
    travel.ASYmax = 1300;
    emit form->Shifters().PositionReceived(travel);
    EXPECT_FALSE(page->btnShifterCalibrate->isEnabled()) << "X range 150";
    travel.ASXmax = 1200;
    emit form->Shifters().PositionReceived(travel);
    EXPECT_TRUE(page->btnShifterCalibrate->isEnabled()) << "X and Y range 200 or more";
    emit form->Shifters().PositionReceived(TShifterPositionReport{});
    for (QPoint corner : {QPoint(300, 200), QPoint(3900, 3800)}) {
        Model()->holdLever(corner);
        Pump(60);
    }
    ASSERT_TRUE(PumpUntil([this] { return page->btnShifterCalibrate->isEnabled() && page->ASXmax->text() == "3900"; }));
    Click(page->btnShifterCalibrate);
    EXPECT_EQ(page->btnShifterCalibrate->text(), QStringLiteral("Calibrate"));
    ASSERT_TRUE(PumpUntil([this] { return !Model()->calibrating(); }));
    EXPECT_EQ(Model()->config().ASxmin, 300);
    EXPECT_EQ(Model()->config().ASymax, 3800);
    const QStringList order{QStringLiteral("[ShifterCalibrate]Data successfully sent"),
                            QStringLiteral("[LoadShifterPos]Data successfully sent"),
                            QStringLiteral("[ShifterDoneCalibrate]Data successfully sent"),
                            QStringLiteral("[LoadShifterFWVersion]Data successfully sent"),
                            QStringLiteral("[Ack-0xF1]Data successfully sent")};
    PumpUntil([&] { return bool(InOrder(order)); });
    EXPECT_TRUE(InOrder(order));
    EXPECT_EQ(page->ReportEntry(), 0);
    EXPECT_FALSE(form->Shifters().Calibrating());
    // The acknowledgement at the end stops the position stream.
    EXPECT_TRUE(PumpUntil([this] { return !Model()->streamingPositions(); }));
}

// Unplugging the shifter while the instructions are still open used to leave the page showing
// "Finish" with its controls off, although the calibration had already been canceled.
TEST_F(ShifterPageTest, UnpluggingTheShifterWhileTheInstructionsAreOpen) {
    Start();
    ChooseAndWait();
    prompts.whileInformationOpen = [this] {
        bus->unplugDevice(shifter);
        PumpUntil([this] { return !form->Shifters().CurrentShifter(); });
    };
    Click(page->btnShifterCalibrate);
    EXPECT_FALSE(form->Shifters().Calibrating());
    EXPECT_EQ(page->btnShifterCalibrate->text(), QStringLiteral("Calibrate"));
    EXPECT_EQ(page->ReportEntry(), 0);
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Shifter calibration canceled.")));
    EXPECT_FALSE(AppLog().contains(QStringLiteral("[ShifterCalibrate]")));
}

TEST_F(ShifterPageTest, DiagnoseVerdictsFollowWhatTheShifterSends) {
    struct Case {
        const char* name;
        sim::SimFaults faults;
        const char* dataOut;
        const char* dataIn;
    };
    sim::SimFaults oneLost;
    oneLost.dropAnswers = 1;
    sim::SimFaults twoLost;
    twoLost.dropAnswers = 2;
    sim::SimFaults silent;
    silent.silent = true;
    const Case cases[] = {{"healthy", {}, "PASS", "PASS"},
                          {"five of six answers", oneLost, "PASS", "PASS"},
                          {"four of six answers", twoLost, "PASS", "FAIL"},
                          {"no input reports", silent, "FAIL", "PASS"}};
    Start();
    ChooseAndWait();
    ASSERT_TRUE(PumpUntil([this] { return page->btnShifterDiag->isEnabled(); }, 2500));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faults count answers from now on: the last run's own reads must be answered first,
        // or on a busy machine their late answers are the ones dropped.
        ASSERT_TRUE(PumpUntil([this] { return !form->Shifters().LoadPending(); }));
        Pump(100);
        bus->setFaults(shifter, c.faults);
        const int runsBefore = static_cast<int>(AppLog().count(QStringLiteral("=====DIAG END=====")));
        Click(page->btnShifterDiag);
        EXPECT_FALSE(page->btnShifterDiag->isEnabled());
        EXPECT_TRUE(page->diagProgress->isVisible());
        // The monitor does not offer a second run while one lasts.
        form->DevMonTimer();
        EXPECT_FALSE(page->btnShifterDiag->isEnabled());
        EXPECT_FALSE(page->lblDiagResult->isVisible()) << "the last run's verdicts go when a run starts";
        ASSERT_TRUE(PumpUntil([&] { return AppLog().count(QStringLiteral("=====DIAG END=====")) == runsBefore + 1; }, 8000));
        EXPECT_FALSE(page->diagProgress->isVisible());
        // The verdicts stay beside the buttons.
        EXPECT_TRUE(page->lblDiagResult->isVisible());
        EXPECT_EQ(page->lblDiagResult->accessibleDescription(),
                  QStringLiteral("Device R/W Access: PASS, Device DataOut: %1, Device DataIn: %2")
                      .arg(QLatin1String(c.dataOut), QLatin1String(c.dataIn)));
        const QString log = AppLog();
        const qsizetype begin = log.lastIndexOf(QStringLiteral("=====DIAG BEGIN====="));
        const QString run = log.mid(begin);
        const auto verdict = [&run](const QString& caption) {
            const qsizetype at = run.indexOf(caption);
            if (at < 0) return QString();
            const qsizetype nl = run.indexOf(QLatin1Char('\n'), at);
            const qsizetype piece = run.indexOf(QStringLiteral("[main]"), nl);
            return run.mid(piece + 6, 4);
        };
        EXPECT_EQ(verdict(QStringLiteral("[DIAG]Device R/W Access - ")), QStringLiteral("PASS"));
        EXPECT_EQ(verdict(QStringLiteral("[DIAG]Device DataOut - ")), QLatin1String(c.dataOut));
        EXPECT_EQ(verdict(QStringLiteral("[DIAG]Device DataIn - ")), QLatin1String(c.dataIn));
        bus->setFaults(shifter, {});
        ASSERT_TRUE(PumpUntil([this] { return page->btnShifterDiag->isEnabled(); }, 2500));
    }
}

TEST_F(ShifterPageTest, GearsLightAsTheLeverMoves) {
    Start();
    ChooseAndWait();
    struct Case {
        QPoint lever;
        int gear;
    };
    // Gates at x 1000/2000/3000 and y 1300/2800 (the simulated shifter's own).
    for (const Case c : {Case{{1500, 600}, 3}, Case{{500, 3500}, 2}, Case{{3500, 3500}, 8}, Case{{2048, 2048}, 0}}) {
        SCOPED_TRACE(c.gear);
        Model()->holdLever(c.lever);
        ASSERT_TRUE(PumpUntil([&] {
            for (int n = 1; n <= 8; ++n)
                if (page->Grid()->GearLit(n) != (n == c.gear)) return false;
            return true;
        }));
    }
}

TEST_F(ShifterPageTest, TheShifterTestCountsEngagementsOfTheFirstTwoGearsIntoAFile) {
    WriteSettings("[Debug]\r\nTestShifter=1\r\n");
    Start();
    ChooseAndWait();
    for (QPoint p : {QPoint(500, 600), QPoint(2048, 2048), QPoint(500, 600), QPoint(500, 3500)}) {
        Model()->holdLever(p);
        Pump(80);
    }
    ASSERT_TRUE(PumpUntil([this] { return Panel(2) == QStringLiteral("2/1"); }));
    QFile file(form->ShifterControl().TestFile());
    ASSERT_TRUE(PumpUntil([&] {
        return file.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(file.readAll()).contains(QStringLiteral("] 2/1\r\n"));
    }));
    file.close();
    // A click on the Calibration group starts the count again; the held gear is not new.
    QTest::mouseClick(page->GroupGrid, Qt::LeftButton, {}, QPoint(4, page->GroupGrid->height() - 4));
    ASSERT_TRUE(PumpUntil([this] { return Panel(2) == QStringLiteral("0/0"); }));
}

TEST_F(ShifterPageTest, WithoutTheTestSettingNothingIsCounted) {
    Start();
    Choose();
    Model()->holdLever({500, 600});
    ASSERT_TRUE(PumpUntil([this] { return page->Grid()->GearLit(1); }));
    Pump(50);
    EXPECT_EQ(form->ShifterControl().TestCounter().Gear1(), 0);
    EXPECT_FALSE(QFile::exists(form->ShifterControl().TestFile()));
}

TEST_F(ShifterPageTest, AFirstGenerationFirmwareIsRefused) {
    startFaults.incompatibleFirmware = true;
    Start();  // chosen by itself, and refused
    ASSERT_TRUE(PumpUntil([this] { return form->Shifters().Count() == 0; }));
    EXPECT_EQ(page->ShifterSelector->currentIndex(), 0);
    EXPECT_EQ(page->shifterFWVersion->text(), QStringLiteral("1.1.4.2"));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("This firmware is not compatible with UI 2.x Please use UI 1.x")));
    ASSERT_TRUE(PumpUntil([this] { return !page->btnShifterSave->isEnabled(); }, 2500));
    EXPECT_EQ(Panel(5), QStringLiteral("Disconnected"));
}

TEST_F(ShifterPageTest, UnpluggingTheShifterEndsACalibration) {
    Start();
    ChooseAndWait();
    Click(page->btnShifterCalibrate);
    ASSERT_TRUE(form->Shifters().Calibrating());
    bus->unplugDevice(shifter);
    ASSERT_TRUE(PumpUntil([this] { return !form->Shifters().Calibrating(); }));
    EXPECT_EQ(page->btnShifterCalibrate->text(), QStringLiteral("Calibrate"));
    EXPECT_EQ(page->ShifterSelector->currentIndex(), 0);
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Shifter calibration canceled.")));
    bus->plugDevice(shifter);
    // Plugged in again it is chosen again by itself and read again.
    ASSERT_TRUE(PumpUntil([this] { return form->Shifters().Count() == 1; }));
    ChooseAndWait();
}

// The lever's last gear and figures go with the shifter: nothing stays lit or shown.
TEST_F(ShifterPageTest, UnpluggingTheShifterPutsOutItsGearAndFigures) {
    Start();
    ChooseAndWait();
    Model()->holdLever({3500, 3500});
    page->comboDebugStat->setFocus();
    QTest::keyClick(page->comboDebugStat, Qt::Key_Down);  // the position stream
    ASSERT_TRUE(
        PumpUntil([this] { return page->Grid()->GearLit(8) && page->ShifterX->text() == QStringLiteral("3500"); }));
    bus->unplugDevice(shifter);
    ASSERT_TRUE(PumpUntil([this] { return form->Shifters().Count() == 0; }));
    Pump(100);
    for (int n = 1; n <= 11; ++n) EXPECT_FALSE(page->Grid()->GearLit(n)) << n;
    for (QLabel* l : {page->ShifterX, page->ShifterY, page->GridX, page->GridY, page->ASXmax, page->ASYmax})
        EXPECT_EQ(l->text(), QStringLiteral("0")) << l->objectName().toStdString();
    EXPECT_EQ(page->shifterFWVersion->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(Panel(5), QStringLiteral("Disconnected"));
}

TEST_F(ShifterPageTest, FactoryResetTellsTheUserToReplug) {
    Start(0);
    ChooseAndWait();
    prompts.answers = {Prompts::Answer::Yes};
    Click(page->btnFactoryReset);
    ASSERT_TRUE(PumpUntil([this] { return Model()->factoryResets() == 1; }));
    ASSERT_TRUE(PumpUntil([this] { return prompts.asked.size() == 2; }));
    EXPECT_TRUE(prompts.asked.front().startsWith(QStringLiteral("Factory Reset|")));
    EXPECT_TRUE(prompts.asked.back().endsWith(QStringLiteral("|Device has been reset. Please re-plug.")));
}

// The end of a run offers Diagnose again at once, without waiting for the connection monitor.
TEST_F(ShifterPageTest, DiagnoseIsOfferedAgainWhenItsRunEnds) {
    Start();
    ChooseAndWait();
    ASSERT_TRUE(PumpUntil([this] { return page->btnShifterDiag->isEnabled(); }, 2500));
    form->DevMon.stop();  // no tick may enable it
    Click(page->btnShifterDiag);
    EXPECT_FALSE(page->btnShifterDiag->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return AppLog().contains(QStringLiteral("=====DIAG END=====")); }, 8000));
    Pump();
    EXPECT_TRUE(page->btnShifterDiag->isEnabled());
}

// The shifter generation is read from the settings at start and decides how button words are
// shown: the first generation is read again whenever its mode bit changes and numbers its
// sequential positions 1 and 2; the current one does neither.
class ShifterGenerationTest : public MainFormFixture {
protected:
    void Start(const QByteArray& ini) {
        if (!ini.isEmpty()) WriteSettings(ini);
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        Create(std::move(backend));
        fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), QStringLiteral("s")));
        Pump();
        page = form->ShifterPage();
        form->PageControl()->setCurrentWidget(page);
        form->ShifterControl().Choose(1);
        TShifterConfig sequential;
        sequential.mode = 1;
        const auto bytes = sequential.encode();
        fake->respond(QStringLiteral("s"), kShifterConfigDataType, protocol::RqShifter,
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
        // The load's remaining requests follow a short pause (the fake shifter does not answer).
        ASSERT_TRUE(PumpUntil([this] { return fake->writesTo(QStringLiteral("s")).size() >= 4; }));
        Pump(50);
        fake->writes.clear();
    }
    void Buttons(quint16 word) {
        fake->input(QStringLiteral("s"), protocol::kShifterButtonReportId,
                    QByteArray(1, static_cast<char>(word & 0xFF)) + QByteArray(1, static_cast<char>(word >> 8)) +
                        QByteArray(61, '\0'));
        Pump();
    }
    int Count(int code, int dataType) const {
        int n = 0;
        for (const QByteArray& w : fake->writesTo(QStringLiteral("s")))
            if (static_cast<uint8_t>(w[3]) == code && static_cast<uint8_t>(w[4]) == dataType) ++n;
        return n;
    }
    FakeBackend* fake = nullptr;
    TShifterPage* page = nullptr;
};

TEST_F(ShifterGenerationTest, FirstGenerationFromTheSettings) {
    Start("[Shifter]\r\nVersion=1\r\n");
    ASSERT_EQ(form->Shifters().ShifterVersion(), 1);
    ASSERT_TRUE(page->Sequential());
    for (quint16 word : {0x0000, 0x0400, 0x0400, 0x0000}) Buttons(word);
    EXPECT_EQ(Count(protocol::CmdReload, 0), 2);
    EXPECT_EQ(Count(protocol::CmdRead, 1), 2);  // "LoadShifterStat"
    EXPECT_TRUE(form->Shifters().LoadPending());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[LoadShifterStat]Data successfully sent")));
    Buttons(0x0001);
    EXPECT_EQ(page->Grid()->Gear(1)->text(), QStringLiteral("1"));
    EXPECT_TRUE(page->Grid()->GearLit(1));
}

TEST_F(ShifterGenerationTest, CurrentGenerationByDefault) {
    Start({});
    ASSERT_EQ(form->Shifters().ShifterVersion(), 2);
    for (quint16 word : {0x0000, 0x0400, 0x0400, 0x0000}) Buttons(word);
    EXPECT_EQ(Count(protocol::CmdReload, 0), 0);
    EXPECT_EQ(Count(protocol::CmdRead, 1), 0);
    Buttons(0x0100);
    EXPECT_EQ(page->Grid()->Gear(1)->text(), QStringLiteral("9"));
    EXPECT_EQ(page->Grid()->Gear(2)->text(), QStringLiteral("10"));
    EXPECT_TRUE(page->Grid()->GearLit(1));
    EXPECT_TRUE(page->Grid()->GearLit(9));  // the hidden ring indicator too
    EXPECT_FALSE(page->Grid()->GearLit(2));
}

}  // namespace
}  // namespace dravo::test

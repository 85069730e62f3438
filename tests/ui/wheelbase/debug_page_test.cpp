// The Debug page shown alone: the telemetry labels, their formats, the disconnected state and
// the log switch.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "wheelbase/ui/debug_page.h"

namespace dravo::test {
namespace {

// A NaN and an infinity are fed to report fields so the tests can tell which labels put -1.00 in
// place of a NaN and which pass on whatever the formatter writes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Makes `locale` the default for the lifetime of the guard.
class LocaleGuard {
public:
    // saved_ is built before this body runs, so it holds the default locale that was in force
    // before the new one is set, and the destructor puts that one back even when an assertion
    // fails mid-test.
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// Every value label of the page by object name.
QMap<QString, QString> Texts(const TDebugPage& page) {
    // Keyed by object name, so two labels with the same name collapse into one entry and a size
    // check on the map catches them.
    QMap<QString, QString> texts;
    // Caption labels have no object name and lblStale carries a message rather than a value, so
    // both are left out and only value labels are compared.
    for (QLabel* l : page.findChildren<QLabel*>())
        if (!l->objectName().isEmpty() && l != page.lblStale) texts.insert(l->objectName(), l->text());
    return texts;
}

QString Text(const TDebugPage& page, const char* name) {
    const QLabel* l = page.findChild<QLabel*>(QLatin1String(name));
    // A missing label gives a readable placeholder instead of a null dereference, so the
    // comparison fails with the label's name in the message.
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

TEST(DebugPage, EveryValueLabelIsNamedAndStartsAtZero) {
    // Reports are drawn only while the page is on the screen, so a hidden page would keep its
    // initial texts.
    TDebugPage page;
    page.show();  // on the screen, as on the Debug tab
    const char* names[] = {
        "cPos", "mPos", "dSpeed", "dMaxSpeed", "dMaxAccel", "pZ", "nZ", "dPPR", "dCPR", "dPWMMode", "dPWMFreq",
        "dPWMPeriod", "wX", "wY", "wZ", "wRX", "wRY", "wRZ", "dTotalForce", "dTotalForceGain", "dStopForce",
        "dUserForce", "dFFBTotalForce", "dFFBConstantForce", "dFFBSpringForce", "dFFBDamperForce",
        "dFFBInertiaForce", "dFFBFrictionForce", "dFFBSquareForce", "dFFBTriangleForce", "dFFBSineForce",
        "dFFBSawUpForce", "dFFBSawDownForce", "dFFBRampForce"};
    QStringList expected;
    for (const char* n : names) expected << QLatin1String(n);
    // Each of the four filter rows has these eight columns plus one cutoff column, which is added
    // separately below because its name differs between rows.
    const char* columns[] = {"a0", "a1", "a2", "b1", "b2", "z1", "z2", "Q"};
    for (const char* prefix : {"o_", "d_", "i_", "f_"})
        for (const char* c : columns) expected << QLatin1String(prefix) + QLatin1String(c);
    // The overall row's cutoff label is spelled with a lowercase f and the other three with a
    // capital F; the later check that o_Fc does not exist pins this down.
    expected << QStringLiteral("o_fc") << QStringLiteral("d_Fc") << QStringLiteral("i_Fc") << QStringLiteral("f_Fc");

    const QMap<QString, QString> texts = Texts(page);
    // 34 single labels plus 4 × 8 biquad columns plus 4 cutoffs make 70; an equal size means the
    // page has no other named value label.
    EXPECT_EQ(texts.size(), expected.size());
    for (const QString& name : expected) {
        EXPECT_EQ(texts.value(name, QStringLiteral("<missing>")), QStringLiteral("0")) << name.toStdString();
        const QLabel* l = page.findChild<QLabel*>(name);
        if (l) {
            EXPECT_FALSE(l->accessibleName().isEmpty()) << name.toStdString();
        }
    }
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("o_Fc")), nullptr);
    EXPECT_EQ(page.dMaxAccel->accessibleName(), QStringLiteral("Max Accel"));
    EXPECT_EQ(page.dFFBSawUpForce->accessibleName(), QStringLiteral("Saw Up Force"));
    // BiquadLabel takes the filter row first (0 is the overall filter, 3 the friction filter) and
    // then the column, with Q at 7 and the cutoff at 8.
    EXPECT_EQ(page.BiquadLabel(0, 0)->accessibleName(), QStringLiteral("OverallLPF a0"));
    EXPECT_EQ(page.BiquadLabel(0, 8)->objectName(), QStringLiteral("o_fc"));
    EXPECT_EQ(page.BiquadLabel(3, 7)->accessibleName(), QStringLiteral("FrictionLPF Q"));

    QStringList titles;
    for (QGroupBox* g : page.findChildren<QGroupBox*>()) {
        titles << g->title();
        EXPECT_FALSE(g->objectName().isEmpty()) << g->title().toStdString();
        EXPECT_EQ(g->accessibleName(), g->title());
    }
    // Sorted so that the order in which the page builds its groups does not matter.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Biquad", "Calculated Parameters", "Effects", "Encoder", "Log to File", "PWM",
                                   "Statistics", "Wheel"}));
}

TEST(DebugPage, EncoderAndAxisReportsShowWholeNumbersAndTwoDecimals) {
    // The C locale pins the decimal separator to a point, so the expected texts below can be
    // spelled out.
    const LocaleGuard c(QLocale::c());
    TDebugPage page;
    page.show();  // on the screen, as on the Debug tab
    TEncoderReport enc;
    enc.CurrentPos = -123456;
    // The int32 extremes check that whole-number labels show every digit with no grouping and no
    // overflow.
    enc.MaxPos = 2147483647;
    enc.Speed = 12.345f;
    enc.maxSpeed = 1500.0f;
    enc.maxAcceleration = -0.5f;
    enc.zPositivePos = 4000;
    enc.zNegativePos = -4000;
    enc.PPR = 1000;
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    enc.CPR = -2147483647 - 1;
    page.ShowEncoderReport(enc);
    const QMap<QString, QString> shown = Texts(page);
    // Speed 12.345f is stored just above 12.345, so two decimals round it up to 12.35; 1500 gains
    // ".00" while the positions and counts stay whole.
    const QMap<QString, QString> expected{{"cPos", "-123456"},    {"mPos", "2147483647"}, {"dSpeed", "12.35"},
                                          {"dMaxSpeed", "1500.00"}, {"dMaxAccel", "-0.50"},  {"pZ", "4000"},
                                          {"nZ", "-4000"},         {"dPPR", "1000"},       {"dCPR", "-2147483648"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(shown.value(it.key()), it.value()) << it.key().toStdString();

    // Only the speed stands in -1 for a NaN; the other Singles show what the formatter writes.
    enc.Speed = kNaN;
    enc.maxSpeed = kNaN;
    page.ShowEncoderReport(enc);
    // The speed alone puts -1 in place of a NaN before formatting.
    EXPECT_EQ(page.dSpeed->text(), QStringLiteral("-1.00"));
    // The expected text comes from the same formatter in the same locale rather than being spelled
    // out, so only the absence of a substitute is tested.
    EXPECT_EQ(page.dMaxSpeed->text(), QLocale::c().toString(std::numeric_limits<double>::quiet_NaN(), 'f', 2));
    EXPECT_NE(page.dMaxSpeed->text(), QStringLiteral("-1.00"));

    // The values are braced in the order of the names listed below, from X to RZ, and cover zero,
    // -1 and both int32 extremes.
    TJoystickReport axes{-100000, 100000, 0, -1, 2147483647, -2147483647 - 1};
    page.ShowJoystickReport(axes);
    const char* names[] = {"wX", "wY", "wZ", "wRX", "wRY", "wRZ"};
    const char* texts[] = {"-100000", "100000", "0", "-1", "2147483647", "-2147483648"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(page, names[i]), QLatin1String(texts[i])) << names[i];
}

TEST(DebugPage, PwmReportsShowTheHardwareListTexts) {
    struct Case {
        uint8_t mode;
        uint16_t freq;
        int16_t period;
        const char* modeText;
        const char* freqText;
        const char* periodText;
    };
    // Modes index a fixed list and 4 and 255 show nothing; frequencies not in the list (1000, 0)
    // show 16.8 kHz; the period is shown as the signed number it is.
    const Case cases[] = {
        {2, 5600, 9999, "Signal & Dir", "5.6 kHz", "9999"},
        {2, 1000, -1, "Signal & Dir", "16.8 kHz", "-1"},
        {0, 16800, 0, "None", "16.8 kHz", "0"},
        {3, 2800, -32768, "Signal 0..50..100", "2.8 kHz", "-32768"},
        {1, 3360, 32767, "Signal +/-", "3.36 kHz", "32767"},
        {4, 8400, 5, "", "8.4 kHz", "5"},
        {255, 0, 5, "", "16.8 kHz", "5"},
    };
    TDebugPage page;
    page.show();  // on the screen, as on the Debug tab
    for (const Case& c : cases) {
        // The report is braced as mode, frequency, period, matching the order of the case fields.
        page.ShowPWMReport(TPWMReport{c.mode, c.freq, c.period});
        EXPECT_EQ(page.dPWMMode->text(), QString::fromUtf8(c.modeText)) << int{c.mode};
        EXPECT_EQ(page.dPWMFreq->text(), QString::fromUtf8(c.freqText)) << c.freq;
        EXPECT_EQ(page.dPWMPeriod->text(), QString::fromUtf8(c.periodText)) << c.period;
    }
}

// Forces show two decimals with the locale's decimal separator and no digit grouping.
TEST(DebugPage, ForcesFollowTheLocalesDecimalSeparator) {
    struct Case {
        QLocale locale;
        float value;
        QString text;
    };
    // German uses a comma, and 1234567 shows no thousands separator in any case; 0.004 rounds down
    // to 0.00.
    const Case cases[] = {
        {QLocale::c(), -1234.567f, "-1234.57"},
        {QLocale(QLocale::English, QLocale::UnitedStates), -1234.567f, "-1234.57"},
        {QLocale(QLocale::German, QLocale::Germany), -1234.567f, "-1234,57"},
        {QLocale(QLocale::German, QLocale::Germany), 1234567.0f, "1234567,00"},
        {QLocale::c(), 0.004f, "0.00"},
        {QLocale::c(), 2.5f, "2.50"},
    };
    // Each case sets its own default locale on this one page, so the page must read the default
    // locale at every report and not only when it is built.
    TDebugPage page;  // one page: a change of the default locale is followed
    page.show();  // on the screen, as on the Debug tab
    for (const Case& c : cases) {
        const LocaleGuard guard(c.locale);
        TFFBReport ffb;
        ffb.totalForce = c.value;
        page.ShowFFBReport(ffb);
        EXPECT_EQ(page.dFFBTotalForce->text(), c.text) << c.locale.name().toStdString() << " " << c.value;
        // A field the report leaves at zero is still formatted in the current locale.
        EXPECT_EQ(page.dFFBRampForce->text(), QLocale().toString(0.0, 'f', 2));
        page.ShowCalculatedData(TCalculatedData{c.value, 0, 0, 0});
        EXPECT_EQ(page.dTotalForce->text(), c.text) << c.locale.name().toStdString() << " " << c.value;
        // FormatSingle gives the same text the labels show, so it can be used to predict label
        // texts.
        EXPECT_EQ(FormatSingle(c.value), c.text);
    }
}

TEST(DebugPage, EachReportFieldReachesItsOwnLabel) {
    const LocaleGuard c(QLocale::c());
    TDebugPage page;
    page.show();  // on the screen, as on the Debug tab
    // The calculated record is braced as total force, stop force, gain and user force.
    page.ShowCalculatedData(TCalculatedData{1, 2, 3, 4});
    EXPECT_EQ(page.dTotalForce->text(), QStringLiteral("1.00"));
    EXPECT_EQ(page.dStopForce->text(), QStringLiteral("2.00"));
    EXPECT_EQ(page.dTotalForceGain->text(), QStringLiteral("3.00"));
    EXPECT_EQ(page.dUserForce->text(), QStringLiteral("4.00"));

    // The twelve values land in the order of the names below, from constant to total, so each
    // label shows its index plus one with two decimals.
    page.ShowFFBReport(TFFBReport{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const char* names[] = {"dFFBConstantForce", "dFFBRampForce",   "dFFBSpringForce",  "dFFBDamperForce",
                           "dFFBInertiaForce",  "dFFBFrictionForce", "dFFBSquareForce", "dFFBTriangleForce",
                           "dFFBSineForce",     "dFFBSawUpForce",  "dFFBSawDownForce", "dFFBTotalForce"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Text(page, names[i]), QStringLiteral("%1.00").arg(i + 1)) << names[i];

    // Not-a-number and infinite forces are not replaced.
    page.ShowCalculatedData(TCalculatedData{kNaN, kInf, -kInf, 0});
    EXPECT_EQ(page.dTotalForce->text(), QLocale::c().toString(std::numeric_limits<double>::quiet_NaN(), 'f', 2));
    EXPECT_NE(page.dTotalForce->text(), QStringLiteral("-1.00"));
    EXPECT_EQ(page.dStopForce->text(), QLocale::c().toString(std::numeric_limits<double>::infinity(), 'f', 2));
    // Only the sign of the negative infinity is checked, since its spelling is left to the
    // formatter.
    EXPECT_TRUE(page.dTotalForceGain->text().startsWith(QLatin1Char('-')));
}

TEST(DebugPage, ABiquadReportUpdatesOnlyTheRowOfItsFilter) {
    const LocaleGuard c(QLocale::c());
    TDebugPage page;
    page.show();  // on the screen, as on the Debug tab
    TBiquadReport inertia;
    // Filter 2 is the inertia row, whose labels start with i_.
    inertia.filter = 2;
    inertia.a0 = 0.1f;
    inertia.a1 = 0.2f;
    inertia.a2 = 0.3f;
    inertia.b1 = -1.5f;
    inertia.b2 = 0.6f;
    inertia.z1 = 7;
    inertia.z2 = 8;
    inertia.Q = 0.70710677f;
    // Q rounds to 0.71 and Fc 100.126 to 100.13; z1 and z2 are whole numbers but still show two
    // decimals, and unused1 reaches no label.
    inertia.Fc = 100.126f;
    inertia.unused1 = 99;
    page.ShowBiquadReport(inertia);
    const char* row[] = {"0.10", "0.20", "0.30", "-1.50", "0.60", "7.00", "8.00", "0.71", "100.13"};
    for (int col = 0; col < TDebugPage::kBiquadColumns; ++col)
        EXPECT_EQ(page.BiquadLabel(2, col)->text(), QLatin1String(row[col])) << col;
    EXPECT_EQ(Text(page, "i_Q"), QStringLiteral("0.71"));
    for (int f : {0, 1, 3})
        for (int col = 0; col < TDebugPage::kBiquadColumns; ++col)
            EXPECT_EQ(page.BiquadLabel(f, col)->text(), QStringLiteral("0")) << f << " " << col;

    // Every biquad value that is NaN shows -1.00.
    TBiquadReport overall;
    overall.filter = 0;
    overall.a0 = kNaN;
    overall.Fc = kNaN;
    overall.Q = 1;
    page.ShowBiquadReport(overall);
    EXPECT_EQ(Text(page, "o_a0"), QStringLiteral("-1.00"));
    // In biquad rows a NaN becomes -1.00, including the cutoff.
    EXPECT_EQ(Text(page, "o_fc"), QStringLiteral("-1.00"));
    EXPECT_EQ(Text(page, "o_Q"), QStringLiteral("1.00"));
    // A report for filter 0 leaves the inertia row as it was.
    EXPECT_EQ(Text(page, "i_Q"), QStringLiteral("0.71"));

    // A filter index outside 0..3 changes nothing at all.
    const QMap<QString, QString> before = Texts(page);
    for (uint8_t filter : {uint8_t{4}, uint8_t{7}, uint8_t{255}}) {
        TBiquadReport other;
        other.filter = filter;
        other.a0 = 42;
        other.Q = 42;
        page.ShowBiquadReport(other);
        EXPECT_EQ(Texts(page), before) << int{filter};
    }
}

// Off the screen the page keeps only the latest record of each kind (a 1 kHz stream must not
// redraw hidden labels); showing it draws them, biquad rows each from their own latest report.
TEST(DebugPage, OffTheScreenTheLatestRecordsAreKeptAndDrawnWhenShown) {
    // Not shown, so the reports below are only stored.
    TDebugPage page;
    TEncoderReport encoder;
    encoder.CurrentPos = 11;
    page.ShowEncoderReport(encoder);
    encoder.CurrentPos = 12;
    page.ShowEncoderReport(encoder);
    TBiquadReport biquad;
    biquad.filter = 1;
    biquad.Q = 0.5f;
    page.ShowBiquadReport(biquad);
    biquad.filter = 3;
    biquad.Q = 2.0f;
    page.ShowBiquadReport(biquad);
    // An out-of-range filter report is dropped even while hidden, so row 0 stays untouched when
    // the page is shown.
    biquad.filter = 9;  // no such filter
    page.ShowBiquadReport(biquad);
    TFFBReport ffb;
    ffb.totalForce = 3.5f;
    page.ShowFFBReport(ffb);
    // Nothing is drawn yet, so the label still holds its initial text.
    EXPECT_EQ(page.cPos->text(), QStringLiteral("0"));

    page.show();
    // Only the second encoder report (12) is drawn; the first was replaced while hidden.
    EXPECT_EQ(page.cPos->text(), QStringLiteral("12"));
    EXPECT_EQ(page.BiquadLabel(1, 7)->text(), QLocale().toString(0.5, 'f', 2));
    EXPECT_EQ(page.BiquadLabel(3, 7)->text(), QLocale().toString(2.0, 'f', 2));
    EXPECT_EQ(page.BiquadLabel(0, 7)->text(), QStringLiteral("0"));
    EXPECT_EQ(page.dFFBTotalForce->text(), QLocale().toString(3.5, 'f', 2));
    EXPECT_EQ(page.dPWMMode->text(), QStringLiteral("0"));  // nothing came

    // Drawn once: hidden again, nothing older comes back.
    page.hide();
    page.show();
    EXPECT_EQ(page.cPos->text(), QStringLiteral("12"));
}

TEST(DebugPage, WhileStaleTheTelemetryIsGreyedButTheLogSwitchIsNot) {
    TDebugPage page;
    page.show();
    page.SetLogToFile(true);  // an unticked log group greys its own field
    const QList<QGroupBox*> telemetry{page.GroupEncoder, page.GroupPWM,     page.GroupWheel,
                                      page.GroupCalculated, page.GroupEffects, page.GroupBiquad};
    // Stale is set on and off twice to check both directions and that repeating a state is
    // harmless.
    for (bool stale : {true, false, true, false}) {
        page.SetStale(stale);
        // Only the telemetry groups are greyed; the log group is not in this list.
        for (QGroupBox* g : telemetry) EXPECT_EQ(g->isEnabled(), !stale) << g->title().toStdString();
        EXPECT_EQ(page.cPos->isEnabled(), !stale);
        EXPECT_EQ(page.BiquadLabel(1, 1)->isEnabled(), !stale);
        EXPECT_TRUE(page.enableLogTofile->isEnabled());
        EXPECT_TRUE(page.LogfileSelector->isEnabled());
        // isVisible is meaningful here because the page itself is shown.
        EXPECT_EQ(page.lblStale->isVisible(), stale);
    }
    EXPECT_EQ(page.lblStale->text(), QStringLiteral("Wheel base not connected: the values shown are not live."));
    EXPECT_FALSE(page.lblStale->accessibleName().isEmpty());
    EXPECT_EQ(page.lblStale->objectName(), QStringLiteral("lblDebugStale"));
}

// Setting the switch from the settings used to tick the box without the behaviour following;
// the page now only shows the state and reports the user's clicks.
TEST(DebugPage, TheLogSwitchShowsItsStateAndReportsOnlyClicks) {
    TDebugPage page;
    page.show();
    QSignalSpy clicked(&page, &TDebugPage::LogToFileClicked);
    // Setting the state from code must not look like a click.
    page.SetLogToFile(true);
    EXPECT_TRUE(page.LogToFile());
    EXPECT_EQ(clicked.count(), 0);
    page.enableLogTofile->setChecked(false);  // stands in for the user's click on the caption box
    // QAbstractButton::setChecked emits toggled but not clicked, so clicked is emitted by hand to
    // complete the user's click.
    emit page.enableLogTofile->clicked(false);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_FALSE(clicked[0][0].toBool());
    // The log file name is fixed and cannot be edited.
    EXPECT_EQ(page.LogfileSelector->text(), QStringLiteral("debug.log"));
    EXPECT_TRUE(page.LogfileSelector->isReadOnly());
}

TEST(DebugPage, ShowingThePageTakesTheFocusFromTheFileNameField) {
    QWidget window;
    // The page is a child of a window so that focusWidget reports focus inside that window.
    auto* page = new TDebugPage(&window);
    window.show();
    page->SetLogToFile(true);  // the field can take the focus only while logging is on
    page->LogfileSelector->setFocus();
    // Asserted first, or the check after showing again would pass without the field ever having
    // had the focus.
    ASSERT_EQ(window.focusWidget(), page->LogfileSelector);
    page->hide();
    page->show();
    EXPECT_NE(window.focusWidget(), page->LogfileSelector);
}

}  // namespace
}  // namespace dravo::test

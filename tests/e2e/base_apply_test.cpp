// Apply from the Base page: both records from the page's controls, or nothing at all when the
// wheel base record cannot be built.
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"

namespace dravo::test {
namespace {


class BaseApplyTest : public ConnectedWheelFixture {
protected:
    void SetUp() override {
        ConnectedWheelFixture::SetUp();
        if (HasFatalFailure()) return;
        for (int id : {224, 227, 228, 229}) fake->respond(QLatin1String(kCmd), 99, static_cast<quint8>(id));
        Pump();
        fake->writes.clear();
    }
    // Write commands sent since the last clear, as (data type, payload).
    std::vector<std::pair<int, QByteArray>> RecordWrites() const {
        std::vector<std::pair<int, QByteArray>> out;
        for (const QByteArray& w : fake->writesTo(QLatin1String(kCmd)))
            if (w.size() > 8 && static_cast<uint8_t>(w[3]) == 1)
                out.emplace_back(static_cast<uint8_t>(w[4]), w.mid(8, static_cast<uint8_t>(w[7])));
        return out;
    }
};

TEST_F(BaseApplyTest, ThePagesApplyButtonSendsBothRecordsFromTheControls) {
    TBasePage* page = form->BasePage();
    page->sOverall->setValue(45);
    page->GroupUserSpring->setChecked(false);
    QTest::mouseClick(page->btnApply, Qt::LeftButton);
    Pump();
    const auto writes = RecordWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, DtWheelBaseConfig);
    EXPECT_EQ(writes[1].first, DtUserEffectConfig);
    const auto wheel = TWheelBaseConfig::decode(std::span(reinterpret_cast<const uint8_t*>(writes[0].second.data()),
                                                          static_cast<size_t>(writes[0].second.size())));
    const auto effects = TUserEffectConfig::decode(std::span(
        reinterpret_cast<const uint8_t*>(writes[1].second.data()), static_cast<size_t>(writes[1].second.size())));
    ASSERT_TRUE(wheel && effects);
    EXPECT_EQ(wheel->totalForceGain, 4500);
    EXPECT_FALSE(effects->enableSpring);
    EXPECT_TRUE(effects->enableDamper);
}

TEST_F(BaseApplyTest, AQFactorThatIsNotANumberSendsNeitherRecordAndSaysWhy) {
    TBasePage* page = form->BasePage();
    // A sign alone, still in the edit when Apply comes (leaving the edit would restore the number).
    page->edtQFactor->setFocus();
    page->edtQFactor->selectAll();
    QTest::keyClicks(page->edtQFactor, QStringLiteral("-"));
    const int before = form->Profiles().ApplyCount();
    page->btnApply->click();
    Pump();
    EXPECT_EQ(form->Profiles().ApplyCount(), before + 1);
    EXPECT_TRUE(RecordWrites().empty());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Q Factor: '-' is not a valid number")));
}

}  // namespace
}  // namespace dravo::test

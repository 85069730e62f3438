// The preferences dialog alone: OK waits for the wheel base's values, and what it hands on is
// what the device sent with the user's changes.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/oskel_config.h"
#include "settings/ui/settings_form.h"

namespace dravo::test {
namespace {

class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        form = std::make_unique<TFormSettings>(config);
        form->FormCreate();
    }

    QTemporaryDir dir;
    TOskelConfig config;
    std::unique_ptr<TFormSettings> form;
};

TEST_F(SettingsFormTest, OkWaitsForTheDevicesValuesEachTimeTheDialogShows) {
    QSignalSpy asked(form.get(), &TFormSettings::FormShow);
    QSignalSpy ok(form.get(), &TFormSettings::OkClicked);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form->open();
        EXPECT_EQ(asked.count(), round + 1);
        EXPECT_FALSE(form->btnOK->isEnabled());
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        EXPECT_EQ(ok.count(), round);
        EXPECT_TRUE(form->isVisible());

        form->ShowGeneralConfig({1.125f, true, false});
        EXPECT_TRUE(form->btnOK->isEnabled());
        form->chkEnableDebug->setChecked(true);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        EXPECT_EQ(ok.count(), round + 1);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->GeneralConfig().encode(), (TGeneralConfig{1.125f, true, true}).encode());
    }
    // Cancel leaves OK off for the next showing too.
    form->open();
    form->ShowGeneralConfig({2.0f, false, false});
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    form->open();
    EXPECT_FALSE(form->btnOK->isEnabled());
}

// The force multiplier is shown, not edited: it goes back exactly as the device sent it.
TEST_F(SettingsFormTest, TheDevicesForceMultiplierGoesBackBitForBit) {
    for (const float multiplier : {1.125f, 2.5f, 1.0f / 3.0f, 0.0f, 100.0f, 1234.5f, 1.005f}) {
        const TGeneralConfig received{multiplier, false, true};
        form->ShowGeneralConfig(received);
        EXPECT_EQ(form->GeneralConfig().encode(), received.encode()) << multiplier;
    }
    form->ShowGeneralConfig({1.125f, false, false});
    EXPECT_EQ(form->forceMultiplier->text(), QLocale().toString(1.125, 'f', 3));
}

// The dialog's size is fixed: each row still gets the height it needs, and none lies over another.
TEST_F(SettingsFormTest, NoRowIsSqueezedOrOverlapped) {
    form->show();
    QList<QWidget*> rows;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QPushButton*>(w) || w == form->forceMultiplier) rows << w;
    ASSERT_GE(rows.size(), 8);
    for (int i = 0; i < rows.size(); ++i) {
        const QRect a(rows[i]->mapTo(form.get(), QPoint(0, 0)), rows[i]->size());
        EXPECT_GE(a.height(), rows[i]->sizeHint().height()) << rows[i]->objectName().toStdString();
        EXPECT_TRUE(form->rect().contains(a)) << rows[i]->objectName().toStdString();
        for (int j = i + 1; j < rows.size(); ++j) {
            const QRect b(rows[j]->mapTo(form.get(), QPoint(0, 0)), rows[j]->size());
            EXPECT_FALSE(a.intersects(b)) << rows[i]->objectName().toStdString() << " and "
                                          << rows[j]->objectName().toStdString();
        }
    }
    form->close();
}

}  // namespace
}  // namespace dravo::test

// The log window's caption stays centred over the log under each skin.
#include "log/ui/log_window.h"
#include "settings/ui/skins.h"

#include <QApplication>
#include <QGroupBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <gtest/gtest.h>

namespace dravo {
namespace {

// Where the group box paints its title, in its own coordinates.
QRect TitleRect(const QGroupBox* box) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
}

class LogCaption : public ::testing::TestWithParam<const char*> {
protected:
    // The skin changes the whole application: put back what the other tests had.
    void SetUp() override {
        styleName_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        styleSheet_ = qApp->styleSheet();
    }
    void TearDown() override {
        qApp->setStyleSheet(styleSheet_);
        QApplication::setPalette(palette_);
        QApplication::setStyle(QStyleFactory::create(styleName_));
    }

    static void ExpectCentred(const TFormLog& log, const char* when) {
        const QGroupBox* box = log.GroupLog;
        const QRect title = TitleRect(box);
        ASSERT_TRUE(title.isValid()) << when;
        EXPECT_GE(title.width(), box->fontMetrics().horizontalAdvance(box->title())) << when;
        // Centred to the pixel: both halves of the box beside the title are equally wide.
        EXPECT_LE(std::abs(title.left() - (box->width() - 1 - title.right())), 1)
            << when << ": title " << title.left() << ".." << title.right() << " in a box " << box->width() << " wide";
    }

private:
    QString styleName_;
    QPalette palette_;
    QString styleSheet_;
};

TEST_P(LogCaption, IsCentredWhateverTheWidth) {
    ASSERT_TRUE(SelectSkin(GetParam()));
    TFormLog log;
    log.resize(300, 400);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    EXPECT_EQ(log.GroupLog->title(), "Log");
    ExpectCentred(log, "300 wide");

    log.resize(517, 400);
    QTest::qWait(0);
    ExpectCentred(log, "517 wide");

    // Switching to the other skin while the window is open.
    ASSERT_TRUE(SelectSkin(QString::fromLatin1(GetParam()) == "Dark" ? "Light" : "Dark"));
    QTest::qWait(0);
    ExpectCentred(log, "after switching skins");
}

INSTANTIATE_TEST_SUITE_P(Skins, LogCaption, ::testing::Values("Dark", "Light"));

}  // namespace
}  // namespace dravo

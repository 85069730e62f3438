// The program's version, the packed date of its file, and the about box that shows both.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tools/about_form.h"
#include "tools/version.h"

namespace dravo::test {
namespace {

QDateTime Local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

TEST(FileVersion, IsTheReleaseVersion) { EXPECT_EQ(GetFileVersion(), QStringLiteral("2.1.0.2")); }

TEST(FileDate, FormatsWithTheLocalesSeparators) {
    const uint32_t stamp = PackFileDate(Local(2021, 4, 11, 10, 15, 30));
    struct Case {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "2021/04/11 10:15:30"},
        {QLocale(QLocale::German, QLocale::Germany), "2021.04.11 10:15:30"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "2021-04-11 10:15:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileDate(stamp, c.locale), QString::fromLatin1(c.expected)) << c.locale.name().toStdString();
}

TEST(FileDate, ANoDateValueFallsBackToHex) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FormatFileDate(0, us), QStringLiteral("$00000000"));
    // Month 13 and a 25th hour are no date.
    EXPECT_EQ(FormatFileDate((41u << 9 | 13u << 5 | 1u) << 16, us), QStringLiteral("$53a10000"));
    EXPECT_EQ(FormatFileDate((41u << 9 | 4u << 5 | 11u) << 16 | (25u << 11), us), QStringLiteral("$528bc800"));
}

TEST(FileDate, PacksInTwoSecondStepsAndOnlyWhatFits) {
    EXPECT_EQ(UnpackFileDate(PackFileDate(Local(2107, 12, 31, 23, 59, 59))), Local(2107, 12, 31, 23, 59, 58));
    EXPECT_EQ(UnpackFileDate(PackFileDate(Local(1980, 1, 1, 0, 0, 0))), Local(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(PackFileDate(Local(1979, 12, 31, 23, 59, 59)), 0u);
    EXPECT_EQ(PackFileDate(QDateTime()), 0u);
}

TEST(FileDate, StampsTheFilesLocalLastWriteTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(Local(2021, 4, 11, 10, 15, 31), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(UnpackFileDate(GetFileDateStamp(path)), Local(2021, 4, 11, 10, 15, 30));
    EXPECT_EQ(GetFileDateStamp(dir.filePath(QStringLiteral("missing"))), 0u);
}

TEST(AboutBox, ShowsVersionAndDateAndRefreshesOnEveryShow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(Local(2021, 4, 11, 10, 15, 30), QFileDevice::FileModificationTime));
    f.close();

    TFormAbout about;
    about.SetProgramFile(path);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), QSize(TFormAbout::kClientWidth, TFormAbout::kClientHeight));
    EXPECT_EQ(about.ProductName->text(), QStringLiteral("Dravo Configuration"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("2.1.0.2"));
    EXPECT_EQ(about.BuildDate->text(), FormatFileDate(PackFileDate(Local(2021, 4, 11, 10, 15, 30))));
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());
    EXPECT_TRUE(about.OKButton->isDefault());
    about.OKButton->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);

    // The file is gone by the next showing: the fallback form.
    ASSERT_TRUE(QFile::remove(path));
    about.show();
    EXPECT_EQ(about.BuildDate->text(), QStringLiteral("$00000000"));
}

}  // namespace
}  // namespace dravo::test

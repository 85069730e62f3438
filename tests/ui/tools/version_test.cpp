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

// Builds a wall-clock time in the local zone, the form in which the packed stamps are unpacked, so
// the test values compare equal with it.
QDateTime Local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// The same release string is expected in the about box's Version label below.
TEST(FileVersion, IsTheReleaseVersion) { EXPECT_EQ(GetFileVersion(), QStringLiteral("2.1.0.2")); }

// The date separator follows the locale: '/' for the US, '.' for Germany and '-' for the
// Netherlands. The time keeps ':', and every field is zero-padded.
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
    // The same stamp is formatted in each case, so only the locale can make the text differ.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileDate(stamp, c.locale), QString::fromLatin1(c.expected)) << c.locale.name().toStdString();
}

// A value that does not unpack to a date is shown as '$' and its eight lowercase hex digits.
TEST(FileDate, ANoDateValueFallsBackToHex) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The second value: 41<<9 | 13<<5 | 1 = 0x53A1 in the upper 16 bits, giving $53a10000. The
    // third: 41<<9 | 4<<5 | 11 = 0x528B, and the hour 25<<11 = 0xC800 in the lower bits, giving
    // $528bc800.
    EXPECT_EQ(FormatFileDate(0, us), QStringLiteral("$00000000"));
    // Month 13 and a 25th hour are no date.
    EXPECT_EQ(FormatFileDate((41u << 9 | 13u << 5 | 1u) << 16, us), QStringLiteral("$53a10000"));
    EXPECT_EQ(FormatFileDate((41u << 9 | 4u << 5 | 11u) << 16 | (25u << 11), us), QStringLiteral("$528bc800"));
}

// Seconds are kept in two-second steps, so 59 becomes 58. Times before 1980, and an invalid
// QDateTime, pack to 0, the value that FormatFileDate shows as $00000000.
TEST(FileDate, PacksInTwoSecondStepsAndOnlyWhatFits) {
    // The last moment that still fits the packed form.
    EXPECT_EQ(UnpackFileDate(PackFileDate(Local(2107, 12, 31, 23, 59, 59))), Local(2107, 12, 31, 23, 59, 58));
    EXPECT_EQ(UnpackFileDate(PackFileDate(Local(1980, 1, 1, 0, 0, 0))), Local(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(PackFileDate(Local(1979, 12, 31, 23, 59, 59)), 0u);
    EXPECT_EQ(PackFileDate(QDateTime()), 0u);
}

// GetFileDateStamp packs the file's last-write time as local time; a file that does not exist
// gives 0.
TEST(FileDate, StampsTheFilesLocalLastWriteTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An odd second is used, so the unpacked :30 shows the two-second step.
    ASSERT_TRUE(f.setFileTime(Local(2021, 4, 11, 10, 15, 31), QFileDevice::FileModificationTime));
    f.close();
    // 10:15:31 was written, and 10:15:30 comes back.
    EXPECT_EQ(UnpackFileDate(GetFileDateStamp(path)), Local(2021, 4, 11, 10, 15, 30));
    EXPECT_EQ(GetFileDateStamp(dir.filePath(QStringLiteral("missing"))), 0u);
}

TEST(AboutBox, ShowsVersionAndDateAndRefreshesOnEveryShow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Created empty, then reopened without truncation so that its modification time is set on an
    // open handle and is not touched by a later write.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(Local(2021, 4, 11, 10, 15, 30), QFileDevice::FileModificationTime));
    f.close();

    TFormAbout about;
    // The box shows the date of this file, and reads it again each time it is shown, as the last
    // part of the test shows.
    about.SetProgramFile(path);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // The box is shown at exactly its client width and height constants.
    EXPECT_EQ(about.size(), QSize(TFormAbout::kClientWidth, TFormAbout::kClientHeight));
    EXPECT_EQ(about.ProductName->text(), QStringLiteral("Dravo Configuration"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("2.1.0.2"));
    // The one-argument FormatFileDate is expected to give the same text as the label for the same
    // stamp.
    EXPECT_EQ(about.BuildDate->text(), FormatFileDate(PackFileDate(Local(2021, 4, 11, 10, 15, 30))));
    EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());
    EXPECT_TRUE(about.OKButton->isDefault());
    // OK accepts the dialog and hides it.
    about.OKButton->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);

    // The file is gone by the next showing: the fallback form.
    ASSERT_TRUE(QFile::remove(path));
    // Showing the box again reads the file again; the removed file gives stamp 0 and so the hex
    // fallback.
    about.show();
    EXPECT_EQ(about.BuildDate->text(), QStringLiteral("$00000000"));
}

// In a larger font than the least size was laid out for (a desktop's or a skin's), every text is
// shown whole, inside the panel, none over another, and the panel and OK inside the box.
TEST(AboutBox, FitsItsTextsInTheFontTheyAreDrawnIn) {
    // Each font size gets a new box, so nothing laid out for one size carries over to the next.
    for (const int pixels : {11, 15, 22}) {
        TFormAbout about;
        QFont font = about.font();
        font.setPixelSize(pixels);
        about.setFont(font);
        about.show();
        // Five texts checked against their own size hint, against one another, against the panel
        // and against the icon.
        const QList<QWidget*> texts{about.ProductName, about.Version, about.BuildDate, about.Notice, about.donateMe};
        for (QWidget* w : texts) {
            const std::string name = w->objectName().toStdString() + " at " + std::to_string(pixels) + " px";
            // A width and height of at least the size hint mean the text is not cut off.
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
            EXPECT_GE(w->height(), w->sizeHint().height()) << name;
            // The geometry is in the parent's coordinates, so comparing it with the panel's own
            // rect holds only while the texts are children of sPanel1.
            EXPECT_TRUE(about.sPanel1->rect().contains(w->geometry())) << name;
            for (QWidget* other : texts)
                if (other != w) EXPECT_FALSE(w->geometry().intersects(other->geometry())) << name;
            EXPECT_FALSE(w->geometry().intersects(about.ProgramIcon->geometry())) << name;
        }
        EXPECT_TRUE(about.rect().contains(about.sPanel1->geometry())) << pixels;
        EXPECT_TRUE(about.rect().contains(about.OKButton->geometry())) << pixels;
        // The OK button must sit beside or below the panel, never over it.
        EXPECT_FALSE(about.OKButton->geometry().intersects(about.sPanel1->geometry())) << pixels;
    }
}

// The lambda stands in for the browser: it records each url and returns true.
TEST(AboutBox, TheDonateButtonOpensTheDonationPage) {
    TFormAbout about;
    QList<QUrl> opened;
    about.SetOpenUrl([&](const QUrl& url) {
        opened << url;
        return true;
    });
    about.show();
    ASSERT_TRUE(about.donateMe->isVisible());
    EXPECT_EQ(about.donateMe->text(), QStringLiteral("Donate"));
    EXPECT_EQ(about.donateMe->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(about.donateMe->accessibleName().isEmpty());
    about.donateMe->click();
    // Exactly one url, the donation page, is opened for one click.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.dravo-racing.com/donate"))});
    EXPECT_TRUE(about.isVisible());  // the box stays
}

}  // namespace
}  // namespace dravo::test

#include "wait_limits.h"
#include "log/ui/log_window.h"

#include <QGroupBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace dravo {
namespace {


class TFormLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = std::make_unique<QWidget>();
        owner->setObjectName("MainForm");
        owner->resize(400, 300);  // the log window fits beside it on the 800 x 600 test screen
        owner->move(0, 50);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
        log = new TFormLog(owner.get());  // owned by the main window
    }

    // Moves the main window and waits until the log window's glide has brought it along.
    void moveOwnerAndWaitForGlide(const QPoint& to) {
        QSignalSpy finished(log->glideAnimation(), &QAbstractAnimation::finished);
        owner->move(to);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
    }

    std::unique_ptr<QWidget> owner;
    TFormLog* log = nullptr;
};

TEST_F(TFormLogTest, ShowBesidePlacesTheWindowToTheRightOfTheMainWindow) {
    EXPECT_EQ(log->windowTitle(), "System Log");
    EXPECT_EQ(log->GroupLog->title(), "Log");
    EXPECT_TRUE(log->isWindow());
    EXPECT_EQ(log->parentWidget(), owner.get());

    // Left and top are screen coordinates of the outer frame; the main window's width counts
    // its frame as well.
    log->showBeside(owner.get());
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->pos(), QPoint(owner->frameGeometry().right() + 1 + 5, owner->frameGeometry().top()));
    EXPECT_EQ(log->size(), QSize(300, owner->height()));
    EXPECT_EQ(log->relOwnerPos(), log->pos() - owner->pos());

    // Later: same top and left again, but the size the user gave it stays.
    log->resize(320, 280);
    owner->resize(460, 290);
    log->showBeside(owner.get());
    EXPECT_EQ(log->pos(), QPoint(owner->frameGeometry().right() + 1 + 5, owner->frameGeometry().top()));
    EXPECT_EQ(log->size(), QSize(320, 280));
}

// On a screen too narrow for both side by side, the log window used to open partly off screen.
TEST_F(TFormLogTest, OnAScreenTooNarrowTheWindowIsPlacedFullyVisible) {
    const QRect avail = owner->screen()->availableGeometry();
    owner->resize(avail.width() - 100, avail.height());
    log->showBeside(owner.get());
    EXPECT_TRUE(avail.contains(log->frameGeometry())) << log->frameGeometry().x() << " " << log->frameGeometry().y() << " " << log->frameGeometry().width() << " " << log->frameGeometry().height() << " in " << avail.width() << "x" << avail.height();
    EXPECT_EQ(log->frameGeometry().right(), avail.right());
    EXPECT_EQ(log->relOwnerPos(), log->pos() - owner->pos());
}

// Where there is room for a narrower log window beside the main window (a 1080-pixel window on a
// 1366-pixel screen), it is narrowed, on the side with room, rather than put over the main window.
TEST_F(TFormLogTest, BesideTheMainWindowItIsNarrowedRatherThanCoveringIt) {
    const QRect avail = owner->screen()->availableGeometry();
    struct Case {
        const char* name;
        int ownerLeft;  // from the screen's left
        int room;       // beside the main window, on the side with room
    };
    for (const Case c : {Case{"room on the right", 0, 250}, Case{"room on the left", 260, 255}}) {
        SCOPED_TRACE(c.name);
        owner->move(avail.left() + c.ownerLeft, avail.top());
        const int ownerWidth = c.ownerLeft ? avail.width() - c.ownerLeft - 20 : avail.width() - 5 - c.room;
        owner->resize(ownerWidth - (owner->frameGeometry().width() - owner->width()), 300);
        QTest::qWait(20);
        delete log;
        log = new TFormLog(owner.get());
        log->showBeside(owner.get());
        EXPECT_TRUE(avail.contains(log->frameGeometry()));
        EXPECT_FALSE(log->frameGeometry().intersects(owner->frameGeometry()))
            << log->frameGeometry().x() << "+" << log->frameGeometry().width() << " against "
            << owner->frameGeometry().x() << "+" << owner->frameGeometry().width();
        EXPECT_LT(log->width(), 300);
        EXPECT_GE(log->width(), 200);
    }
}

TEST_F(TFormLogTest, FollowsTheMainWindowWithAnElasticGlide) {
    log->showBeside(owner.get());
    const QPoint offset = log->relOwnerPos();
    EXPECT_EQ(log->glideAnimation()->duration(), 350);
    EXPECT_EQ(log->glideAnimation()->easingCurve().type(), QEasingCurve::InElastic);

    moveOwnerAndWaitForGlide(QPoint(300, 200));
    EXPECT_EQ(log->pos(), owner->pos() + offset);
    EXPECT_EQ(log->TargetPos(), owner->pos() + offset);
    EXPECT_EQ(log->size(), QSize(300, 300));
    EXPECT_EQ(log->relOwnerPos(), offset);  // the glide is not a move of the user
}

TEST_F(TFormLogTest, KeepsTheOffsetTheUserGivesIt) {
    log->showBeside(owner.get());
    QSignalSpy recorded(log, &TFormLog::relOwnerPosChanged);
    log->move(owner->pos() + QPoint(40, 70));  // as if dragged by the user
    ASSERT_TRUE(recorded.wait(kWaitMs));
    EXPECT_EQ(log->relOwnerPos(), QPoint(40, 70));

    moveOwnerAndWaitForGlide(QPoint(20, 30));
    EXPECT_EQ(log->pos(), QPoint(60, 100));
}

TEST_F(TFormLogTest, AttachesOnlyOnce) {
    QWidget other;
    other.resize(200, 200);
    other.show();
    EXPECT_TRUE(log->attachTo(owner.get()));
    EXPECT_FALSE(log->attachTo(owner.get()));
    EXPECT_FALSE(log->attachTo(&other));

    log->showBeside(owner.get());
    const QPoint before = log->pos();
    other.move(500, 500);
    QTest::qWait(50);
    EXPECT_NE(log->glideAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(log->pos(), before);

    moveOwnerAndWaitForGlide(owner->pos() + QPoint(10, 10));
    EXPECT_EQ(log->pos(), before + QPoint(10, 10));
}

TEST_F(TFormLogTest, ClosingOnlyHidesTheWindow) {
    log->showBeside(owner.get());
    QPointer<TFormLog> alive(log);
    QSignalSpy hidden(log, &TFormLog::hiddenByUser);
    log->resize(350, 280);
    EXPECT_TRUE(log->close());
    EXPECT_TRUE(alive);
    EXPECT_FALSE(log->isVisible());
    EXPECT_EQ(hidden.count(), 1);

    log->showBeside(owner.get());
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->size(), QSize(350, 280));
}

struct Piece {
    QString text;
    QColor color;
    bool operator==(const Piece&) const = default;
};
void PrintTo(const Piece& p, std::ostream* os) { *os << p.text.toStdString() << " in " << p.color.name().toStdString(); }

std::vector<std::vector<Piece>> paragraphs(const QTextDocument* doc) {
    std::vector<std::vector<Piece>> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        std::vector<Piece> pieces;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            pieces.push_back({it.fragment().text(), it.fragment().charFormat().foreground().color()});
        out.push_back(pieces);
    }
    return out;
}

TEST_F(TFormLogTest, LinesAndColouredPieces) {
    const QColor silver = TFormLog::silver();
    const QColor green = TFormLog::colorFromBgr(0x008000);
    const QColor red = TFormLog::colorFromBgr(0x0000FF);
    EXPECT_EQ(red, QColor(255, 0, 0));

    log->appendLine("[10:00:00] first");
    log->insertPiece("[10:00:01] [DIAG]Device R/W Access - ", silver);
    log->insertPiece("PASS", green);
    // A new entry starts its own line even right after a piece (it used to run on).
    log->insertPiece("[10:00:01] [DIAG]Device DataOut - ", silver, false);
    log->insertPiece("FAIL", red);
    log->appendLine("[10:00:02] after");
    log->insertPiece("[10:00:03] warning\r\n", red);  // a whole line, ended by its last piece
    log->insertPiece("[10:00:04] next", silver);
    log->appendLine("[10:00:05] last");

    const std::vector<std::vector<Piece>> expected{
        {{"[10:00:00] first", silver}},
        {{"[10:00:01] [DIAG]Device R/W Access - ", silver}, {"PASS", green}},
        {{"[10:00:01] [DIAG]Device DataOut - ", silver}, {"FAIL", red}},
        {{"[10:00:02] after", silver}},
        {{"[10:00:03] warning", red}},
        {{"[10:00:04] next", silver}},
        {{"[10:00:05] last", silver}},
    };
    EXPECT_EQ(paragraphs(log->Syslog->document()), expected);
}

// A profile name with U+2028 showed a fake "[ERROR]" line of its own, and U+202E turned the
// rest of the line around. Lines break only where the program breaks them; such characters are
// shown by their codes.
TEST_F(TFormLogTest, NoCharacterInAMessageBreaksTheLineOrTurnsTheTextAround) {
    const QString name = QStringLiteral("GT3\u2028[10:00:00] [ERROR] fake\u2029x\u202Eevil\uFEFF\u2066\x1b[2J");
    const QString shown = QStringLiteral(
        "GT3\\u2028[10:00:00] [ERROR] fake\\u2029x\\u202Eevil\\uFEFF\\u2066\\x1B[2J");
    log->appendLine(QStringLiteral("[10:00:00] Profile ") + name + QStringLiteral(" loaded"));
    log->insertPiece(QStringLiteral("[10:00:01] Saving ") + name, TFormLog::silver(), false);
    log->insertPiece(QStringLiteral(" done\r\nnext line"), TFormLog::silver());
    QTextDocument* doc = log->Syslog->document();
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("[10:00:00] Profile ") + shown + QStringLiteral(" loaded"));
    EXPECT_EQ(doc->firstBlock().next().text(), QStringLiteral("[10:00:01] Saving ") + shown + QStringLiteral(" done"));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("next line"));
    // toPlainText() turns a line separator into a line break: none may be left.
    EXPECT_EQ(doc->toPlainText().count(QLatin1Char('\n')), 2);
}

// A flood of device answers took the window from 60 MB to 354 MB, never given back. The window
// keeps a bounded number of lines, and a line that repeats the one before it is counted.
TEST_F(TFormLogTest, KeepsTheNewestLinesAndCountsRepeats) {
    const int total = 3 * TFormLog::kMaxLines;
    for (int i = 0; i < total; ++i) log->appendLine(QStringLiteral("[10:00:00] line %1").arg(i));
    QTextDocument* doc = log->Syslog->document();
    EXPECT_GE(doc->blockCount(), TFormLog::kMaxLines);
    EXPECT_LE(doc->blockCount(), TFormLog::kMaxLines + TFormLog::kTrimLines);
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("[10:00:00] line %1").arg(total - doc->blockCount()));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("[10:00:00] line %1").arg(total - 1));

    // The same message at later times: one line, the newest time, the count.
    for (int i = 0; i < 1000; ++i)
        log->appendLine(QStringLiteral("[10:00:%1] FW Version: 1.1.1.1").arg(i % 60, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("[10:00:39] FW Version: 1.1.1.1 (repeated 1000 times)"));
    EXPECT_EQ(doc->lastBlock().previous().text(), QStringLiteral("[10:00:00] line %1").arg(total - 1));
    // Another line, or a piece, ends the run; the same message after it is new again.
    log->insertPiece(QStringLiteral("[10:01:00] [DIAG]"), TFormLog::silver(), false);
    log->appendLine(QStringLiteral("[10:01:01] FW Version: 1.1.1.1"));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("[10:01:01] FW Version: 1.1.1.1"));
    EXPECT_EQ(doc->lastBlock().previous().text(), QStringLiteral("[10:01:00] [DIAG]"));
}

// Laying out a line of a million characters took minutes; a long line is shown cut.
TEST_F(TFormLogTest, AVeryLongLineIsShownCut) {
    const QString name(1000000, QLatin1Char('x'));
    log->appendLine(QStringLiteral("[10:00:00] Profile ") + name + QStringLiteral(" imported"));
    log->insertPiece(name, Qt::red, false);
    QTextDocument* doc = log->Syslog->document();
    const QString line = doc->lastBlock().previous().text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("[10:00:00] Profile xxx")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("\u2026 (%1 more characters)").arg(1000000 + 28 - TFormLog::kMaxLineChars)))
        << line.right(60).toStdString();
    EXPECT_LE(doc->lastBlock().text().size(), TFormLog::kMaxLineChars + 40);
}

TEST_F(TFormLogTest, StaysAtTheEndOnlyWhileTheViewIsThere) {
    log->showBeside(owner.get());
    log->resize(300, 200);
    QScrollBar* bar = log->Syslog->verticalScrollBar();
    auto appendMany = [&](int n) {
        for (int i = 0; i < n; ++i) log->appendLine(QString("[10:00:00] line %1").arg(i));
    };

    appendMany(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, kWaitMs));

    bar->setValue(0);  // the user scrolls up to read
    const int maxBefore = bar->maximum();
    appendMany(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > maxBefore; }, kWaitMs));
    QTest::qWait(20);
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum());  // and back to the end
    const int maxAgain = bar->maximum();
    appendMany(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > maxAgain && bar->value() == bar->maximum(); }, kWaitMs));
}

}  // namespace
}  // namespace dravo

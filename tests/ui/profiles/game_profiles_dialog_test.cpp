// The game profiles dialog alone: adding a typed or picked game, removing one, the switch, and
// what OK and Cancel leave in the settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "profiles/game_profiles.h"
#include "profiles/ui/game_profiles_dialog.h"
#include "settings/oskel_config.h"

namespace dravo::test {
namespace {

using profiles::GameProfile;
using profiles::GameProfileTable;

// Display and storage depend on position and name. Index 1 shows "2: Rally", and the custom "GT3"
// at index 4 shows "GT3 (custom)". A device profile is stored as its 1-based number, so index 2 is
// stored as "3"; a custom profile is stored by its name.
const QStringList kNames{"Profile 1", "Rally", "Drift", "Profile 4", "GT3"};

class GameProfilesDialogTest : public ::testing::Test {
protected:
    // Each test writes to a settings file in its own temporary directory, so it starts with no
    // stored table.
    void SetUp() override { config.SetPath(Path()); }
    QString Path() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // An existing dialog is reused and prepared again, so a Cancel followed by Open shows the same
    // object re-read from the settings.
    void Open(const QStringList& running = {}) {
        if (!dialog) dialog = std::make_unique<TGameProfilesDialog>(config);
        dialog->Prepare(kNames, running);
        dialog->open();
    }
    // The table is read through a fresh config on the same path, so it shows what reached the
    // file, not what `config` holds in memory.
    GameProfileTable Stored() {
        TOskelConfig fresh;
        fresh.SetPath(Path());
        return profiles::ReadGameProfiles(fresh);
    }
    // The edit text is cleared first, then the name is typed key by key into the line edit, as a
    // user would type it.
    void Type(const QString& name) {
        dialog->cbGame->setEditText(QString());
        QTest::keyClicks(dialog->cbGame->lineEdit(), name);
    }
    QComboBox* RowProfile(int row) const { return static_cast<QComboBox*>(dialog->gridGames->cellWidget(row, 1)); }

    QTemporaryDir dir;
    TOskelConfig config;
    std::unique_ptr<TGameProfilesDialog> dialog;
};

TEST_F(GameProfilesDialogTest, ATypedGameIsAddedWithItsProfileAndStoredOnOk) {
    Open({QStringLiteral("bash"), QStringLiteral("AC2-Win64-Shipping.exe")});
    EXPECT_TRUE(dialog->chkEnabled->isChecked()) << "on by default; the table is empty";
    EXPECT_EQ(dialog->gridGames->rowCount(), 0);
    EXPECT_EQ(dialog->cbProfile->count(), kNames.size());
    EXPECT_EQ(dialog->cbProfile->itemText(1), QStringLiteral("2: Rally"));
    EXPECT_EQ(dialog->cbProfile->itemText(4), QStringLiteral("GT3 (custom)"));

    // A path typed or pasted becomes the program's name; Enter adds it.
    dialog->cbProfile->setCurrentIndex(4);
    // Only the last path component is kept, so this row is stored as "mygame".
    Type(QStringLiteral("/home/me/games/mygame"));
    QTest::keyClick(dialog->cbGame->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Enter adds, it does not close";
    // One of the running programs, picked from the list.
    dialog->cbGame->setCurrentIndex(1);
    dialog->cbProfile->setCurrentIndex(2);
    QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    // Nothing typed: nothing added, and the hint says what to do.
    Type(QStringLiteral("   "));
    QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    EXPECT_TRUE(dialog->lblHint->text().startsWith(QStringLiteral("Type a program's name")));

    // Rows keep the order they were added in. Drift, at index 2, is stored as "3".
    const GameProfileTable expected{true,
                                    {{QStringLiteral("mygame"), QStringLiteral("GT3")},
                                     {QStringLiteral("AC2-Win64-Shipping.exe"), QStringLiteral("3")}}};
    EXPECT_EQ(dialog->Table(), expected);
    EXPECT_EQ(Stored(), GameProfileTable{}) << "nothing is stored before OK";

    // OK must emit TableChanged exactly once, carrying the same table it writes to the file.
    QSignalSpy changed(dialog.get(), &TGameProfilesDialog::TableChanged);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<GameProfileTable>(), expected);
    EXPECT_EQ(Stored(), expected);
}

TEST_F(GameProfilesDialogTest, AGameListedAgainTakesTheNewProfileInsteadOfASecondRow) {
    Open();
    // The second name differs only in case, so it updates the first row's profile to "4" (index 3)
    // and keeps the first spelling.
    for (const QString& name : {QStringLiteral("rFactor2.exe"), QStringLiteral("RFACTOR2.EXE")}) {
        dialog->cbProfile->setCurrentIndex(name == u"rFactor2.exe" ? 0 : 3);
        Type(name);
        QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    }
    ASSERT_EQ(dialog->gridGames->rowCount(), 1);
    EXPECT_EQ(dialog->Table().games, (QList<GameProfile>{{QStringLiteral("rFactor2.exe"), QStringLiteral("4")}}));
}

TEST_F(GameProfilesDialogTest, RemoveAndTheSwitchPersistThroughOkButNotCancel) {
    // The table is written before Open, so the dialog's rows come from the file.
    profiles::WriteGameProfiles(config, {true,
                                         {{QStringLiteral("rally"), QStringLiteral("2")},
                                          {QStringLiteral("gt"), QStringLiteral("GT3")},
                                          {QStringLiteral("wet"), QStringLiteral("Wet")}}});
    Open();
    ASSERT_EQ(dialog->gridGames->rowCount(), 3);
    EXPECT_EQ(RowProfile(1)->currentText(), QStringLiteral("GT3 (custom)"));
    // A profile that is gone is kept, and shown as missing.
    EXPECT_EQ(RowProfile(2)->currentText(), QStringLiteral("Wet (missing)"));
    EXPECT_FALSE(dialog->btnRemove->isEnabled()) << "nothing chosen to remove";

    dialog->gridGames->selectRow(0);
    EXPECT_TRUE(dialog->btnRemove->isEnabled());
    QTest::mouseClick(dialog->btnRemove, Qt::LeftButton);
    dialog->chkEnabled->setChecked(false);
    // Row 0 is now "gt", after removing "rally". This change and the removal are both discarded by
    // the Cancel that follows.
    RowProfile(0)->setCurrentIndex(0);  // gt: now device profile 1

    // Cancel: the file is as it was, and the next showing shows it so.
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    EXPECT_EQ(Stored().games.size(), 3);
    EXPECT_TRUE(Stored().enabled);
    Open();
    EXPECT_EQ(dialog->gridGames->rowCount(), 3);
    EXPECT_TRUE(dialog->chkEnabled->isChecked());

    dialog->gridGames->selectRow(0);
    QTest::mouseClick(dialog->btnRemove, Qt::LeftButton);
    dialog->chkEnabled->setChecked(false);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    const GameProfileTable expected{
        false, {{QStringLiteral("gt"), QStringLiteral("GT3")}, {QStringLiteral("wet"), QStringLiteral("Wet")}}};
    EXPECT_EQ(Stored(), expected);

    // A new dialog, as after a restart, shows what was stored.
    dialog.reset();
    Open();
    EXPECT_FALSE(dialog->chkEnabled->isChecked());
    EXPECT_EQ(dialog->Table(), expected);
}

}  // namespace
}  // namespace dravo::test

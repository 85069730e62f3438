// The main window's pages and its application menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main_form.h"
#include "settings/oskel_config.h"

namespace dravo {

namespace {
// Creates a push button owned by `parent`, which deletes it with itself. The object name is how
// the button can be found later by name. `enabled` defaults to true; the profile delete button and
// every Shifter button pass false.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, bool enabled = true) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(enabled);
    return b;
}

// Creates a combo box owned by `parent`, named and filled with `items` in list order, so item i
// sits at index i. An empty list leaves it empty, as for cProfiles and ShifterSelector, whose
// entries come from elsewhere.
QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items = {}) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}
}  // namespace

// Builds the tab widget and every page's widgets in tab order: Base, Hardware, Shifter, Pedal,
// Debug. Pedal and Debug are added but hidden. CreateMenu must run after this, because it places
// its button on `pages_`.
void TMainForm::CreatePages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->setDocumentMode(false);

    // --- Base ------------------------------------------------------------------------------
    TabBase = new QWidget(pages_);
    TabBase->setObjectName(QStringLiteral("TabBase"));
    {
        auto* grid = new QGridLayout(TabBase);
        auto* summary = new QGroupBox(QStringLiteral("Force Settings"), TabBase);
        summary->setObjectName(QStringLiteral("GroupForceSettings"));
        auto* form = new QFormLayout(summary);
        // Each value label starts as "-" until a value is put in. The object name, not the
        // caption, identifies the label; the caption only titles its form row.
        auto addValue = [&](const char* name, const QString& caption) {
            auto* l = new QLabel(QStringLiteral("-"), summary);
            l->setObjectName(QLatin1String(name));
            form->addRow(caption, l);
        };
        addValue("lblSteeringAngle", QStringLiteral("Steering angle"));
        addValue("lblOverall", QStringLiteral("Overall gain"));
        addValue("lblMaxForce", QStringLiteral("Max force"));
        addValue("lblStopForce", QStringLiteral("Stop force"));
        addValue("lblUserEffects", QStringLiteral("User effects"));
        grid->addWidget(summary, 0, 0);

        auto* wheel = new QGroupBox(QStringLiteral("Wheel"), TabBase);
        auto* wl = new QVBoxLayout(wheel);
        chkAnimate = new QCheckBox(QStringLiteral("Enable animation"), wheel);
        chkAnimate->setObjectName(QStringLiteral("chkAnimate"));
        // `clicked` fires only when the user clicks, not when code calls setChecked. Loading the
        // setting into the box therefore never writes it back.
        connect(chkAnimate, &QCheckBox::clicked, this, [this](bool on) {
            Guard([&] { config_->WriteBool(QStringLiteral("General"), QStringLiteral("AnimatedWheel"), on); });
        });
        wl->addWidget(chkAnimate);
        wl->addStretch();
        grid->addWidget(wheel, 0, 1);

        auto* profiles = new QGroupBox(QStringLiteral("Profiles"), TabBase);
        profiles->setObjectName(QStringLiteral("GroupProfiles"));
        auto* pl = new QHBoxLayout(profiles);
        cProfiles = MakeCombo(profiles, "cProfiles");
        cProfiles->setMinimumWidth(220);
        btnRenameProfile = MakeButton(profiles, "btnRenameProfile", QString());
        btnRenameProfile->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        btnRenameProfile->setToolTip(QStringLiteral("Rename"));
        btnAddProfile = MakeButton(profiles, "btnAddProfile", QString());
        btnAddProfile->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
        btnAddProfile->setToolTip(QStringLiteral("Add"));
        btnDeleteProfile = MakeButton(profiles, "btnDeleteProfile", QString(), false);
        btnDeleteProfile->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        btnDeleteProfile->setToolTip(QStringLiteral("Delete"));
        btnLoadProfile = MakeButton(profiles, "btnLoadProfile", QStringLiteral("Load"));
        btnSaveProfile = MakeButton(profiles, "btnSaveProfile", QStringLiteral("Save"));
        btnApply = MakeButton(profiles, "btnApply", QStringLiteral("Apply"));
        // The profile combo and its buttons sit on the left. The stretch then pushes Apply to the
        // right end of the row.
        for (QWidget* w : std::initializer_list<QWidget*>{cProfiles, btnRenameProfile, btnAddProfile, btnDeleteProfile,
                                                          btnLoadProfile, btnSaveProfile})
            pl->addWidget(w);
        pl->addStretch();
        pl->addWidget(btnApply);
        // The add, rename, delete and save commands arrive with the profile work.
        btnAddProfile->setEnabled(false);
        btnRenameProfile->setEnabled(false);
        btnSaveProfile->setEnabled(false);
        // Of the profile buttons, only Load and Apply get handlers here.
        connect(btnLoadProfile, &QPushButton::clicked, this, &TMainForm::btnLoadProfileClick);
        connect(btnApply, &QPushButton::clicked, this, &TMainForm::btnApplyClick);
        // The profiles box spans row 1 across both columns. Row 0's stretch of 1 gives any extra
        // height to the Force Settings and Wheel boxes, so the profile row keeps its natural
        // height.
        grid->addWidget(profiles, 1, 0, 1, 2);
        grid->setRowStretch(0, 1);
    }
    pages_->addTab(TabBase, QStringLiteral("Base"));

    // --- Hardware --------------------------------------------------------------------------
    TabHardware = new QWidget(pages_);
    TabHardware->setObjectName(QStringLiteral("TabHardware"));
    {
        // The stretch added before the button row keeps Reconnect and Save at the bottom of the
        // Hardware page. Save is pushed to the right.
        auto* l = new QVBoxLayout(TabHardware);
        auto* row = new QHBoxLayout;
        btnReconnectWheelBase = MakeButton(TabHardware, "btnReconnectWheelBase", QStringLiteral("Reconnect"));
        btnHardwareSave = MakeButton(TabHardware, "btnHardwareSave", QStringLiteral("Save"));
        connect(btnReconnectWheelBase, &QPushButton::clicked, this, &TMainForm::btnReconnectWheelBaseClick);
        connect(btnHardwareSave, &QPushButton::clicked, this, [this] {
            StartSave(true);
            Save(CurrentWheelBase, 11, 254);
        });
        row->addWidget(btnReconnectWheelBase);
        row->addStretch();
        row->addWidget(btnHardwareSave);
        l->addStretch();
        l->addLayout(row);
    }
    pages_->addTab(TabHardware, QStringLiteral("Hardware"));

    // --- Shifter ---------------------------------------------------------------------------
    TabShifter = new QWidget(pages_);
    TabShifter->setObjectName(QStringLiteral("TabShifter"));
    {
        auto* l = new QGridLayout(TabShifter);
        ShifterSelector = MakeCombo(TabShifter, "ShifterSelector");
        // The selector takes its entries from ShifterSelectorModel instead of a fixed list.
        // Changes to that model appear in the combo without touching the widget.
        ShifterSelector->setModel(&ShifterSelectorModel);
        ShifterSelector->setMinimumWidth(260);
        l->addWidget(new QLabel(QStringLiteral("Shifter"), TabShifter), 0, 0);
        l->addWidget(ShifterSelector, 0, 1);
        // Code that reads these combos by index depends on the list order. For ShifterType, 0 is
        // H-Pattern and 1 is Sequential. For inversion, 0 None, 1 X Only, 2 Y Only, 3 Both.
        ShifterType = MakeCombo(TabShifter, "ShifterType", {QStringLiteral("H-Pattern"), QStringLiteral("Sequential")});
        comboInversionMode = MakeCombo(TabShifter, "comboInversionMode",
                                       {QStringLiteral("None"), QStringLiteral("X Only"), QStringLiteral("Y Only"),
                                        QStringLiteral("Both")});
        // The report combo starts with only its "Select Report" entry, at index 0.
        comboDebugStat = MakeCombo(TabShifter, "comboDebugStat", {QStringLiteral("Select Report")});
        btnShifterCalibrate = MakeButton(TabShifter, "btnShifterCalibrate", QStringLiteral("Calibrate"), false);
        btnShifterSave = MakeButton(TabShifter, "btnShifterSave", QStringLiteral("Save"), false);
        btnFactoryReset = MakeButton(TabShifter, "btnFactoryReset", QStringLiteral("Factory Reset"), false);
        btnDiagnose = MakeButton(TabShifter, "btnDiagnose", QStringLiteral("Diagnose"), false);
        // Every Shifter control starts disabled. Nothing in this function enables any of them.
        for (QWidget* w : std::initializer_list<QWidget*>{ShifterType, comboInversionMode, comboDebugStat}) w->setEnabled(false);
        l->addWidget(new QLabel(QStringLiteral("Type"), TabShifter), 1, 0);
        l->addWidget(ShifterType, 1, 1);
        l->addWidget(new QLabel(QStringLiteral("Inversion"), TabShifter), 2, 0);
        l->addWidget(comboInversionMode, 2, 1);
        // The report combo takes row 3 with no label. Row 4 stays empty with a stretch of 1, which
        // pushes the button row (row 5) to the bottom. Column 2's stretch keeps the combos from
        // widening to the full page.
        l->addWidget(comboDebugStat, 3, 1);
        auto* buttons = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnFactoryReset, btnDiagnose, btnShifterSave})
            buttons->addWidget(w);
        l->addLayout(buttons, 5, 0, 1, 3);
        l->setRowStretch(4, 1);
        l->setColumnStretch(2, 1);
    }
    pages_->addTab(TabShifter, QStringLiteral("Shifter"));

    // --- Pedal (hidden) and Debug (hidden until the menu shows it) ----------------------------
    TabPedal = new QWidget(pages_);
    TabPedal->setObjectName(QStringLiteral("TabPedal"));
    // The Pedal tab is added, then hidden, so it keeps its place: Pedal has index 3 and Debug
    // index 4. Hidden tabs still count in indexOf and in the index that currentChanged reports.
    pages_->addTab(TabPedal, QStringLiteral("Pedal"));
    pages_->setTabVisible(pages_->indexOf(TabPedal), false);

    TabDebug = new QWidget(pages_);
    TabDebug->setObjectName(QStringLiteral("TabDebug"));
    {
        auto* l = new QVBoxLayout(TabDebug);
        enableLogTofile = new QGroupBox(QStringLiteral("Log to File"), TabDebug);
        enableLogTofile->setObjectName(QStringLiteral("enableLogTofile"));
        enableLogTofile->setCheckable(true);
        auto* gl = new QHBoxLayout(enableLogTofile);
        // The file name is only shown here; it cannot be edited.
        auto* selector = new QLineEdit(QStringLiteral("debug.log"), enableLogTofile);
        selector->setObjectName(QStringLiteral("LogfileSelector"));
        selector->setReadOnly(true);
        selector->setMaxLength(255);
        gl->addWidget(selector);
        // `toggled` fires for any change, including setChecked from code, so logRecords_ always
        // follows the box. `clicked` fires only on a user click, so only the user's choice is
        // written to the configuration.
        connect(enableLogTofile, &QGroupBox::toggled, this, [this](bool on) { logRecords_ = on; });
        connect(enableLogTofile, &QGroupBox::clicked, this, [this](bool on) {
            Guard([&] { config_->WriteBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), on); });
        });
        l->addWidget(enableLogTofile);
        l->addStretch();
    }
    pages_->addTab(TabDebug, QStringLiteral("Debug"));
    // Debug starts hidden; its menu item shows or hides it later.
    pages_->setTabVisible(pages_->indexOf(TabDebug), false);

    // QTabWidget reports a current-tab change when the first tab is added. Connecting after all
    // tabs exist keeps PageChanged from running while the pages are still being built.
    connect(pages_, &QTabWidget::currentChanged, this, &TMainForm::PageChanged);
}

// Builds the popup menu and its actions, each named for lookup. The menu is then hung on a button
// at the left end of the tab row. `pages_` must already exist.
void TMainForm::CreateMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds an action to `m`. Only when a key is given does the action also join the window, with
    // an application-wide shortcut context. The key then also works while another of the program's
    // windows, such as the log window, is active.
    auto add = [this](QMenu* m, const char* name, const QString& caption, const QKeySequence& key = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::ApplicationShortcut);
            addAction(a);  // the shortcut works while the menu is closed
        }
        return a;
    };

    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mMenuFile"));
    // Exit calls QWidget::close, so it goes through closeEvent just as the close box does.
    connect(add(file, "mMenuExit", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X)), &QAction::triggered,
            this, &QWidget::close);

    QMenu* themes = menu_->addMenu(QStringLiteral("Themes"));
    themes->setObjectName(QStringLiteral("mMenuThemes"));
    mMenuDarkTheme = add(themes, "mMenuDarkTheme", QStringLiteral("Dark"));
    mMenuLightTheme = add(themes, "mMenuLightTheme", QStringLiteral("Light"));
    // Both theme items are checkable. ApplyTheme gets 0 for Dark and 1 for Light, and `true` asks
    // it to store the choice.
    mMenuDarkTheme->setCheckable(true);
    mMenuLightTheme->setCheckable(true);
    connect(mMenuDarkTheme, &QAction::triggered, this, [this] { ApplyTheme(0, true); });
    connect(mMenuLightTheme, &QAction::triggered, this, [this] { ApplyTheme(1, true); });

    QMenu* window = menu_->addMenu(QStringLiteral("Window"));
    window->setObjectName(QStringLiteral("mMenuWindow"));
    // Log (Ctrl+F9) and Debug (Ctrl+F12) are checkable, so each item can show whether its window
    // or tab is on screen.
    mMenuWindowLog = add(window, "mMenuWindowLog", QStringLiteral("Log"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    mMenuWindowLog->setCheckable(true);
    connect(mMenuWindowLog, &QAction::triggered, this, &TMainForm::mMenuWindowLogClick);
    mMenuWindowDebug = add(window, "mMenuWindowDebug", QStringLiteral("Debug"), QKeySequence(Qt::CTRL | Qt::Key_F12));
    mMenuWindowDebug->setCheckable(true);
    connect(mMenuWindowDebug, &QAction::triggered, this, &TMainForm::mMenuWindowDebugClick);
    // Serial Port is added disabled, with no handler connected.
    add(window, "mnuSerialPortDlg", QStringLiteral("Serial Port"))->setEnabled(false);

    menu_->addSeparator()->setObjectName(QStringLiteral("mniN4"));
    // A disabled action does not trigger, so its F2 shortcut does nothing while Preferences stays
    // disabled.
    add(menu_, "mMenuPref", QStringLiteral("&Preferences"), QKeySequence(Qt::Key_F2))->setEnabled(false);
    menu_->addSeparator()->setObjectName(QStringLiteral("mniN3"));

    QMenu* help = menu_->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mMenuHelp"));
    connect(add(help, "mSubmenuHelp", QStringLiteral("Help"), QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [this] { QMessageBox::information(this, windowTitle(), QStringLiteral("Not implemented")); });
    // F12 alone belongs to Check for Updates; the Debug item uses Ctrl+F12. This action is
    // disabled, so its key does nothing for now.
    add(help, "mMenuCheckUpdates", QStringLiteral("Check for Updates"), QKeySequence(Qt::Key_F12))->setEnabled(false);
    add(help, "mMenuAbout", QStringLiteral("About"))->setEnabled(false);

    // The menu opens from a tab of its own at the start of the tab row.
    auto* tab = new QToolButton(pages_);
    tab->setObjectName(QStringLiteral("MenuTab"));
    tab->setText(QStringLiteral("\u2630"));
    tab->setToolTip(QStringLiteral("Menu"));
    tab->setPopupMode(QToolButton::InstantPopup);
    tab->setMenu(menu_);
    tab->setAutoRaise(true);
    pages_->setCornerWidget(tab, Qt::TopLeftCorner);
}

}  // namespace dravo

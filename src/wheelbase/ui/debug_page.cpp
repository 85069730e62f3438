#include "wheelbase/ui/debug_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/ui/controls.h"

namespace dravo {

TDebugPage::TDebugPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabDebug"));
    auto* layout = new QVBoxLayout(this);
    enableLogTofile = new QGroupBox(QStringLiteral("Log to File"), this);
    enableLogTofile->setObjectName(QStringLiteral("enableLogTofile"));
    enableLogTofile->setAccessibleName(enableLogTofile->title());
    enableLogTofile->setCheckable(true);
    enableLogTofile->setChecked(false);
    auto* group = new QHBoxLayout(enableLogTofile);
    LogfileSelector = new QLineEdit(QStringLiteral("debug.log"), enableLogTofile);
    LogfileSelector->setObjectName(QStringLiteral("LogfileSelector"));
    LogfileSelector->setAccessibleName(QStringLiteral("Log file"));
    LogfileSelector->setReadOnly(true);
    LogfileSelector->setMaxLength(255);
    group->addWidget(LogfileSelector);
    connect(enableLogTofile, &QGroupBox::clicked, this, &TDebugPage::LogToFileClicked);
    layout->addWidget(enableLogTofile);
    layout->addStretch();
}

void TDebugPage::SetLogToFile(bool on) {
    const QSignalBlocker block(enableLogTofile);
    enableLogTofile->setChecked(on);
}

bool TDebugPage::LogToFile() const { return enableLogTofile->isChecked(); }

}  // namespace dravo

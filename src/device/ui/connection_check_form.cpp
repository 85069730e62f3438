/*
 * A dialog that shows the connection-check report as read-only fixed-width text, with buttons to
 * copy it or save it in a support bundle. The save path comes from a Prompts file dialog, and the
 * BundleWriter given to the constructor writes the file. The result goes out through BundleSaved
 * and is also shown in a message box centred on this dialog.
 */
#include "device/ui/connection_check_form.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/prompts.h"

namespace dravo {

namespace {
// The accessible name drops the '&' mnemonic marker, so "&Copy" reads as "Copy". Turning
// autoDefault off means only the button made default answers Enter.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TFormConnectionCheck::TFormConnectionCheck(Prompts* prompts, BundleWriter writeBundle, QWidget* parent)
    : QDialog(parent), prompts_(prompts), writeBundle_(std::move(writeBundle)) {
    setObjectName(QStringLiteral("FormConnectionCheck"));
    setWindowTitle(QStringLiteral("Connection check"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(720, 520);

    txtReport = new QPlainTextEdit(this);
    txtReport->setObjectName(QStringLiteral("txtReport"));
    txtReport->setAccessibleName(QStringLiteral("Report"));
    txtReport->setReadOnly(true);
    txtReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtReport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btnCopy = MakeButton(this, "btnCopy", QStringLiteral("&Copy"));
    btnSaveBundle = MakeButton(this, "btnSaveBundle", QStringLiteral("&Save support bundle..."));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("Close"));
    // Enter closes the dialog instead of copying the report or starting a save.
    btnClose->setDefault(true);
    connect(btnCopy, &QPushButton::clicked, this, &TFormConnectionCheck::btnCopyClick);
    connect(btnSaveBundle, &QPushButton::clicked, this, &TFormConnectionCheck::btnSaveBundleClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSaveBundle);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtReport, 1);
    layout->addLayout(buttons);
}

void TFormConnectionCheck::ShowReport(const QString& text) { txtReport->setPlainText(text); }

QString TFormConnectionCheck::Report() const { return txtReport->toPlainText(); }

void TFormConnectionCheck::btnCopyClick() { QApplication::clipboard()->setText(Report()); }

void TFormConnectionCheck::btnSaveBundleClick() {
    // An empty bundleFolder_ falls back to the home directory. The suggested file name carries the
    // current local time in yyyyMMdd-HHmmss form.
    const QString folder = bundleFolder_.isEmpty() ? QDir::homePath() : bundleFolder_;
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("dravo-support-%1.tar.gz").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    std::optional<QString> path;
    {
        const PromptOwner owner(this);  // the boxes centre on this window
        path = prompts_->SaveFileName(QStringLiteral("Save support bundle"), suggested,
                                      QStringLiteral("Archive (*.tar.gz);;Zip archive (*.zip)"));
    }
    // A cancelled dialog (no value) or an empty name writes nothing.
    if (!path || path->isEmpty()) return;
    // Names are matched without regard to case, so "x.TGZ" is kept as it is and "report" becomes
    // "report.tar.gz".
    QString target = *path;
    // The format follows the name; a name without a known ending gets the tar.gz one.
    if (!target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) &&
        !target.endsWith(QLatin1String(".tar.gz"), Qt::CaseInsensitive) &&
        !target.endsWith(QLatin1String(".tgz"), Qt::CaseInsensitive))
        target += QStringLiteral(".tar.gz");
    // The wait cursor covers only the writer call, which runs synchronously. It is restored before
    // either message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SupportBundleResult result = writeBundle_(target, Report());
    QApplication::restoreOverrideCursor();
    if (result.ok) {
        // On success the path is emitted with an empty error. On failure an empty path is emitted
        // with the writer's error text, and the same text is shown in the error box.
        emit BundleSaved(target, {});
        const PromptOwner owner(this);
        prompts_->Information(QStringLiteral("Support bundle"),
                              QStringLiteral("The support bundle was saved to %1. Attach it to your bug report.")
                                  .arg(QDir::toNativeSeparators(target)));
    } else {
        emit BundleSaved({}, result.error);
        const PromptOwner owner(this);
        prompts_->Error(QStringLiteral("Support bundle"), result.error);
    }
}

}  // namespace dravo

#pragma once
// The connection check's window: the report as read-only text, and Copy, "Save support
// bundle..." and Close. The main window runs the check and says how a bundle is written.
#include <QDialog>
#include <QString>
#include <functional>

#include "log/support_bundle.h"

class QPlainTextEdit;
class QPushButton;

namespace dravo {

class Prompts;

class TFormConnectionCheck : public QDialog {
    Q_OBJECT
public:
    // Writes the bundle to the given path, with the report shown now.
    using BundleWriter = std::function<SupportBundleResult(const QString& path, const QString& report)>;

    TFormConnectionCheck(Prompts* prompts, BundleWriter writeBundle, QWidget* parent = nullptr);

    void ShowReport(const QString& text);
    QString Report() const;

    void btnCopyClick();
    // Asks where to save (suggesting a dated name in the home folder), writes, and says how it went.
    void btnSaveBundleClick();

    // Where the save box starts (tests point it at their folder); empty: the home folder.
    void SetBundleFolder(const QString& folder) { bundleFolder_ = folder; }

    QPlainTextEdit* txtReport = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnSaveBundle = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    // A bundle was written (path) or could not be (empty path, the error).
    void BundleSaved(const QString& path, const QString& error);

private:
    Prompts* prompts_;
    BundleWriter writeBundle_;
    QString bundleFolder_;
};

}  // namespace dravo

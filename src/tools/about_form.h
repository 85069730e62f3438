#pragma once
// The about box: the program's picture, name, version and the date of its program file, and a
// button to the donation page. Made once and reused; each showing reads the version and the
// date afresh, sizes the box to its texts in the font they are drawn in and centres it on the
// window it belongs to.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace dravo {

inline constexpr char kDonationAddress[] = "https://www.dravo-racing.com/donate";

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    // The least size; longer texts or a larger font make it larger.
    static constexpr int kClientWidth = 298;
    static constexpr int kClientHeight = 213;
    using OpenUrl = std::function<bool(const QUrl&)>;

    explicit TFormAbout(QWidget* parent = nullptr);

    // The file whose date is shown (default: the running program).
    void SetProgramFile(const QString& path) { programFile_ = path; }
    // Fills the labels; runs on every show.
    void FormShow();
    // How the donation page is opened (default: QDesktopServices::openUrl).
    void SetOpenUrl(OpenUrl open) { openUrl_ = std::move(open); }
    void donateMeClick();

    QPushButton* OKButton = nullptr;
    QFrame* sPanel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* BuildDate = nullptr;
    QLabel* Notice = nullptr;
    QPushButton* donateMe = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Places the texts below each other at no less than their places in the least size, each as
    // wide as its text, and makes the panel and the box large enough for all of them.
    void FitToText();

    QString programFile_;
    OpenUrl openUrl_;
};

}  // namespace dravo

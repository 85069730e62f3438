#pragma once
// The about box: the program's picture, name, version and the date of its program file. Made
// once and reused; each showing reads the version and the date afresh.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace dravo {

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 298;
    static constexpr int kClientHeight = 213;

    explicit TFormAbout(QWidget* parent = nullptr);

    // The file whose date is shown (default: the running program).
    void SetProgramFile(const QString& path) { programFile_ = path; }
    // Fills the labels; runs on every show.
    void FormShow();

    QPushButton* OKButton = nullptr;
    QFrame* sPanel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* BuildDate = nullptr;
    QLabel* Notice = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString programFile_;
};

}  // namespace dravo

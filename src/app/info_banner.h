#pragma once
// The scrolling information text in the main window's header.
//
// The lines run as one ribbon from right to left. Each line slides in and rests in the middle of
// the banner for a while; then the next one pushes it out. Nothing is drawn while a line rests or
// while the window cannot be seen, and a slide only shifts the strip the text runs in.
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class QToolButton;

namespace dravo {

class InfoBanner : public QWidget {
    Q_OBJECT
public:
    struct Timing {
        int slideMs = 1400;  // one line out, the next in
        int restMs = 6000;   // a line standing in the middle
    };

    explicit InfoBanner(QWidget* parent = nullptr);

    // The donation button at the banner's right end: it opens the donation page.
    QToolButton* donateMe = nullptr;
    // Lines shown one after the other: a title, the maker, the year.
    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return lines_; }
    void SetBackground(int themeImage);  // 0 "bg_dark", 1 "bg_wood"
    int Background() const { return image_; }
    void SetTiming(Timing timing);
    void Start();
    void Stop();

    // The text's colour on the current background, the background as drawn and the rows the
    // text runs in (for checking that the text stays readable on it).
    QColor TextColor() const;
    QImage BackgroundImage() const { return background_.toImage(); }
    QRect TextStrip() const { return RibbonRect(); }

    // Steps drawn since start, and the line standing in the middle (-1 before the first arrives).
    int Frames() const { return frames_; }
    int RestingLine() const { return resting_; }

signals:
    void DonateClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool CanBeSeen() const;
    void NextSlide();
    void Poll();
    void SlideStep();
    void Shift(int left);
    void SlideDone();
    // The background and the text ribbon are drawn once and then only moved.
    void RenderBackground();
    void RenderRibbon();
    QRect RibbonRect() const;
    // The text runs left of the donation button, never under it.
    int TextWidth() const;
    // The ribbon's left edge that puts line i in the middle (i == count: the copy of line 0).
    int CentredLeft(int line) const;

    QPixmap background_;
    QPixmap ribbon_;
    std::vector<int> lineLeft_;   // where each line starts on the ribbon, plus the copy of line 0
    std::vector<int> lineWidth_;
    QStringList lines_;
    Timing timing_;
    QTimer step_;  // runs only while a line slides
    bool sliding_ = false;
    int slideFrom_ = 0;
    int slideTo_ = 0;
    int stepIndex_ = 0;
    int stepCount_ = 1;
    QTimer rest_;
    QTimer poll_;  // while the window cannot be seen
    int left_ = 0;  // the ribbon's left edge in the banner
    int target_ = -1;  // the line the running slide brings in
    int resting_ = -1;
    int frames_ = 0;
    int image_ = 0;
    bool running_ = false;
};

}  // namespace dravo

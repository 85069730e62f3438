#pragma once
// The scrolling information text in the main window's header.
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace dravo {

class InfoBanner : public QWidget {
    Q_OBJECT
public:
    explicit InfoBanner(QWidget* parent = nullptr);
    // Lines shown one after the other: a title, the maker, the year.
    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return lines_; }
    void SetBackground(int themeImage);  // 0 "bg_dark", 1 "bg_wood"
    int Background() const { return image_; }
    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }

    // The text's colour on the current background, the background as drawn and the rows the
    // text runs in (for checking that the text stays readable on it).
    QColor TextColor() const;
    QImage BackgroundImage() const { return background_.toImage(); }
    QRect TextStrip() const { return RibbonRect(); }

    // Frames drawn since start (the banner moves one pixel a frame).
    int Frames() const { return offset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Tick();
    // The background and the text ribbon are drawn once and then only moved.
    void RenderBackground();
    void RenderRibbon();
    QRect RibbonRect() const;

    QPixmap background_;
    QPixmap ribbon_;
    QStringList lines_;
    QTimer timer_;
    int offset_ = 0;
    int image_ = 0;
};

}  // namespace dravo

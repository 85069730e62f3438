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
    void SetLines(const QStringList& lines) { lines_ = lines; update(); }
    const QStringList& Lines() const { return lines_; }
    void SetBackground(int themeImage);  // 0 "bg_dark", 1 "bg_wood"
    int Background() const { return image_; }
    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
    QTimer timer_;
    int offset_ = 0;
    int image_ = 0;
};

}  // namespace dravo

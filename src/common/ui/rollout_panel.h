#pragma once
// A roll-out panel: a header button that opens a panel of rows lying over the widgets below the
// header (an overlay on `overlayHost`; the layout around the header does not move). The panel
// closes again by itself when the mouse leaves it, when a click lands outside the header and
// the panel, when the focus moves elsewhere, or on Escape. The header is a focusable button:
// Space or Enter opens and closes the panel.
#include <QWidget>

class QFrame;
class QToolButton;

namespace dravo::ui {

class TRollOutPanel : public QWidget {
    Q_OBJECT
public:
    // `name` is the panel's object name; the header is named `name` + "Header" and the rows'
    // panel `name` + "Content". The panel starts closed.
    TRollOutPanel(const char* name, const QString& caption, QWidget* overlayHost, QWidget* parent);
    ~TRollOutPanel() override;

    QToolButton* Header() const { return header_; }
    // The panel that holds the rows; give it a layout and fill it.
    QFrame* Content() const { return content_; }

    bool Expanded() const { return expanded_; }
    void SetExpanded(bool on);
    void Collapse() { SetExpanded(false); }

signals:
    void ExpandedChanged(bool expanded);
    // The panel closed; what it covered can be repainted.
    void AfterCollapse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool Contains(const QObject* object) const;
    void PlaceContent();

    QWidget* host_;
    QToolButton* header_;
    QFrame* content_;
    bool expanded_ = false;
};

}  // namespace dravo::ui

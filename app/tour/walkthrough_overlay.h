#pragma once

#include "app/tour/walkthrough_step.h"
#include "app/tour/walkthrough_coach_card.h"

#include <QWidget>

namespace kestrel {

// The tour over the whole window: a dim layer that swallows every pointer event, the optional band
// over the navigation area (the left rail on wide windows, the bottom bar on narrow ones) and the
// coach card at the bottom centre. Only the card responds while it shows.
class WalkthroughOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 860;
    static constexpr int kRailBandWidth = 230;
    static constexpr int kBarBandHeight = 90;
    static constexpr int kCardMargin = 16;
    static constexpr int kCardMaxWidth = 720;

    WalkthroughOverlay(WalkthroughCoachCard::Actions actions, QWidget *parent = nullptr);

    void setStep(const WalkthroughStep &step, int index, int count);

    WalkthroughCoachCard *card() const { return m_card; }
    bool highlightsNavigation() const { return m_highlight; }
    // Where the navigation band lies; empty when the step highlights nothing.
    QRect highlightRect() const;

    // The text above the title: "Step 3 of 19".
    static QString counterText(int index, int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeCard();

    WalkthroughCoachCard *m_card;
    bool m_highlight = false;
};

} // namespace kestrel

#pragma once

#include "app/ui/kt_card.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace kestrel {

struct KtListCardOptions {
    QString trailingText;                 // right-aligned, bold; hidden when a trailing control is given
    QWidget *trailing = nullptr;
    QWidget *leading = nullptr;
    std::optional<QColor> accent;         // left strip and icon square
    QString icon;                         // Material name; none: no icon square
    std::function<void()> onTap;
    std::function<void()> onLongPress;    // also a right-click: the lists' delete confirmation
};

// One row of a list: [leading] [icon square] title over subtitle (each cut with an ellipsis)
// [trailing control or text] and a muted chevron.
class KtListCard : public KTCard {
    Q_OBJECT
public:
    KtListCard(const QString &title, const QString &subtitle, KtListCardOptions options = {}, QWidget *parent = nullptr);

    // How long a press is held to count as a long press, scaled by UiTiming.
    static constexpr int kLongPressMs = 500;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    void longPress();

    QString m_title;
    QString m_subtitle;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    std::function<void()> m_onLongPress;
    QTimer *m_pressTimer;
    bool m_longPressed = false;
};

} // namespace kestrel

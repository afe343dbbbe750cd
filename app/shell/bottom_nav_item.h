#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace kestrel {

struct NavItem;

// One item of the bottom bar: its icon and, under it, its label; selected, the active icon in
// white on a box of the preset's primary and the label in primary and bold.
class BottomNavItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 220;

    explicit BottomNavItem(const NavItem &item, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_activeIcon;
    bool m_selected = false;
    qreal m_level = 0;
    QVariantAnimation *m_animation;
};

} // namespace kestrel

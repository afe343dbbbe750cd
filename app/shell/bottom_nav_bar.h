#pragma once

#include <QList>
#include <QWidget>

namespace kestrel {

class BottomNavItem;

// The white bar of narrow windows: five items sharing its width evenly; the selected one shows its
// active icon on a filled box. A tap reports the item's index.
class BottomNavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit BottomNavBar(QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    BottomNavItem *item(int index) const { return m_items.value(index); }

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<BottomNavItem *> m_items;
    int m_selected = -1;
};

} // namespace kestrel

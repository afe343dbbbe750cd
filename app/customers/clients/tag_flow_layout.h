#pragma once

#include <QLayout>
#include <QList>

namespace kestrel {

// Lays tag chips out left to right, starting a new row where the next one would not fit, so any
// number of tags stays inside the width it is given.
class TagFlowLayout : public QLayout {
public:
    explicit TagFlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~TagFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (or only measures them) and gives the height they take.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace kestrel

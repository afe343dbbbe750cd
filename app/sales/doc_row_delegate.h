#pragma once

#include <QStyledItemDelegate>

namespace kestrel {

// Paints a document row as the shared list card: accent stripe, client over number or payment line,
// status pill with an optional note under it and, for quotes, the row's buttons; lifted while hovered
// or current, dimmed while an action of the row runs.
class DocRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { Card, Convert, Menu };

    // withButtons: the quote rows' menu button, and the convert button on accepted ones.
    explicit DocRowDelegate(bool withButtons, QObject *parent = nullptr);

    static constexpr int kRowHeight = 80;

    // Which part of the row at `rect` the point falls on.
    Hit hitAt(const QRect &rect, const QPoint &point, const QString &status) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QRect menuButton(const QRect &rect) const;
    QRect convertButton(const QRect &rect) const;

    bool m_withButtons;
};

} // namespace kestrel

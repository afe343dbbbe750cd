#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrel {

// A bare Material icon in one of the theme's colours, read when it paints so it follows the preset:
// the chevron of a list row, the drop-down mark of the month bar, a screen's large icon. Mouse events
// pass through to what lies under it.
class KtIconMark : public QWidget {
    Q_OBJECT
public:
    // An AppColors getter, such as &AppColors::muted.
    using Colour = QColor (*)();

    KtIconMark(const QString &icon, Colour colour, int side, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    Colour m_colour;
};

} // namespace kestrel

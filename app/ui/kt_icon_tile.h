#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace kestrel {

struct KtIconTileOptions {
    std::optional<QColor> fill; // none: the active preset's primary
    int side = 40;              // logical pixels
    bool circle = false;        // a circle rather than a rounded square
};

// A small rounded square (or circle) filled with a colour, holding a white Material icon. Without a
// colour it takes the active preset's primary when it paints.
class KtIconTile : public QWidget {
    Q_OBJECT
public:
    KtIconTile(const QString &icon, KtIconTileOptions options, QWidget *parent = nullptr);

    void setFill(std::optional<QColor> fill);
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    std::optional<QColor> m_fill;
    bool m_circle;
};

} // namespace kestrel

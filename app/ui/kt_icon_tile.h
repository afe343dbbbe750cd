#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace kestrel {

// A small rounded square (or circle) filled with a colour, holding a white Material icon. Without a
// colour it takes the active preset's primary when it paints.
class KtIconTile : public QWidget {
    Q_OBJECT
public:
    KtIconTile(const QString &icon, std::optional<QColor> fill, int side, bool circle = false, QWidget *parent = nullptr);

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

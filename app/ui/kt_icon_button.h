#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include <optional>

namespace kestrel {

// A square, borderless button showing one Material icon, painted when it paints so a colour that
// follows the preset (none given: slate) stays current.
class KtIconButton : public QPushButton {
    Q_OBJECT
public:
    explicit KtIconButton(const QString &icon, const QString &tooltip = {}, QWidget *parent = nullptr);

    void setIconName(const QString &icon);
    QString iconName() const { return m_icon; }
    // none: slate. Use `usePrimary` for the preset's primary.
    void setIconColour(std::optional<QColor> colour);
    void usePrimary(bool primary);
    QColor iconColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    std::optional<QColor> m_colour;
    bool m_primary = false;
};

} // namespace kestrel

#pragma once

#include <QAbstractButton>
#include <QString>

class QVariantAnimation;

namespace kestrel {

// One row of the dark side rail: its icon in a small rounded square and its label. Active rows get
// the tinted background, the filled icon square, bold white text and a white dot; the Settings row
// style keeps its muted icon and label and has no border.
class SideRailEntry : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { Entry, Settings };
    static constexpr int kAnimationMs = 200;

    SideRailEntry(QString path, QString icon, const QString &label, Style style = Style::Entry,
                  QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animate(QVariantAnimation *animation, bool on);

    QString m_path;
    QString m_icon;
    Style m_style;
    bool m_active = false;
    qreal m_activeLevel = 0;
    qreal m_hoverLevel = 0;
    QVariantAnimation *m_activeAnimation;
    QVariantAnimation *m_hoverAnimation;
};

} // namespace kestrel

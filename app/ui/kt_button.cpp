#include "app/ui/kt_button.h"

#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"

#include <QEvent>

namespace kestrel {

namespace {

constexpr int kIconSide = 18;

} // namespace

KTButton::KTButton(const QString &label, KTButtonOptions options, QWidget *parent)
    : QPushButton(parent)
    , m_icon(options.icon)
    , m_outlined(options.outlined)
{
    setLabel(label);
    setProperty("ktVariant", m_outlined ? QStringLiteral("outlined") : QStringLiteral("filled"));
    setSizePolicy(options.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    setIconSize(QSize(kIconSide, kIconSide));
    connect(this, &QPushButton::clicked, this, [this] {
        // Copied first: the action may replace itself (or delete the button).
        if (const Action copy = m_action)
            copy();
    });
    setAction(std::move(options.action));
}

void KTButton::setLabel(const QString &label)
{
    m_label = label;
    setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void KTButton::setAction(Action action)
{
    m_action = std::move(action);
    setEnabled(static_cast<bool>(m_action));
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    refreshIcon();
}

void KTButton::setIconName(const QString &icon)
{
    m_icon = icon;
    refreshIcon();
}

void KTButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The icon is a pixmap: a new preset (style change) or state recolours it.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange)
        refreshIcon();
}

void KTButton::refreshIcon()
{
    if (m_icon.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    QColor colour = AppColors::muted();
    if (isEnabled())
        colour = m_outlined ? AppColors::primary() : AppColors::surface();
    const QIcon shown = MaterialIcon::icon(m_icon, colour, kIconSide);
    // The same pixmap for the disabled mode, so Qt does not grey it a second time.
    QIcon icon;
    icon.addPixmap(shown.pixmap(kIconSide), QIcon::Normal);
    icon.addPixmap(shown.pixmap(kIconSide), QIcon::Disabled);
    setIcon(icon);
}

} // namespace kestrel

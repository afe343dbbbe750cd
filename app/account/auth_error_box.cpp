/*
 * Shows one error message as an icon beside wrapped, selectable text. The text given to setText
 * also decides whether the box is visible, so a form reports an error by setting it and clears the
 * error by setting an empty string.
 */
#include "app/account/auth_error_box.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrel {

AuthErrorBox::AuthErrorBox(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(MaterialIcon::icon(QStringLiteral("error_outline"), AppColors::danger(), 20).pixmap(20, 20));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setFont(AppTextStyles::inter(13, 500));
    m_text->setProperty("tone", QStringLiteral("danger"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    hide();
}

void AuthErrorBox::setText(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString AuthErrorBox::text() const
{
    // isHidden() asks about this widget's own flag, whereas isVisible() would also be false while
    // a parent page is not shown and would lose a message set early.
    return isHidden() ? QString() : m_text->text();
}

void AuthErrorBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppColors::danger();
    fill.setAlphaF(0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace kestrel

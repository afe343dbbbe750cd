/*
 * Styles a fixed-size round button and puts it in its parent's lower right corner on request. The
 * position is computed once per place() call, so the owner has to call it again whenever the
 * parent's size changes.
 */
#include "app/ui/kt_floating_add_button.h"

#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"

namespace kestrel {

KtFloatingAddButton::KtFloatingAddButton(const QString &objectName, const QString &toolTip, QWidget *parent,
                                         const QString &icon)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setIcon(MaterialIcon::icon(icon, Qt::white, 28));
    setIconSize(QSize(28, 28));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // A radius of half the side, 28 of 56, makes the square a circle.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }"
                                 "QPushButton:hover { background: %3; }")
                      .arg(AppColors::primary().name())
                      .arg(kSide / 2)
                      .arg(AppColors::primaryDark().name()));
}

void KtFloatingAddButton::place()
{
    // In a 400 x 600 parent the button lands at (316, 516).
    if (QWidget *parent = parentWidget())
        move(parent->width() - kSide - kMargin, parent->height() - kSide - kMargin);
    // Keeps it above siblings created after it.
    raise();
}

} // namespace kestrel

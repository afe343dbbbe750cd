/*
 * Stacks a title bar with the shell's name above the given screen, which may be null.
 */
#include "app/shell/shell_placeholder_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

ShellPlaceholderFrame::ShellPlaceholderFrame(QString shellName, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("shellPlaceholderFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QLabel(shellName, this);
    bar->setObjectName(QStringLiteral("shellPlaceholderBar"));
    bar->setStyleSheet(QStringLiteral("#shellPlaceholderBar { font-family: 'Inter'; font-size: 14px; font-weight: 700;"
                                      " color: white; background: #1E3A8A; padding: 12px 20px; }"));
    layout->addWidget(bar);
    // Adding the child to the layout makes this frame its parent and so its owner. The stretch of
    // 1 gives it the height that the bar leaves.
    if (m_child)
        layout->addWidget(m_child, 1);
}

} // namespace kestrel

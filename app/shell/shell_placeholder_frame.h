#pragma once

#include <QString>
#include <QWidget>

namespace kestrel {

// Frames the screens of a shell route until that shell's own frame is built: a title bar naming
// the shell above the matched screen.
class ShellPlaceholderFrame : public QWidget {
    Q_OBJECT
public:
    ShellPlaceholderFrame(QString shellName, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace kestrel

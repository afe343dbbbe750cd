#pragma once

#include <QPushButton>

namespace kestrel {

// The round primary "add" button that floats over a list's lower right corner; the screen places it.
class KtFloatingAddButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kSide = 56;
    static constexpr int kMargin = 28;
    // What a list under the button keeps free below its last row, so scrolled to the end nothing
    // hides behind it.
    static constexpr int kListRoom = kSide + kMargin + 8;

    KtFloatingAddButton(const QString &objectName, const QString &toolTip, QWidget *parent,
                        const QString &icon = QStringLiteral("add"));

    // In the lower right corner of the parent.
    void place();
};

} // namespace kestrel

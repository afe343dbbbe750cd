#pragma once

#include <QPushButton>

namespace kestrel {

// The round primary "add" button that floats over a list's lower right corner; the screen places it.
class KtFloatingAddButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kSide = 56;

    KtFloatingAddButton(const QString &objectName, const QString &toolTip, QWidget *parent);
};

} // namespace kestrel

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kestrel {

// The centred view of an empty list: a primary circle with the icon, the title, the subtitle and,
// when both a label and an action are given, a primary button with an "add" icon.
class KtEmptyState : public QWidget {
    Q_OBJECT
public:
    KtEmptyState(const QString &icon, const QString &title, const QString &subtitle, const QString &actionLabel = {},
                 std::function<void()> action = {}, QWidget *parent = nullptr);
};

} // namespace kestrel

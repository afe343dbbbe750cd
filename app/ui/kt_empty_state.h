#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kestrel {

struct KtEmptyStateContent {
    QString icon;
    QString title;
    QString subtitle;
    QString actionLabel;
    std::function<void()> action;
};

// The centred view of an empty list: a primary circle with the icon, the title, the subtitle and,
// when both a label and an action are given, a primary button with an "add" icon.
class KtEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit KtEmptyState(KtEmptyStateContent content, QWidget *parent = nullptr);
};

} // namespace kestrel

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kestrel {

struct KtSectionHeaderOptions {
    QString actionLabel; // none: no action at the far end
    std::function<void()> action;
};

// A short primary bar, the title in the overline style, and at the far end an optional action
// label in primary. Titles are shown as given ("RECENT QUOTES").
class KtSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit KtSectionHeader(const QString &title, KtSectionHeaderOptions options = {}, QWidget *parent = nullptr);
};

} // namespace kestrel

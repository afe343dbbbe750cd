#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kestrel {

// A short primary bar, the title in the overline style, and at the far end an optional action
// label in primary. Titles are shown as given ("RECENT QUOTES").
class KtSectionHeader : public QWidget {
    Q_OBJECT
public:
    KtSectionHeader(const QString &title, const QString &actionLabel = {}, std::function<void()> action = {},
                    QWidget *parent = nullptr);
};

} // namespace kestrel

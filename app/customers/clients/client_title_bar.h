#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace kestrel {

// The top of a client screen: an optional back arrow, the title, then its actions at the right.
class ClientTitleBar : public QWidget {
    Q_OBJECT
public:
    ClientTitleBar(const QString &title, std::function<void()> onBack, QWidget *parent = nullptr);

    void addAction(QWidget *action);
    QString title() const;

private:
    QLabel *m_title;
    QHBoxLayout *m_actions;
};

// Replaces the current location of the router that shows `screen`; none outside a router view.
void goFrom(const QWidget *screen, const QString &location);

} // namespace kestrel

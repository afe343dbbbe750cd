#pragma once

#include "app/ui/kt_refresh_action.h"

#include <QWidget>

#include <chrono>

class QHBoxLayout;
class QLabel;
class QStackedLayout;

namespace kestrel {

// The frame of a fleet screen: a title bar (title, an optional grey line under it, refresh and
// further actions) over a body that a progress indicator replaces while a load runs. F5 refreshes.
class FleetPage : public QWidget {
    Q_OBJECT
public:
    explicit FleetPage(const QString &title, QWidget *parent = nullptr);

    KtRefreshAction *addRefresh(KtRefreshAction::Refresh refresh);
    void addTitleAction(QWidget *action);
    void setSubtitle(const QString &subtitle);
    void setBody(QWidget *body);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QString title() const;
    QString subtitle() const;
    KtRefreshAction *refreshAction() const { return m_refresh; }

    void navigate(const QString &location) const;
    void showMessage(const QString &text, bool error = false,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_titleRow;
    QLabel *m_title;
    QLabel *m_subtitle;
    QStackedLayout *m_stack;
    QWidget *m_spinner;
    QWidget *m_body = nullptr;
    KtRefreshAction *m_refresh = nullptr;
    bool m_loading = false;
};

} // namespace kestrel

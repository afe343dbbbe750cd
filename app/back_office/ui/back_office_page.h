#pragma once

#include "app/ui/kt_refresh_action.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QStackedLayout;

namespace kestrel {

// The frame of a back-office screen: a title bar (optional back arrow, title, refresh and further
// actions) over a body that shows a progress indicator while the first load runs. F5 refreshes.
class BackOfficePage : public QWidget {
    Q_OBJECT
public:
    explicit BackOfficePage(const QString &title, QWidget *parent = nullptr);

    void addBackArrow(const QString &location);
    KtRefreshAction *addRefresh(KtRefreshAction::Refresh refresh);
    void addTitleAction(QWidget *action);
    void setBody(QWidget *body);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    KtRefreshAction *refreshAction() const { return m_refresh; }
    void setTitle(const QString &title);
    QString title() const;

    void navigate(const QString &location) const;
    void showMessage(const QString &text, bool error = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_titleRow;
    QLabel *m_title;
    QStackedLayout *m_stack;
    QWidget *m_spinner;
    QWidget *m_body = nullptr;
    KtRefreshAction *m_refresh = nullptr;
    bool m_loading = false;
};

} // namespace kestrel

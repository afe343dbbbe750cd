#pragma once

#include "app/ui/kt_refresh_action.h"

#include <QWidget>

#include <chrono>
#include <functional>

class QColor;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace kestrel {

class ClientAutocompleteField;

// The frame of an owner screen: a title bar (optional back arrow, title, refresh and further
// actions) over a body. F5 refreshes. Navigation goes through the router of the view that shows the page.
class ScreenPage : public QWidget {
    Q_OBJECT
public:
    enum class Body {
        Swapped,   // setBody: the body, or a progress indicator while a load runs
        Scrolling, // column(): a scrolling column that stays readable on a wide window
        Fixed,     // column() without scrolling: the page's own list view scrolls
    };
    explicit ScreenPage(const QString &title, QWidget *parent = nullptr);
    ScreenPage(const QString &title, Body body, QWidget *parent = nullptr);

    void addBackArrow(const QString &location);
    KtRefreshAction *addRefresh(KtRefreshAction::Refresh refresh);
    void addTitleAction(QWidget *action);
    void setBody(QWidget *body);
    // The body is `content` in a frameless scroll area that shows the page's ground through it.
    void setScrollingBody(QWidget *content);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    KtRefreshAction *refreshAction() const { return m_refresh; }
    void setTitle(const QString &title);
    QString title() const;
    // A grey line under the title; hidden while empty.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;

    void navigate(const QString &location) const;
    // For an editor's event filter on its one-line fields: Enter runs `submit`, Esc goes to `back`,
    // unless the open suggestion list of `client` takes the key. True when the key was taken.
    bool takeEditorKey(QObject *watched, QEvent *event, const std::function<void()> &submit, const QString &back,
                       const ClientAutocompleteField *client = nullptr);
    void showMessage(const QString &text, bool error = false,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

protected:
    QVBoxLayout *column() const { return m_column; }

    void paintEvent(QPaintEvent *event) override;

private:
    void setUpSwapped(QVBoxLayout *page);
    void setUpColumn(QVBoxLayout *page, Body body);

    Body m_kind;
    QHBoxLayout *m_titleRow;
    QLabel *m_title;
    QLabel *m_subtitle;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    KtRefreshAction *m_refresh = nullptr;
    bool m_loading = false;
};

} // namespace kestrel

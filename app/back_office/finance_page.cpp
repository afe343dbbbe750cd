/*
 * Builds a fixed-height title bar above a centred column of limited width, which either scrolls or
 * fills the remaining height. Derived pages put their widgets into the column and extend the title
 * row from both ends: the back button goes in front of the title, actions are appended behind a
 * stretch. The router is looked up anew on each navigation.
 */
#include "app/back_office/finance_page.h"

#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_refresh_action.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Includes the column's side margins of 24 each, so at most 1052 pixels are left for content.
constexpr int kColumnMaxWidth = 1100;

} // namespace

FinancePage::FinancePage(const QString &title, Body body, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title))
{
    auto *titleBar = new QWidget(this);
    titleBar->setFixedHeight(60);
    m_titleRow = new QHBoxLayout(titleBar);
    m_titleRow->setContentsMargins(16, 8, 16, 0);
    m_titleRow->setSpacing(6);
    AppTextStyles::apply(*m_title, TextRole::PageHeading);
    m_titleRow->addWidget(m_title);
    // Pushes whatever is appended later to the far end of the bar.
    m_titleRow->addStretch(1);

    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(kColumnMaxWidth);
    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(24, 8, 24, 32);
    m_column->setSpacing(16);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The 1:100:1 stretch gives the column nearly all the width until it reaches its maximum:
    // about 1000 of 1020 pixels. In 1500 pixels it stops at 1100 and the sides share the other
    // 400, which centres it.
    centred->addWidget(columnWidget, 100);
    centred->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(titleBar);
    // Returns before a scroll area exists, so a list view in the column is not nested in a second
    // scrolling surface.
    if (body == Body::Fixed) {
        page->addWidget(content, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the viewport's width; otherwise it would keep its own size and the
    // centring would have no room to work.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which switches this fill on. With both fills off, the colour from
    // paintEvent shows through.
    content->setAutoFillBackground(false);
    page->addWidget(scroll, 1);
}

void FinancePage::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString FinancePage::title() const
{
    return m_title->text();
}

void FinancePage::addBackButton(const QString &location)
{
    auto *back = new KtIconButton(QStringLiteral("arrow_back"), tr("Back"));
    back->setIconColour(AppColors::ink());
    connect(back, &QPushButton::clicked, this, [this, location] { navigate(location); });
    m_titleRow->insertWidget(0, back);
}

KtRefreshAction *FinancePage::addRefreshAction(std::function<QCoro::Task<>()> refresh)
{
    auto *action = new KtRefreshAction(std::move(refresh));
    m_titleRow->addWidget(action);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works only while the focus is within this page, so another page in the same window can
    // have its own. It clicks the button, so a disabled button ignores the key too.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, action, &QPushButton::click);
    return action;
}

void FinancePage::addTitleWidget(QWidget *widget)
{
    m_titleRow->addWidget(widget);
}

void FinancePage::navigate(const QString &location) const
{
    // Without a router around the page the call does nothing.
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void FinancePage::showMessage(const QString &text, bool error) const
{
    KtMessageBar::showMessage(const_cast<FinancePage *>(this), text,
                              error ? KtMessageBar::Tone::Error : KtMessageBar::Tone::Neutral);
}

QString FinancePage::tint(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

void FinancePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel

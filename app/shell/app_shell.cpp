/*
 * Frames an owner page with its navigation: a side rail when wide, a bottom bar with a sheet when
 * narrow. Choices made in the rail, the bar or the sheet end in navigate(), which passes the path
 * to the router of the enclosing view. setLocation() keeps rail and bar in step with the location,
 * and each resize chooses the layout again.
 */
#include "app/shell/app_shell.h"

#include "app/ui/app_colors.h"
#include "app/shell/bottom_nav_bar.h"
#include "app/shell/more_sheet.h"
#include "app/shell/router_view.h"
#include "app/shell/shell_destinations.h"
#include "app/shell/side_rail.h"
#include "app/tour/walkthrough_controller.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrel {

AppShell::AppShell(QWidget *content, QString location, SettingsNotifier &settings, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_location(std::move(location))
    , m_rail(new SideRail(settings, this))
    , m_bar(new BottomNavBar(this))
{
    setObjectName(QStringLiteral("appShell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_content) {
        m_content->setParent(this);
        column->addWidget(m_content, 1);
    } else {
        // Takes the page's place when there is none, so the bar stays at the bottom.
        column->addStretch(1);
    }
    column->addWidget(m_bar);
    row->addLayout(column, 1);

    connect(m_rail, &SideRail::navigateRequested, this, &AppShell::navigate);
    connect(m_bar, &BottomNavBar::tapped, this, &AppShell::onNavTap);
    // Only after rail and bar exist, since it hands the location to both.
    setLocation(m_location);
    chooseLayout();
    WalkthroughController::install(this, WalkthroughAudience::Owner);
}

void AppShell::setLocation(const QString &location)
{
    m_location = location;
    m_rail->setLocation(location);
    m_bar->setSelectedIndex(ShellDestinations::currentNavIndex(location));
}

bool AppShell::isWide() const
{
    return width() >= kWideMinWidth;
}

void AppShell::onNavTap(int index)
{
    // Handled before the lookup below, because this index opens the sheet instead of a path.
    if (index == ShellDestinations::kMoreIndex) {
        showMoreSheet();
        return;
    }
    const QString &path = ShellDestinations::navItems().at(index).path;
    // A tap on the area already open does nothing, even from a deeper page: with the path
    // "/sales", a tap at "/sales/12" stays there.
    if (!m_location.startsWith(path))
        navigate(path);
}

void AppShell::showMoreSheet()
{
    // One sheet at a time: the pointer stays set until the sheet reports its dismissal.
    if (m_moreSheet)
        return;
    m_moreSheet = new MoreSheet(this);
    connect(m_moreSheet, &MoreSheet::itemChosen, this, &AppShell::navigate);
    connect(m_moreSheet, &MoreSheet::dismissed, this, [this] {
        m_moreSheet = nullptr; // it deletes itself later
        // Back to where the keyboard was, so the next back request reaches the page again.
        if (m_content)
            m_content->setFocus(Qt::OtherFocusReason);
    });
}

void AppShell::navigate(const QString &path)
{
    // Without a router around the shell the request is dropped.
    if (router::Router *router = RouterView::routerFor(this))
        router->go(path);
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseLayout();
}

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Now inside its view: the tour goes over the view, not the shell, so it outlives navigations.
    WalkthroughController::install(this, WalkthroughAudience::Owner);
}

void AppShell::chooseLayout()
{
    // Exactly one of rail and bar is shown, and a width equal to kWideMinWidth already counts as
    // wide. The hidden one gives up its room in the layout to the page.
    const bool wide = isWide();
    m_rail->setVisible(wide);
    m_bar->setVisible(!wide);
    if (wide && m_moreSheet)
        m_moreSheet->dismiss(); // the sheet belongs to the bottom bar
}

void AppShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel

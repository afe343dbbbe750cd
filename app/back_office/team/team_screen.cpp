/*
 * Shows the team list and keeps it in step with the backend. load() fetches members and payroll
 * total, stores both and has rebuild() recreate the tiles and rows from them. Rows lead to the
 * editor or to confirmDelete, which calls load() again after a successful delete. The coroutines
 * hold the screen through a QPointer, because it can be destroyed while they wait.
 */
#include "app/back_office/team/team_screen.h"

#include "app/back_office/hr_service.h"
#include "app/ui/row_keys.h"
#include "app/core/detach.h"
#include "app/core/money_format.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_metric_card.h"
#include "app/ui/kt_status_badge.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Shared by the title button and the empty state's button, so both open the same form.
const QString kAddLocation = QStringLiteral("/hr/add");

} // namespace

TeamScreen::TeamScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Team"), parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("teamScreen"));
    addRefresh([this] { return load(); });
    addTitleAction(new KTButton(QStringLiteral("Add Member"),
                                {.action = [this] { navigate(kAddLocation); }, .icon = QStringLiteral("person_add")}));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("teamContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 24);
    m_contentLayout->setSpacing(10);
    setScrollingBody(m_content);
    setLoading(true);
    // A constructor cannot await, so the first load runs detached while the loading state set
    // above is showing.
    detach(load(), this);
}

QList<KtListCard *> TeamScreen::rows() const
{
    return m_content->findChildren<KtListCard *>();
}

QCoro::Task<> TeamScreen::load()
{
    QPointer<TeamScreen> self(this);
    // Empty means the load failed, while a list with no entries means a team without members. The
    // two take different paths below.
    std::optional<QList<TeamMember>> members;
    double total = 0;
    try {
        // Both calls must succeed before anything is stored. If the total fails after the members
        // arrived, the members are dropped too, so list and payroll figure come from the same
        // load.
        members = co_await HrService::getAll();
        total = co_await HrService::totalMonthlyPayroll();
    } catch (const std::exception &) {
        members.reset();
    }
    // Nothing of the screen may be touched after the awaits until this check has passed.
    if (!self)
        co_return;
    if (members) {
        m_members = *members;
        m_total = total;
        // rebuild() puts at least "0" into m_teamSize, so an empty text means nothing has been
        // built yet. A later failure finds it filled and leaves the current rows alone.
        rebuild();
    } else if (m_teamSize.isEmpty()) {
        rebuild(); // the first load failed: the tiles at 0 and the empty state
    }
    setLoading(false);
}

void TeamScreen::rebuild()
{
    // The key handlers refer to the rows, so they are cleared before those rows are removed.
    m_keys->clear();
    // takeAt gives up ownership of the item, which is deleted here at once. Its widget goes
    // through deleteLater, so it can finish an event it may still be handling. The closing stretch
    // has no widget.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_teamSize = QString::number(m_members.size());
    m_payroll = MoneyFormat::list(m_total);
    auto *tiles = new QWidget(m_content);
    auto *tilesLayout = new QHBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 6);
    tilesLayout->setSpacing(12);
    tilesLayout->addWidget(new KtMetricCard(QStringLiteral("Team Size"), m_teamSize, QStringLiteral("people"),
                                            AppColors::primary()));
    tilesLayout->addWidget(new KtMetricCard(QStringLiteral("Monthly Payroll"), m_payroll,
                                            QStringLiteral("payments"), AppColors::warning()));
    m_contentLayout->addWidget(tiles);

    // The empty state takes stretch 1 to fill the space under the tiles, so this branch needs no
    // closing stretch.
    if (m_members.isEmpty()) {
        m_contentLayout->addWidget(new KtEmptyState({.icon = QStringLiteral("people"),
                                                     .title = QStringLiteral("No team members"),
                                                     .subtitle = QStringLiteral("Add team members to track your workforce"),
                                                     .actionLabel = QStringLiteral("Add Member"),
                                                     .action = [this] { navigate(kAddLocation); }}),
                                   1);
        return;
    }
    for (const TeamMember &member : std::as_const(m_members)) {
        const QString editLocation = QStringLiteral("/hr/%1/edit").arg(member.id);
        // The handlers capture the location and the member by value, because a later load replaces
        // m_members while a row may still exist.
        const auto open = [this, editLocation] { navigate(editLocation); };
        const auto remove = [this, member] { confirmDelete(member); };
        auto *row = new KtListCard(member.fullName, subtitleOf(member),
                                   {.trailing = KtStatusBadge::fromStatus(member.isActive ? QStringLiteral("active")
                                                                                          : QStringLiteral("inactive")),
                                    .icon = QStringLiteral("person_outline"),
                                    .onTap = open,
                                    .onLongPress = remove},
                                   m_content);
        m_keys->add(row, open, remove);
        m_contentLayout->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay together at the top.
    m_contentLayout->addStretch(1);
}

QString TeamScreen::subtitleOf(const TeamMember &member)
{
    // A code takes the department's place in the line. Without a code or a department, a plain
    // member reads "member · No dept".
    if (member.companionRef)
        return member.role + QStringLiteral(" · Code: ") + *member.companionRef;
    return member.role + QStringLiteral(" · ") + member.department.value_or(QStringLiteral("No dept"));
}

void TeamScreen::confirmDelete(const TeamMember &member)
{
    const QString id = member.id;
    const QString message = QStringLiteral("Delete ") + member.fullName + QStringLiteral("? This cannot be undone.");
    // The lambda captures nothing and gets its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    detach(
        [](QPointer<TeamScreen> self, QString memberId, QString text) -> QCoro::Task<> {
            const bool confirmed = co_await showDeleteConfirmationDialog(self, QStringLiteral("Delete Team Member"), text);
            if (!confirmed || !self)
                co_return;
            try {
                co_await HrService::delete_(memberId);
            } catch (const std::exception &) {
                co_return; // not reported; the member stays listed
            }
            // The delete was another wait, so the screen is checked again. The list is then
            // fetched anew instead of having one row taken out locally.
            if (self)
                co_await self->load();
        }(this, id, message),
        this);
}

} // namespace kestrel

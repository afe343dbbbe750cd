/*
 * Lists the tickets and lets the user open, edit, add or delete them. load() fetches the whole
 * list and rebuild() makes every row anew, then picks the spinner, the empty state or the list.
 * Each row offers the same actions through tap, menu and keys. Deleting asks first, then removes
 * the ticket through the service and loads again, so m_tickets is only ever replaced as a whole.
 * Work that waits holds the screen through a QPointer and checks it before going on.
 */
#include "app/customers/tickets/tickets_screen.h"

#include "app/core/detach.h"
#include "app/customers/tickets/ticket_parts.h"
#include "app/customers/tickets/tickets_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/row_keys.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Used as indexes in m_body, so the constructor inserts the pages in this order.
enum BodyPage { LoadingPage, EmptyPage, ListPage };

const QString kAddLocation = QStringLiteral("/support/add");
constexpr int kFabSide = KtFloatingAddButton::kSide;
// Rows stop growing here, so subject and badge stay within one glance on a wide window.
constexpr int kListMaxWidth = 1040;

} // namespace

TicketsScreen::TicketsScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Support Tickets"), Body::Fixed, parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("ticketsScreen"));
    addRefresh([self = QPointer<TicketsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("New Ticket"));
    add->setObjectName(QStringLiteral("addTicket"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_body = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(220);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, spinnerPage);
    auto *empty = new KtEmptyState({.icon = QStringLiteral("support_agent"),
                                    .title = QStringLiteral("No tickets"),
                                    .subtitle = QStringLiteral("Create a support ticket to track issues"),
                                    .actionLabel = QStringLiteral("New Ticket"),
                                    .action = [this] { navigate(kAddLocation); }});
    empty->setObjectName(QStringLiteral("ticketsEmpty"));
    m_body->insertWidget(EmptyPage, empty);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ticketList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ticketRows"));
    rows->setMaximumWidth(kListMaxWidth);
    m_rows = new QVBoxLayout(rows);
    // The extra space at the bottom follows the size of the floating button, which lies over the
    // lower end of the list.
    m_rows->setContentsMargins(0, 0, 0, kFabSide + 24);
    m_rows->setSpacing(10);
    centre->addStretch();
    // The rows take the width up to their maximum and the side stretches share the rest: a page
    // 1240 wide leaves about 100 on either side.
    centre->addWidget(rows, 100);
    centre->addStretch();
    scroll->setWidget(page);
    m_body->insertWidget(ListPage, scroll);
    column()->addWidget(m_body, 1);

    // A child of the screen and in no layout, so it can float over the list; resizeEvent() is what
    // positions it.
    auto *fab = new KtFloatingAddButton(QStringLiteral("addTicketFab"), QStringLiteral("New Ticket"), this);
    connect(fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    m_fab = fab;

    // m_loading is still true, so this first pass shows the spinner until load() has finished.
    rebuild();
    detach(load(), this);
}

QCoro::Task<> TicketsScreen::load()
{
    QPointer<TicketsScreen> self(this);
    // The optional separates a failed load, which leaves it empty, from a successful one that
    // found no tickets and holds an empty list.
    std::optional<QList<Ticket>> loaded;
    try {
        loaded = co_await TicketsService::getAll();
    } catch (const std::exception &) {
        loaded.reset(); // a failed load keeps the rows shown before, without a message
    }
    if (!self)
        co_return;
    if (loaded)
        m_tickets = std::move(*loaded);
    // Cleared after a failure too, so the spinner always ends. It is not set again, so a later
    // refresh leaves the current rows visible while it runs.
    m_loading = false;
    rebuild();
}

void TicketsScreen::rebuild()
{
    // The key handlers were registered for the old cards, so they are dropped before those cards
    // are removed.
    m_keys->clear();
    WorkParts::clearLayout(m_rows);
    for (const Ticket &ticket : std::as_const(m_tickets))
        m_rows->addWidget(rowFor(ticket));
    // Takes up the spare height, so a few rows stay at the top and are not spread over the page.
    m_rows->addStretch(1);
    if (m_loading)
        m_body->setCurrentIndex(LoadingPage);
    else
        m_body->setCurrentIndex(m_tickets.isEmpty() ? EmptyPage : ListPage);
}

// Builds the card for one ticket. Its handlers carry copies, since load() replaces the list that
// `ticket` belongs to.
QWidget *TicketsScreen::rowFor(const Ticket &ticket)
{
    const QString id = ticket.id;
    auto open = [this, id] { navigate(QStringLiteral("/support/") + id); };
    auto edit = [this, id] { navigate(QStringLiteral("/support/") + id + QStringLiteral("/edit")); };
    auto remove = [this, ticket] { confirmDelete(ticket); };
    // A function and not a finished list, because both the menu button and the long press need the
    // entries and ask for them separately.
    auto entries = [open, edit, remove] {
        return QList<WorkParts::MenuEntry>{{QStringLiteral("Open"), open},
                                          {QStringLiteral("Edit"), edit},
                                          {QStringLiteral("Delete\u2026"), remove}};
    };

    auto *trailing = new QWidget;
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(10);
    trailingLayout->addWidget(KtStatusBadge::fromStatus(ticket.status));

    auto *card = new KtListCard(ticket.subject,
                                TicketParts::rowSubtitle(ticket.ticketNumber, ticket.clientName, ticket.createdAt),
                                {.trailing = trailing,
                                 .accent = TicketParts::priorityAccent(ticket.priority),
                                 .onTap = open,
                                 .onLongPress = [this, entries] {
                                     WorkParts::popupRowMenu(this, entries(), QCursor::pos());
                                 }});
    card->setObjectName(QStringLiteral("ticketRow"));
    card->setProperty("ticketId", id);
    // Lets a row take the focus by Tab as well as by click, so it can receive key presses.
    card->setFocusPolicy(Qt::StrongFocus);
    card->setToolTip(TicketPriorities::label(TicketPriorities::fromWire(ticket.priority)) + QStringLiteral(" priority"));
    // Added only now because the button needs the card, which in turn needed the trailing widget;
    // the layout still accepts it after the hand-over.
    trailingLayout->addWidget(WorkParts::rowMenuButton(card, entries));
    m_keys->add(card, open, remove);
    return card;
}

// Asks, deletes and reloads, all in a detached coroutine, so the call returns before the user has
// answered.
void TicketsScreen::confirmDelete(const Ticket &ticket)
{
    // The ticket is copied into the coroutine. The caller's one belongs to a row's handler, and a
    // refresh while the dialog is open would destroy that row.
    detach([](QPointer<TicketsScreen> self, Ticket target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Ticket"),
            QStringLiteral("Delete ") + target.ticketNumber + QStringLiteral("? This cannot be undone."));
        // If the screen went away while the dialog was open, nothing is deleted, whatever the
        // answer was.
        if (!self || !confirmed)
            co_return;
        try {
            co_await TicketsService::delete_(target.id);
        } catch (const std::exception &) {
            co_return; // a failed delete shows nothing and keeps the list
        }
        // Checked a second time because the delete was another wait. The ticket is already gone by
        // now; only the reload depends on the screen.
        if (self)
            co_await self->load();
    }(QPointer<TicketsScreen>(this), ticket),
           this);
}

void TicketsScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    // Measured from the right and bottom edges, 28 pixels from each, so the button has to be moved
    // again on every resize.
    m_fab->move(width() - kFabSide - 28, height() - kFabSide - 28);
    // Keeps the button above its sibling widgets, which would otherwise be able to cover it.
    m_fab->raise();
}

} // namespace kestrel

/*
 * Shows one ticket and runs the actions that start from it. The constructor builds the lasting
 * frame once, and rebuild() then refills the content column from m_ticket after each load. Status
 * changes and conversions run as detached coroutines, which hold the screen through a QPointer and
 * check it after waiting, since the screen can be closed meanwhile. A status change ends in a
 * reload, so the page shows what was stored; a conversion ends in a message and, on success, a
 * move to the new record. The two busy flags live outside the rebuilt content, so a reload does
 * not lose them.
 */
#include "app/customers/tickets/ticket_detail_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/tickets/ticket_parts.h"
#include "app/customers/tickets/tickets_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_status_badge.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace kestrel {

namespace {

// These values are the indexes in m_pages, so the constructor has to insert the pages in this
// order.
enum Page { ContentPage, NotFoundPage };

constexpr int kBodyMaxWidth = 880;
const QString kConverting = QStringLiteral("Converting\u2026");
const QString kToDeal = QStringLiteral("Convert to Deal");
const QString kToProject = QStringLiteral("Convert to Project");

// Two buttons side by side, each taking half the row.
QHBoxLayout *pair(QWidget *left, QWidget *right)
{
    // The row starts without a parent; the addLayout call in rebuild() takes it over and gives the
    // buttons their parent widget.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(12);
    for (QWidget *button : {left, right}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    return row;
}

} // namespace

// Creates everything that survives a reload. m_edit, m_content, m_pages and both conversion
// buttons must exist before the first rebuild(), which uses them without a null check.
TicketDetailScreen::TicketDetailScreen(QString ticketId, QWidget *parent)
    : ScreenPage(QStringLiteral("Ticket"), parent)
    , m_ticketId(std::move(ticketId))
{
    setObjectName(QStringLiteral("ticketDetailScreen"));
    addBackArrow(QStringLiteral("/support"));
    // A QPointer is captured instead of `this`, so a refresh that starts after the screen is gone
    // does nothing.
    addRefresh([self = QPointer<TicketDetailScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    m_edit = new KtIconButton(QStringLiteral("edit"), QStringLiteral("Edit"));
    m_edit->setObjectName(QStringLiteral("editTicket"));
    connect(m_edit, &QPushButton::clicked, this,
            [this] { navigate(QStringLiteral("/support/") + m_ticketId + QStringLiteral("/edit")); });
    addTitleAction(m_edit);

    m_pages = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("ticketBody"));
    column->setMaximumWidth(kBodyMaxWidth);
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(0, 0, 0, 24);
    m_content->setSpacing(14);
    centre->addStretch();
    // The column takes the width first and the side stretches share what it cannot use: on a page
    // 1200 wide it stops at 880 and about 160 is left on either side.
    centre->addWidget(column, 100);
    centre->addStretch();
    scroll->setWidget(page);
    m_pages->insertWidget(ContentPage, scroll);
    QLabel *notFound = AppTextStyles::label(QStringLiteral("Ticket not found"), TextRole::SecondaryBody);
    notFound->setObjectName(QStringLiteral("ticketNotFound"));
    notFound->setAlignment(Qt::AlignCenter);
    m_pages->insertWidget(NotFoundPage, notFound);
    setBody(m_pages);

    // The conversion buttons outlive a reload, so a conversion that is still running keeps its state.
    m_toDeal = new KTButton(kToDeal, {.action = [this] { convert(Target::Deal); }, .icon = QStringLiteral("handshake"),
                                      .outlined = true});
    m_toDeal->setObjectName(QStringLiteral("convertToDeal"));
    m_toProject = new KTButton(kToProject, {.action = [this] { convert(Target::Project); },
                                            .icon = QStringLiteral("folder"), .outlined = true});
    m_toProject->setObjectName(QStringLiteral("convertToProject"));

    setLoading(true);
    // With no ticket yet, this selects NotFoundPage, hides the edit button and gives the two
    // conversion buttons, so far without a parent, the screen as their owner.
    rebuild();
    // A constructor cannot wait for a coroutine, so the first load is started here and finishes
    // later through its own rebuild().
    detach(load(), this);
}

// Fetches the ticket, stores it and redraws. The constructor, the refresh action and
// updateStatus() all come through here, so the content is redrawn in one way only.
QCoro::Task<> TicketDetailScreen::load()
{
    // Taken before the wait, because the screen can be destroyed while the request is running; no
    // member may be touched afterwards until this has been checked.
    QPointer<TicketDetailScreen> self(this);
    std::optional<Ticket> ticket;
    // Tells a failed request from an answer without a ticket. Both leave `ticket` empty, but only
    // the answer may overwrite m_ticket.
    bool ok = true;
    try {
        ticket = co_await TicketsService::getById(m_ticketId);
    } catch (const std::exception &) {
        ok = false; // what was shown stays
    }
    if (!self)
        co_return;
    if (ok)
        m_ticket = std::move(ticket);
    setLoading(false);
    rebuild();
}

// Empties the content column and builds it again from m_ticket, so no widget in it has to be kept
// up to date. Pointers to those widgets must not be held across a call; only the two conversion
// buttons are carried over.
void TicketDetailScreen::rebuild()
{
    // Kept aside before the layout is emptied, which would delete them.
    for (KTButton *button : {m_toDeal, m_toProject}) {
        // Hidden first, because as direct children of the screen they sit in no layout and would
        // otherwise be drawn over the page when no ticket is shown.
        button->hide();
        button->setParent(this);
    }
    WorkParts::clearLayout(m_content);
    m_edit->setVisible(m_ticket.has_value());
    if (!m_ticket) {
        // Puts the general title back, which matters when a ticket shown earlier is gone after a
        // reload.
        setTitle(QStringLiteral("Ticket"));
        m_pages->setCurrentIndex(NotFoundPage);
        return;
    }
    const Ticket &ticket = *m_ticket;
    setTitle(ticket.ticketNumber);
    m_pages->setCurrentIndex(ContentPage);

    QLabel *subject = AppTextStyles::label(ticket.subject, TextRole::PageHeading);
    subject->setObjectName(QStringLiteral("ticketSubject"));
    subject->setWordWrap(true);
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    subject->setContentsMargins(6, 0, 6, 0);
    m_content->addWidget(subject);

    auto *badges = new QHBoxLayout;
    badges->setContentsMargins(6, 0, 6, 0);
    badges->setSpacing(8);
    KtStatusBadge *status = KtStatusBadge::fromStatus(ticket.status);
    status->setObjectName(QStringLiteral("statusBadge"));
    badges->addWidget(status);
    KtStatusBadge *priority = KtStatusBadge::fromStatus(ticket.priority);
    priority->setObjectName(QStringLiteral("priorityBadge"));
    badges->addWidget(priority);
    badges->addStretch();
    m_content->addLayout(badges);

    m_content->addWidget(infoCard(ticket));

    // The handlers below outlive this call, so they capture a copy of the name and not the local
    // reference.
    const std::optional<QString> clientName = ticket.clientName;
    auto *quote = new KTButton(QStringLiteral("Create Quote"),
                               {.action = [this, clientName] {
                                    navigate(TicketParts::documentLocation(QStringLiteral("/quotes/create"), clientName));
                                },
                                .icon = QStringLiteral("request_quote")});
    quote->setObjectName(QStringLiteral("createQuote"));
    auto *invoice = new KTButton(QStringLiteral("Create Invoice"),
                                 {.action = [this, clientName] {
                                      navigate(TicketParts::documentLocation(QStringLiteral("/invoices/create"),
                                                                             clientName));
                                  },
                                  .icon = QStringLiteral("receipt_long")});
    invoice->setObjectName(QStringLiteral("createInvoice"));
    m_content->addLayout(pair(quote, invoice));
    m_content->addLayout(pair(m_toDeal, m_toProject));
    // Both were hidden explicitly at the top, and putting them in a layout does not undo that.
    m_toDeal->show();
    m_toProject->show();
    // Sets labels and enabled state from the busy flags, so a button whose conversion is still
    // running comes back disabled.
    showConverting();

    QLabel *heading = AppTextStyles::label(QStringLiteral("Update Status"), TextRole::SectionTitle);
    heading->setContentsMargins(6, 8, 6, 0);
    m_content->addWidget(heading);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("statusChips"));
    auto *flow = new FlowLayout(chips, 8);
    flow->setContentsMargins(6, 0, 6, 0);
    for (TicketStatus each : TicketStatuses::all()) {
        const QString wire = TicketStatuses::wireText(each);
        auto *chip = new QPushButton(TicketStatuses::label(each), chips);
        chip->setObjectName(QStringLiteral("chip_") + wire);
        chip->setProperty("ktVariant", QStringLiteral("choiceChip"));
        // Compares the stored text itself and does not go through fromWire, so a status that is
        // not in the table leaves all chips unselected where fromWire would have given Open.
        chip->setProperty("selected", wire == ticket.status);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip of the current status sets it again when pressed: the same status is written anew.
        connect(chip, &QPushButton::clicked, this, [this, wire] { updateStatus(wire); });
        flow->addWidget(chip);
    }
    m_content->addWidget(chips);
    m_content->addStretch(1);
}

// Lays the details out as a grid with captions in column 0 and values in column 1, then wraps it
// in a card. Client and description rows appear only when they hold more than white space.
QWidget *TicketDetailScreen::infoCard(const Ticket &ticket)
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // Counter shared by the `add` helper and the description rows. With a client, Client, Created
    // and Updated take rows 0 to 2, the divider 3 and the description 4; without one, each later
    // row moves up by one.
    int row = 0;
    auto add = [&](const QString &label, const QString &value) {
        QLabel *name = AppTextStyles::label(label, TextRole::Caption, body);
        name->setFixedWidth(80);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        QLabel *text = AppTextStyles::label(value, TextRole::Body, body);
        // The caption becomes part of the object name, as in "detail_Client", so rewording a
        // caption renames the widget too.
        text->setObjectName(QStringLiteral("detail_") + label);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(text, row, 1);
        ++row;
    };
    if (ticket.clientName && !ticket.clientName->trimmed().isEmpty())
        add(QStringLiteral("Client"), *ticket.clientName);
    add(QStringLiteral("Created"), TicketParts::localStamp(ticket.createdAt));
    add(QStringLiteral("Updated"), TicketParts::localStamp(ticket.updatedAt));
    if (ticket.description && !ticket.description->trimmed().isEmpty()) {
        auto *divider = new QFrame(body);
        divider->setObjectName(QStringLiteral("descriptionDivider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::borderSubtle().name()));
        // The divider and the description have no caption, so each spans both columns.
        grid->addWidget(divider, row++, 0, 1, 2);
        QLabel *text = AppTextStyles::label(*ticket.description, TextRole::Body, body);
        text->setObjectName(QStringLiteral("ticketDescription"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(text, row++, 0, 1, 2);
    }
    KTCardOptions options;
    options.padding = QMargins(18, 14, 18, 14);
    auto *card = new KTCard(body, options);
    card->setObjectName(QStringLiteral("ticketInfo"));
    return card;
}

// The one place that turns the busy flags into button state. Call it after every change of a flag,
// or the button keeps its old label and enabled state.
void TicketDetailScreen::showConverting()
{
    m_toDeal->setLabel(m_convertingDeal ? kConverting : kToDeal);
    m_toDeal->setEnabled(!m_convertingDeal);
    m_toProject->setLabel(m_convertingProject ? kConverting : kToProject);
    m_toProject->setEnabled(!m_convertingProject);
}

// Writes the status and then reloads. The chips are not changed ahead of the answer, so nothing
// has to be undone if the write fails.
void TicketDetailScreen::updateStatus(const QString &status)
{
    // The values go in as parameters because a coroutine keeps its parameters for as long as it
    // runs, whereas captures would live in the temporary lambda, which is gone once this statement
    // ends.
    detach([](QPointer<TicketDetailScreen> self, QString ticketId, QString chosen) -> QCoro::Task<> {
        try {
            co_await TicketsService::updateStatus(ticketId, chosen);
        } catch (const std::exception &) {
            co_return; // silent: the chips still show the stored status
        }
        if (self)
            co_await self->load();
    }(QPointer<TicketDetailScreen>(this), m_ticketId, status),
           this);
}

// Starts one conversion unless no ticket is loaded or the same kind is already running. The flag
// is raised before the request, lowered after success and failure alike, and the outcome is then
// reported.
void TicketDetailScreen::convert(Target target)
{
    // A reference to the member that belongs to this target, so the check and the assignment below
    // work on the same flag and leave the other conversion alone.
    bool &flag = target == Target::Deal ? m_convertingDeal : m_convertingProject;
    if (!m_ticket || flag)
        return;
    // Raised before the coroutine starts, so a second call made while it is waiting returns above
    // and cannot create a second record.
    flag = true;
    showConverting();
    detach([](QPointer<TicketDetailScreen> self, QString ticketId, Target which) -> QCoro::Task<> {
        QString location;
        QString failure;
        try {
            if (which == Target::Deal) {
                const Deal deal = co_await TicketsService::convertToDeal(ticketId);
                // A new deal opens in its editor, while a new project opens on its own page: id
                // "d1" leads to /deals/d1/edit, and project "p1" to /projects/p1.
                location = QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit");
            } else {
                const Project project = co_await TicketsService::convertToProject(ticketId);
                location = QStringLiteral("/projects/") + project.id;
            }
        } catch (const std::exception &error) {
            // Only the text is kept here; it is shown further down, so failure and success pass
            // through the same check of the screen and the same reset of the flag.
            failure = ErrorHelper::textOf(error);
        }
        // Closing the screen does not stop the conversion; it only drops the message and the move
        // to the new record.
        if (!self)
            co_return;
        (which == Target::Deal ? self->m_convertingDeal : self->m_convertingProject) = false;
        self->showConverting();
        if (!failure.isEmpty()) {
            self->showMessage(QStringLiteral("Error: ") + failure, true);
            co_return;
        }
        self->showMessage(which == Target::Deal ? QStringLiteral("Deal created") : QStringLiteral("Project created"),
                          false, std::chrono::seconds(4));
        self->navigate(location);
    }(QPointer<TicketDetailScreen>(this), m_ticket->id, target),
           this);
}

} // namespace kestrel

/*
 * Shows one client's record and runs quick actions on it. The constructor puts up the loading page
 * and starts load, which stores the result in m_client and lets showState pick one of three
 * stacked pages. The client page is not updated in place: showState builds a new one from
 * m_client, and m_columns and m_actionGrid then point into that newest page, where arrange lays it
 * out for the current width. A click on a quick action goes through runAction to its handler;
 * those that write to CrmService do so inside act and then call load, so the page shows what was
 * stored.
 */
#include "app/customers/clients/client_detail_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/screen_action.h"
#include "app/customers/clients/client_links.h"
#include "app/customers/clients/client_prompts.h"
#include "app/customers/clients/client_title_bar.h"
#include "app/customers/clients/crm_service.h"
#include "app/desktop/notification_service.h"
#include "app/desktop/url_opener.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_refresh_action.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace kestrel {

namespace {

// The values are positions in m_pages. The constructor must insert the pages in this order,
// because showState selects and replaces them by index.
enum Page { LoadingPage, NotFoundPage, ClientPage };

// Below this width the quick actions go under the details.
constexpr int kSideBySideWidth = 1000;

struct ActionLook {
    const char *label;
    const char *icon;
};

// The label does more than name the button: runAction compares against it, the button's object
// name contains it and kActions exposes it. Renaming one here without changing runAction leaves a
// button that does nothing. The order is also the order of the buttons in the grid.
constexpr ActionLook kActionLooks[] = {
    {"Call", "phone"},           {"Email", "email"},          {"Meeting", "event"},
    {"Note", "note_add"},        {"New Quote", "request_quote"}, {"New Invoice", "receipt_long"},
    {"New Deal", "trending_up"}, {"New Project", "folder_open"},
};

QLabel *textLabel(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTextStyles::apply(*label, role);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The icon is aligned to the top so that it stays beside the first line when a long text wraps.
// The name becomes the row's object name, by which it can be found.
QWidget *infoRow(const QString &icon, const QString &text, const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    auto *mark = new QLabel(row);
    mark->setPixmap(MaterialIcon::icon(icon, AppColors::primary(), 20).pixmap(20, 20));
    mark->setFixedSize(20, 20);
    line->addWidget(mark, 0, Qt::AlignTop);
    line->addWidget(textLabel(text, TextRole::Body, row), 1);
    return row;
}

// Both the "not found" page and the client page get their bar here. The result is always a
// ClientTitleBar, which buildPage relies on when it casts the pointer back. The refresh action
// hands on the task returned by load, so it can follow the reload to its end.
QWidget *titleBarWithRefresh(ClientDetailScreen *screen, const QString &title, std::function<void()> onBack)
{
    auto *bar = new ClientTitleBar(title, std::move(onBack));
    auto *refresh = new KtRefreshAction([screen] { return screen->load(); }, QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("refreshClient"));
    bar->addAction(refresh);
    return bar;
}

} // namespace

// Building this list during static initialisation is sound because kActionLooks is constexpr and
// so has its values before any dynamic initialisation runs.
const QStringList ClientDetailScreen::kActions = [] {
    QStringList labels;
    for (const ActionLook &look : kActionLooks)
        labels.append(QString::fromLatin1(look.label));
    return labels;
}();

ClientDetailScreen::ClientDetailScreen(QString clientId, QWidget *parent)
    : QWidget(parent)
    , m_clientId(std::move(clientId))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("clientDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->addWidget(m_pages);

    auto *loading = new QLabel(QStringLiteral("Loading client\u2026"), m_pages);
    loading->setAlignment(Qt::AlignCenter);
    m_pages->insertWidget(LoadingPage, loading);

    auto *missing = new QWidget(m_pages);
    auto *missingColumn = new QVBoxLayout(missing);
    missingColumn->setContentsMargins(0, 0, 0, 0);
    // The refresh action is offered here too, so a first read that failed can be tried again
    // without leaving the screen.
    missingColumn->addWidget(titleBarWithRefresh(this, QString(), {}));
    auto *notFound = textLabel(QStringLiteral("Client not found"), TextRole::SecondaryBody, missing);
    notFound->setObjectName(QStringLiteral("clientNotFound"));
    notFound->setAlignment(Qt::AlignCenter);
    missingColumn->addWidget(notFound, 1);
    m_pages->insertWidget(NotFoundPage, missing);
    // An empty placeholder keeps the ClientPage position filled, since showState takes out
    // whatever widget is there before it inserts a built page.
    m_pages->insertWidget(ClientPage, new QWidget(m_pages));

    // A QCoro task runs at once up to its first suspension, so the pages must exist and the
    // loading page must be showing before load is called.
    showState();
    detach(load(), this);
}

// Reads the client again and redraws. It does not set m_loading back to true, so the loading page
// appears only before the first result; during a refresh the current page stays visible until the
// new record arrives. A read that succeeds without finding a client clears m_client and leads to
// the "not found" page.
QCoro::Task<> ClientDetailScreen::load()
{
    // The screen can be destroyed while the read is suspended. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<ClientDetailScreen> self(this);
    const QString id = m_clientId;
    std::optional<Client> loaded;
    // The error is not passed on to the caller. If the very first read fails there is no earlier
    // client to keep, so showState ends on the "not found" page in that case as well.
    try {
        loaded = co_await CrmService::getById(id);
    } catch (...) {
        // A failed reload keeps the page as it was.
        if (self) {
            m_loading = false;
            showState();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_client = std::move(loaded);
    m_loading = false;
    showState();
}

// Picks the page from m_loading first and m_client second. With a client present, each call
// rebuilds the client page, so scroll position and other widget state in the old one are lost. The
// other two branches leave the old client page in the stack, which keeps m_columns and
// m_actionGrid pointing at live layouts.
void ClientDetailScreen::showState()
{
    if (m_loading) {
        m_pages->setCurrentIndex(LoadingPage);
        return;
    }
    if (!m_client) {
        m_pages->setCurrentIndex(NotFoundPage);
        return;
    }
    QWidget *old = m_pages->widget(ClientPage);
    // removeWidget only takes the page out of the stack and does not delete it. The deletion is
    // deferred because the reload may have been started by the refresh action inside this very
    // page. Removing before inserting keeps the new page at the ClientPage index.
    m_pages->removeWidget(old);
    old->deleteLater();
    m_pages->insertWidget(ClientPage, buildPage(*m_client));
    m_pages->setCurrentIndex(ClientPage);
}

QWidget *ClientDetailScreen::buildPage(const Client &client)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("clientPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The cast holds only as long as titleBarWithRefresh creates a ClientTitleBar; it is needed to
    // reach addAction.
    auto *bar = static_cast<ClientTitleBar *>(
        titleBarWithRefresh(this, client.name, [this] { goFrom(this, QStringLiteral("/clients")); }));
    auto *edit = new KtIconButton(QStringLiteral("edit"), QStringLiteral("Edit client"), bar);
    edit->setObjectName(QStringLiteral("editClient"));
    connect(edit, &QPushButton::clicked, this,
            [this] { goFrom(this, QStringLiteral("/clients/") + m_clientId + QStringLiteral("/edit")); });
    bar->addAction(edit);
    auto *remove = new KtIconButton(QStringLiteral("delete"), QStringLiteral("Delete client"), bar);
    remove->setObjectName(QStringLiteral("deleteClient"));
    remove->setIconColour(AppColors::danger());
    connect(remove, &QPushButton::clicked, this, &ClientDetailScreen::confirmDelete);
    bar->addAction(remove);
    column->addWidget(bar);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 8, 8);
    bodyColumn->setSpacing(16);
    bodyColumn->addWidget(buildHeader(client));
    // The layout has no owner until it is added to bodyColumn below. Details must go in first and
    // actions second, because arrange sets their stretch by positions 0 and 1.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(24);
    m_columns->addWidget(buildDetails(client), 3, Qt::AlignTop);
    m_columns->addWidget(buildActions(), 2, Qt::AlignTop);
    bodyColumn->addLayout(m_columns);
    bodyColumn->addStretch();

    m_scroller = new QScrollArea(page);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidget(body);
    column->addWidget(m_scroller, 1);
    // Must come after both buildDetails and buildActions have run, as it needs the filled layouts.
    // resizeEvent would not do this for a rebuilt page, because the width usually has not changed.
    arrange();
    return page;
}

QWidget *ClientDetailScreen::buildHeader(const Client &client)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *avatar = new QLabel(client.initials(), header);
    avatar->setObjectName(QStringLiteral("clientAvatar"));
    // The fixed side of 64 and the border radius of 32 belong together: half the side makes the
    // square a circle.
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(AppTextStyles::inter(22, 700));
    avatar->setStyleSheet(QStringLiteral("#clientAvatar { background: %1; color: %2; border-radius: 32px; }")
                              .arg(AppColors::primarySoft().name(), AppColors::primary().name()));
    row->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = textLabel(client.name, TextRole::SectionTitle, header);
    name->setObjectName(QStringLiteral("clientName"));
    names->addWidget(name);
    if (client.contactPerson && !client.contactPerson->isEmpty()) {
        auto *contact = textLabel(*client.contactPerson, TextRole::SecondaryBody, header);
        contact->setObjectName(QStringLiteral("clientContact"));
        names->addWidget(contact);
    }
    row->addLayout(names, 1);
    row->addWidget(KtStatusBadge::fromStatus(client.status, header), 0, Qt::AlignVCenter);
    return header;
}

// Builds the left part from the fields that have something to show; an empty email, phone or
// address adds no row, and no tags or blank notes add no widget. Rows stand in a fixed order
// whatever is missing.
QWidget *ClientDetailScreen::buildDetails(const Client &client)
{
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto *info = new KTCard(nullptr, {.padding = QMargins(18, 14, 18, 14)});
    info->setObjectName(QStringLiteral("clientInfoCard"));
    if (!client.email.isEmpty())
        info->body()->addWidget(infoRow(QStringLiteral("email"), client.email, QStringLiteral("emailRow"), info));
    if (!client.phone.isEmpty())
        info->body()->addWidget(infoRow(QStringLiteral("phone"), client.phone, QStringLiteral("phoneRow"), info));
    // The city is shown only as an addition to the address: "12 Oak Road" with city "Durban" reads
    // "12 Oak Road, Durban", while a city without an address gives no row. Province and postal
    // code are left out here, unlike in ClientLinks::documentAddress.
    if (!client.address.isEmpty()) {
        const QString address = client.city ? client.address + QStringLiteral(", ") + *client.city : client.address;
        info->body()->addWidget(infoRow(QStringLiteral("location_on"), address, QStringLiteral("addressRow"), info));
    }
    if (client.vatNumber)
        info->body()->addWidget(infoRow(QStringLiteral("receipt"), QStringLiteral("VAT: ") + *client.vatNumber,
                                        QStringLiteral("vatRow"), info));
    stack->addWidget(info);

    if (!client.tags.isEmpty()) {
        auto *tags = new QWidget(column);
        tags->setObjectName(QStringLiteral("clientTags"));
        auto *row = new FlowLayout(tags, 6);
        for (const QString &tag : client.tags) {
            auto *chip = new QLabel(tag, tags);
            chip->setProperty("ktRole", QStringLiteral("countPill"));
            AppTextStyles::apply(*chip, TextRole::Small);
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3;"
                                               " border-radius: 8px; padding: 3px 10px; }")
                                    .arg(AppColors::primarySoft().name(), AppColors::primary().name(),
                                         AppColors::borderSubtle().name()));
            row->addWidget(chip);
        }
        stack->addWidget(tags);
    }

    // Trimming serves only the test for blank notes; the card shows the text as stored, with its
    // line breaks.
    if (client.notes && !client.notes->trimmed().isEmpty()) {
        auto *notes = new KTCard(nullptr, {.padding = QMargins(18, 14, 18, 14)});
        notes->setObjectName(QStringLiteral("clientNotesCard"));
        notes->body()->addWidget(infoRow(QStringLiteral("sticky_note_2"), *client.notes, QStringLiteral("notesRow"), notes));
        stack->addWidget(notes);
    }
    stack->addStretch();
    return column;
}

QWidget *ClientDetailScreen::buildActions()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new KtSectionHeader(QStringLiteral("QUICK ACTIONS"), {}, panel));
    m_actionGrid = new QGridLayout;
    m_actionGrid->setSpacing(10);
    for (const ActionLook &look : kActionLooks) {
        const QString label = QString::fromLatin1(look.label);
        auto *chip = new QPushButton(label, panel);
        chip->setObjectName(QStringLiteral("action:") + label);
        chip->setProperty("ktVariant", QStringLiteral("choiceChip"));
        chip->setIcon(MaterialIcon::icon(QString::fromLatin1(look.icon), AppColors::primary(), 18));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(40);
        // The label is captured by value because the loop's variable is gone by the time of a
        // click.
        connect(chip, &QPushButton::clicked, this, [this, label] { runAction(label); });
        // The cell chosen here is provisional; arrange takes the buttons out again and gives each
        // its final row and column.
        m_actionGrid->addWidget(chip);
    }
    column->addLayout(m_actionGrid);
    column->addStretch();
    return panel;
}

// Places the details and actions for the current width, and does nothing until a client page has
// been built. Calling it repeatedly is harmless, since it sets every value afresh and moves the
// same buttons.
void ClientDetailScreen::arrange()
{
    if (!m_columns || !m_actionGrid)
        return;
    const bool sideBySide = width() >= kSideBySideWidth;
    m_columns->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Widths share out side by side; stacked, each part takes only the height it needs.
    m_columns->setStretch(0, sideBySide ? 3 : 0);
    m_columns->setStretch(1, sideBySide ? 2 : 0);
    const int perRow = sideBySide ? 2 : 4;
    QList<QWidget *> chips;
    // Taking from position 0 until nothing is left preserves the button order. takeAt passes
    // ownership of the layout item, which must be deleted, while the button itself still belongs
    // to the panel.
    while (QLayoutItem *item = m_actionGrid->takeAt(0)) {
        chips.append(item->widget());
        delete item;
    }
    // Button 5, "New Invoice", lands in row 2, column 1 with two per row, and in row 1, column 1
    // with four per row.
    for (int i = 0; i < chips.size(); ++i)
        m_actionGrid->addWidget(chips.at(i), i / perRow, i % perRow);
}

void ClientDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit changes the arrangement: going from 999 to 1000 rearranges, going
    // from 1000 to 1400 does not. Both comparisons must use the same limit and operator as
    // arrange.
    if ((event->oldSize().width() >= kSideBySideWidth) != (event->size().width() >= kSideBySideWidth))
        arrange();
}

// The check for a client protects all branches, because the handlers and the location builders
// dereference m_client without testing it. A label that matches nothing is ignored.
void ClientDetailScreen::runAction(const QString &label)
{
    if (!m_client)
        return;
    if (label == QLatin1String("Call"))
        callClient();
    else if (label == QLatin1String("Email"))
        mailClient();
    else if (label == QLatin1String("Meeting"))
        scheduleMeeting();
    else if (label == QLatin1String("Note"))
        addNote();
    else if (label == QLatin1String("New Quote"))
        goFrom(this, ClientLinks::newQuoteLocation(*m_client));
    else if (label == QLatin1String("New Invoice"))
        goFrom(this, ClientLinks::newInvoiceLocation(*m_client));
    else if (label == QLatin1String("New Deal"))
        goFrom(this, ClientLinks::newDealLocation(*m_client));
    else if (label == QLatin1String("New Project"))
        goFrom(this, ClientLinks::newProjectLocation(*m_client));
}

// Messages can come from work that finishes late; when the screen is hidden by then, the text is
// dropped and not shown later.
void ClientDetailScreen::say(const QString &text)
{
    if (isVisible())
        KtMessageBar::showMessage(this, text);
}

void ClientDetailScreen::act(std::function<QCoro::Task<>()> body)
{
    // The body is copied into the closure because act returns while the work may still be
    // suspended. A coroutine lambda reads its captures from the closure object, so that object has
    // to outlive the call to act.
    detach(guardedAction(this, ScreenHooks{}, [this, body](ActionScope &action) -> QCoro::Task<> {
               QString failure;
               try {
                   co_await action.step(body());
               } catch (const std::exception &error) {
                   // The text is taken inside the handler, where the exception object is certain
                   // to exist, and shown after it. Anything not derived from std::exception passes
                   // on to guardedAction.
                   failure = ErrorHelper::textOf(error);
               }
               if (!failure.isEmpty())
                   say(QStringLiteral("Error: ") + failure);
           }),
           this);
}

void ClientDetailScreen::callClient()
{
    const QString phone = m_client->phone.trimmed();
    if (phone.isEmpty()) {
        say(QStringLiteral("This client has no phone number saved."));
        return;
    }
    // The dialer is opened before anything is recorded, so a failed open leaves no entry. The
    // entry says that the dialer was started with this number, not that anyone answered.
    if (!UrlOpener::open(ClientLinks::callUrl(phone))) {
        say(QStringLiteral("Could not open the dialer."));
        return;
    }
    const QString id = m_clientId;
    act([this, id, phone]() -> QCoro::Task<> {
        co_await CrmService::addInteraction(id, QStringLiteral("Called ") + phone, QStringLiteral("call"));
        co_await load();
    });
}

// Follows the same order as callClient: check the trimmed value, open the address, then record and
// reload. A client without an address stops before the mail app is tried.
void ClientDetailScreen::mailClient()
{
    const QString address = m_client->email.trimmed();
    if (address.isEmpty()) {
        say(QStringLiteral("This client has no email address saved."));
        return;
    }
    if (!UrlOpener::open(ClientLinks::mailUrl(address, m_client->name))) {
        say(QStringLiteral("Could not open the email app."));
        return;
    }
    const QString id = m_clientId;
    act([this, id, address]() -> QCoro::Task<> {
        co_await CrmService::addInteraction(id, QStringLiteral("Opened email composer for ") + address,
                                            QStringLiteral("email"));
        co_await load();
    });
}

void ClientDetailScreen::addNote()
{
    const QString id = m_clientId;
    act([this, id]() -> QCoro::Task<> {
        QPointer<ClientDetailScreen> self(this);
        const std::optional<QString> note = co_await ClientPrompts::askSummary(this, QStringLiteral("Add note"));
        // No answer and an empty text both end the action without a write or a message. The id was
        // copied beforehand, so the write itself does not depend on the screen's members.
        if (!self || !note || note->isEmpty())
            co_return;
        co_await CrmService::appendClientNote(id, *note);
        if (!self)
            co_return;
        say(QStringLiteral("Note saved under client notes."));
        co_await load();
    });
}

void ClientDetailScreen::scheduleMeeting()
{
    const QString id = m_clientId;
    // The name is copied before the prompt opens, because a reload during the wait can replace or
    // clear m_client.
    const QString name = m_client->name;
    act([this, id, name]() -> QCoro::Task<> {
        QPointer<ClientDetailScreen> self(this);
        const std::optional<ClientMeeting> meeting = co_await ClientPrompts::askMeeting(this);
        if (!self || !meeting)
            co_return;
        const QString summary = ClientLinks::meetingSummary(meeting->notes);
        // The meeting is stored before the reminder is requested. If the reminder call throws, act
        // reports an error although the meeting is already saved, so trying again would record it
        // twice.
        co_await CrmService::addInteraction(id, summary, QStringLiteral("meeting"), meeting->moment);
        const bool reminded =
            co_await NotificationService::scheduleClientMeetingReminder(id, name, meeting->moment, meeting->notes);
        if (!self)
            co_return;
        say(reminded ? QStringLiteral("Meeting saved. Reminder set for 24 hours before the appointment.")
                     : QStringLiteral("Meeting saved. Reminder was not set because the appointment is less than 24 "
                                      "hours away."));
        co_await load();
    });
}

// Asks first, then deletes, and leaves for the list only after the deletion succeeded. The id and
// the question are fixed before the dialog opens, so a reload meanwhile cannot change which client
// is meant.
void ClientDetailScreen::confirmDelete()
{
    if (!m_client)
        return;
    const QString id = m_clientId;
    const QString message = QStringLiteral("Remove \"") + m_client->name
                            + QStringLiteral("\" and all associated interactions? This cannot be undone.");
    detach(guardedAction(this, ScreenHooks{}, [this, id, message](ActionScope &action) -> QCoro::Task<> {
               const bool confirmed = co_await action.step(
                   showDeleteConfirmationDialog(this, QStringLiteral("Delete client?"), message));
               if (!confirmed)
                   co_return;
               QString failure;
               try {
                   co_await action.step(CrmService::deleteClient(id));
               } catch (const std::exception &error) {
                   failure = ErrorHelper::textOf(error);
               }
               // A failure returns here, keeping the user on the client's page; going on would
               // suggest that the client was removed.
               if (!failure.isEmpty()) {
                   say(QStringLiteral("Delete failed: ") + failure);
                   co_return;
               }
               goFrom(this, QStringLiteral("/clients"));
           }),
           this);
}

} // namespace kestrel

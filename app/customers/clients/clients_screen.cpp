/*
 * Shows the clients under a search field and status chips, with ways to add, open, edit and delete
 * them. A changed text or a refresh runs load(), which fetches through m_fetch and hands the
 * latest answer to the model; the chips narrow those loaded clients without another fetch. After
 * either, updateBody() picks the loading, empty or list page. Keys for the search field and the
 * list pass through eventFilter() first. The widgets must exist before the first load(), which
 * reads the search text and later switches the page.
 */
#include "app/customers/clients/clients_screen.h"

#include "app/core/detach.h"
#include "app/customers/clients/client_list_model.h"
#include "app/customers/clients/client_row_delegate.h"
#include "app/customers/clients/client_title_bar.h"
#include "app/customers/clients/crm_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_refresh_action.h"
#include "app/ui/material_icon.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values double as page indices in m_body, so setupBody() inserts the pages in this order.
enum BodyPage { LoadingPage, EmptyPage, ListPage };

QCoro::Task<QList<Client>> fetchFromBackend(QString text)
{
    // Blanks only still count as a search: the service trims them and matches every client.
    if (text.isEmpty())
        co_return co_await CrmService::getAll();
    co_return co_await CrmService::search(text);
}

// Changes the first letter only, "lead" to "Lead"; an empty status stays empty.
QString chipLabel(const QString &status)
{
    return status.left(1).toUpper() + status.mid(1);
}

} // namespace

// The chips appear in this order. Apart from "all", a value is compared with the client's status
// as written here, so a change of spelling or case changes what the chip finds.
const QStringList ClientsScreen::kStatusFilters{QStringLiteral("all"), QStringLiteral("active"), QStringLiteral("lead"),
                                                QStringLiteral("prospect"), QStringLiteral("inactive")};

ClientsScreen::ClientsScreen(QWidget *parent)
    : ClientsScreen(fetchFromBackend, parent)
{
}

// A caller's own fetch replaces loading only; confirmDelete() still goes to CrmService.
ClientsScreen::ClientsScreen(Fetch fetch, QWidget *parent)
    : QWidget(parent)
    , m_fetch(std::move(fetch))
    , m_model(new ClientListModel(this))
{
    setObjectName(QStringLiteral("clientsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);
    // The first four steps each append their part to the layout, so their order is the order on
    // screen.
    setupHeader();
    setupSearch();
    setupChips();
    setupBody();
    setupKeys();
    detach(load(), this);
}

QString ClientsScreen::statusFilter() const
{
    return m_model->statusFilter();
}

QStringList ClientsScreen::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names.append(m_model->clientAt(row).name);
    return names;
}

void ClientsScreen::setupHeader()
{
    auto *bar = new ClientTitleBar(QStringLiteral("Clients"), {}, this);
    m_refresh = new KtRefreshAction([this] { return load(); }, QStringLiteral("Refresh"), bar);
    m_refresh->setObjectName(QStringLiteral("refreshClients"));
    bar->addAction(m_refresh);
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("Add Client"), bar);
    add->setObjectName(QStringLiteral("addClient"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, [this] { goFrom(this, QStringLiteral("/clients/add")); });
    bar->addAction(add);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(bar);
}

void ClientsScreen::setupSearch()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("clientSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search clients..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcon::icon(QStringLiteral("search"), AppColors::muted(), 20), QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // Each change starts a load at once, with no delay for typing; load() sorts out the answers
    // that overlap.
    connect(m_search, &QLineEdit::textChanged, this, [this] { detach(load(), this); });
    layout()->addWidget(m_search);
}

void ClientsScreen::setupChips()
{
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Button groups are exclusive by default, so checking one chip unchecks the one before.
    m_chips = new QButtonGroup(this);
    for (const QString &status : kStatusFilters) {
        auto *chip = new QPushButton(chipLabel(status), strip);
        // chooseStatus() finds the chip by this name, so the prefix must be the same in both
        // places.
        chip->setObjectName(QStringLiteral("chip_") + status);
        chip->setProperty("ktVariant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(status == QLatin1String("all"));
        chip->setCursor(Qt::PointingHandCursor);
        m_chips->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, status] { chooseStatus(status); });
        row->addWidget(chip);
    }
    row->addStretch();
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("statusChips"));
    scroller->setWidget(strip);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFrameShape(QFrame::NoFrame);
    // Measured after the chips are in, since the hint depends on them. A strip 32 high gives 36,
    // and the body keeps the rest of the height.
    scroller->setFixedHeight(strip->sizeHint().height() + 4);
    layout()->addWidget(scroller);
}

void ClientsScreen::setupBody()
{
    m_body = new QStackedWidget(this);
    auto *loading = new QLabel(QStringLiteral("Loading clients\u2026"), m_body);
    loading->setObjectName(QStringLiteral("clientsLoading"));
    loading->setAlignment(Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, loading);
    auto *empty = new KtEmptyState({.icon = QStringLiteral("people"),
                                    .title = QStringLiteral("No clients found"),
                                    .subtitle = QStringLiteral("Add your first client to start building relationships"),
                                    .actionLabel = QStringLiteral("Add Client"),
                                    .action = [this] { goFrom(this, QStringLiteral("/clients/add")); }},
                                   m_body);
    empty->setObjectName(QStringLiteral("clientsEmpty"));
    m_body->insertWidget(EmptyPage, empty);

    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("clientList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ClientRowDelegate(m_list));
    // The delegate lifts the row under the pointer, and tracking reports moves while no button is
    // held.
    m_list->setMouseTracking(true);
    // Holds because the delegate gives every row the same height; rows of differing heights would
    // need this off.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room below the last row for the floating add button.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding-bottom: %1px; }")
                              .arg(KtFloatingAddButton::kListRoom));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_list, &QListView::customContextMenuRequested, this, &ClientsScreen::showRowMenu);
    m_body->insertWidget(ListPage, m_list);
    layout()->addWidget(m_body);
    // Needs all three pages in place, and sets the one shown until the first load ends.
    updateBody();

    // The floating add button sits over the list's lower right corner.
    auto *fab = new KtFloatingAddButton(QStringLiteral("addClientFab"), QStringLiteral("Add Client"), m_body,
                                        QStringLiteral("person_add"));
    connect(fab, &QPushButton::clicked, this, [this] { goFrom(this, QStringLiteral("/clients/add")); });
    m_body->installEventFilter(this);
}

void ClientsScreen::setupKeys()
{
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Limits the key to times when the focus is in this screen or a child, so it does not act for
    // other parts of the window. F5 below is limited in the same way.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { detach(m_refresh->refresh(), this); });
}

bool ClientsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the floating button in its corner as the body changes size. The event then goes on to
    // the base class, so the body still handles its own resize.
    if (watched == m_body && event->type() == QEvent::Resize) {
        if (auto *fab = m_body->findChild<KtFloatingAddButton *>(QStringLiteral("addClientFab"),
                                                                   Qt::FindDirectChildrenOnly))
            fab->place();
    }
    // Only key presses pass this point, which is what makes the cast below valid.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // With the field already empty, Esc is passed on and keeps its usual meaning. Clearing emits
    // textChanged, so the full list is loaded again.
    if (watched == m_search && key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        m_search->clear();
        return true; // a cleared search is the answer to Esc, not leaving the screen
    }
    // Without a current row, Enter and Delete are left to the list.
    if (watched == m_list && m_list->currentIndex().isValid()) {
        const int row = m_list->currentIndex().row();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openRow(row);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            confirmDelete(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each call takes the next number and may touch the screen after the wait only if no later call
// has started. Typing "a" and then "ab" may start loads 5 and 6: if 6 answers first it is shown,
// and 5 then finds the count at 6 and is dropped, whether it succeeded or failed.
QCoro::Task<> ClientsScreen::load()
{
    const quint64 generation = ++m_loadGeneration;
    // The screen can be destroyed during the wait, so self is tested before any member is read,
    // m_loadGeneration included.
    QPointer<ClientsScreen> self(this);
    const QString text = m_search->text();
    QList<Client> clients;
    try {
        clients = co_await m_fetch(text);
    } catch (...) {
        // A failed load keeps what is shown.
        if (self && generation == m_loadGeneration) {
            // Ends the loading page after a failed first load as well; with no clients in the
            // model, the empty page follows.
            m_loading = false;
            updateBody();
        }
        co_return;
    }
    // Only the answer to the latest text is shown; a slower, older one is dropped.
    if (self && generation == m_loadGeneration)
        applyLoaded(std::move(clients));
}

// The model comes before updateBody(), which counts its rows. The chosen status stays in force, as
// the model filters the new clients by it.
void ClientsScreen::applyLoaded(QList<Client> clients)
{
    m_loading = false;
    m_model->setClients(std::move(clients));
    updateBody();
}

// Narrows what the last search returned, so text and status apply together.
void ClientsScreen::chooseStatus(const QString &status)
{
    m_model->setStatusFilter(status);
    for (QAbstractButton *chip : m_chips->buttons())
        chip->setChecked(chip->objectName() == QStringLiteral("chip_") + status);
    updateBody();
}

// The empty page also appears when the filter hides everything: three active clients with "lead"
// chosen make zero rows. Nothing here sets m_loading back to true, so a reload keeps the old rows
// visible until its answer arrives.
void ClientsScreen::updateBody()
{
    if (m_loading)
        m_body->setCurrentIndex(LoadingPage);
    else
        m_body->setCurrentIndex(m_model->rowCount() == 0 ? EmptyPage : ListPage);
}

// Ignores a row outside the filtered list. For id c7, the suffix "/edit" leads to /clients/c7/edit
// and an empty one to /clients/c7.
void ClientsScreen::openRow(int row, const QString &suffix)
{
    if (row >= 0 && row < m_model->rowCount())
        goFrom(this, QStringLiteral("/clients/") + m_model->clientAt(row).id + suffix);
}

void ClientsScreen::showRowMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    // Makes the clicked row current, so the list marks the client the menu will act on.
    m_list->setCurrentIndex(index);
    const int row = index.row();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("clientRowMenu"));
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, row] { openRow(row); });
    menu->addAction(QStringLiteral("Edit"), this, [this, row] { openRow(row, QStringLiteral("/edit")); });
    menu->addAction(QStringLiteral("Delete"), this, [this, row] { confirmDelete(row); });
    // The position is relative to the viewport, not to the list's frame, so the viewport has to
    // map it.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void ClientsScreen::confirmDelete(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, because a load that finishes while the dialog is open can replace the model's
    // clients and shift the rows.
    const Client client = m_model->clientAt(row);
    // The coroutine outlives this function and with it the lambda object, so everything it needs
    // is passed as a parameter, which the coroutine keeps, and nothing is captured.
    auto remove = [](QPointer<ClientsScreen> self, Client target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Client"),
            QStringLiteral("Delete ") + target.name + QStringLiteral("? This cannot be undone."));
        // The screen may have gone while the question was open; in that case nothing is deleted,
        // even after a yes.
        if (!confirmed || !self)
            co_return;
        try {
            co_await CrmService::deleteClient(target.id);
        } catch (...) {
            co_return; // a failed delete leaves the list as it was
        }
        // Checked again after the second wait. The reload uses the current search text, so the
        // list stays narrowed as before.
        if (self)
            co_await self->load();
    };
    detach(remove(QPointer<ClientsScreen>(this), client), this);
}

} // namespace kestrel

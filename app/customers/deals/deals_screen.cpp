/*
 * Shows the deal pipeline as columns side by side on a wide page or as stacked sections on a
 * narrow one, and turns clicks, keys and menus into stage moves, deletes and conversions. Data
 * takes one path: load() fetches the groups and apply() fills the column models, picks the page
 * and restores the focus. A move or delete does not edit the models but loads again once it
 * succeeds. Requests go through m_operations and run as detached coroutines, which hold the screen
 * by QPointer and must check it after each wait, as the screen may be gone.
 */
#include "app/customers/deals/deals_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/customers/deals/deal_card_delegate.h"
#include "app/customers/deals/deal_card_model.h"
#include "app/customers/deals/deals_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values are the page positions in m_pages, so the constructor must insert the pages in this
// order.
enum Page { EmptyPage, BoardPage, SectionsPage };

const QString kAddLocation = QStringLiteral("/deals/add");

struct ConversionText {
    DealsScreen::Conversion kind;
    const char *entry;
    const char *icon;
    const char *done;
    // A location whose %1 takes the new record's id: a quote "q7" opens "/quotes/q7/edit".
    const char *target;
};

// The convert menu, in its order: what each entry says, and where the new record opens.
constexpr ConversionText kConversions[] = {
    {DealsScreen::Conversion::Quote, "Convert to Quote", "request_quote", "Quote created", "/quotes/%1/edit"},
    {DealsScreen::Conversion::Project, "Convert to Project", "work", "Project created", "/projects/%1"},
    {DealsScreen::Conversion::Invoice, "Convert to Invoice", "receipt", "Invoice created", "/invoices/%1/edit"},
};

const ConversionText &textOf(DealsScreen::Conversion kind)
{
    for (const ConversionText &text : kConversions) {
        if (text.kind == kind)
            return text;
    }
    // Reached only by a kind without a row, which then reads as a quote. The reference points into
    // a static table, so a coroutine may keep it across a wait.
    return kConversions[0];
}

// Gives the id of the new record. The parameters are taken by value because a coroutine's frame
// keeps copies of them while it waits; references could point to something already gone.
QCoro::Task<QString> convertInBackend(QString dealId, DealsScreen::Conversion kind)
{
    switch (kind) {
    case DealsScreen::Conversion::Quote:
        co_return co_await DealsService::convertToQuote(dealId);
    case DealsScreen::Conversion::Invoice:
        co_return co_await DealsService::convertToInvoice(dealId);
    case DealsScreen::Conversion::Project:
        break;
    }
    // A project comes back as a whole record, unlike the other two, so its id is taken out here.
    const Project project = co_await DealsService::convertToProject(dealId);
    co_return project.id;
}

QMenu *newMenu(QWidget *parent, const QString &name)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(name);
    // The menus are opened with popup(), which returns at once, so no caller is left to delete
    // them. Without this each would stay a child of the screen until the screen is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

} // namespace

DealsScreen::Operations DealsScreen::backend()
{
    return {.load = [] { return DealsService::groupedByStage(); },
            .moveStage = [](QString id, QString stage) { return DealsService::updateStage(id, stage); },
            .remove = [](QString id) { return DealsService::delete_(id); },
            .convert = convertInBackend};
}

DealsScreen::DealsScreen(QWidget *parent)
    : DealsScreen(backend(), parent)
{
}

DealsScreen::DealsScreen(Operations operations, QWidget *parent)
    : ScreenPage(QStringLiteral("Deal Pipeline"), parent)
    , m_operations(std::move(operations))
{
    setObjectName(QStringLiteral("dealsScreen"));
    // The refresh action holds the screen weakly and does nothing once it is gone.
    addRefresh([self = QPointer<DealsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("Add Deal"));
    add->setObjectName(QStringLiteral("addDeal"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_pages = new QStackedWidget;
    auto *empty = new KtEmptyState({.icon = QStringLiteral("handshake"),
                                    .title = QStringLiteral("No deals yet"),
                                    .subtitle = QStringLiteral("Start tracking your sales pipeline"),
                                    .actionLabel = QStringLiteral("Add Deal"),
                                    .action = [this] { navigate(kAddLocation); }});
    empty->setObjectName(QStringLiteral("dealsEmpty"));
    m_pages->insertWidget(EmptyPage, empty);

    auto *board = new QWidget;
    board->setObjectName(QStringLiteral("dealBoard"));
    // Hidden in the narrow form, the board must not hold the page at its width.
    board->setMinimumSize(1, 1);
    m_boardRow = new QHBoxLayout(board);
    m_boardRow->setContentsMargins(0, 0, 0, 16);
    m_boardRow->setSpacing(12);
    m_pages->insertWidget(BoardPage, board);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dealSections"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *sections = new QWidget;
    sections->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(sections);
    // The room at the bottom lets the last section scroll clear of the floating add button.
    m_sections->setContentsMargins(0, 0, 4, KtFloatingAddButton::kListRoom);
    m_sections->setSpacing(12);
    scroll->setWidget(sections);
    m_pages->insertWidget(SectionsPage, scroll);

    buildColumns();
    setBody(m_pages);
    setLoading(true);

    // A child of the screen rather than of the body, so it floats above whichever page is shown
    // and does not scroll with it.
    auto *fab = new KtFloatingAddButton(QStringLiteral("addDealFab"), QStringLiteral("Add Deal"), this);
    connect(fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    m_fab = fab;

    // This must come before load(): a coroutine runs at once up to its first wait, so a load that
    // has its answer ready goes straight on to apply(), which needs m_board and the placed
    // columns. load() also uses m_fab, which is why that is set above.
    arrange();
    detach(load(), this);
}

// Makes each column's frame, header, model and list once; arrange() later moves the same frames
// between the two forms. The frames have no parent until then. The columns follow the order of
// DealStages::all(), which focusNeighbour() relies on to walk left and right.
void DealsScreen::buildColumns()
{
    const QList<DealStage> &stages = DealStages::all();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        Column &column = m_columns[i];
        column.stage = stages.at(i);
        const QString wire = DealStages::wireText(column.stage);
        column.frame = new QFrame;
        // arrange() uses this name as the selector of the frame's style sheet, so it must differ
        // from column to column.
        column.frame->setObjectName(QStringLiteral("stage_") + wire);
        auto *layout = new QVBoxLayout(column.frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        auto *header = new QWidget(column.frame);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(8, 4, 8, 2);
        headerRow->setSpacing(8);
        auto *bar = new QWidget(header);
        bar->setFixedSize(4, 16);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppColors::primary().name()));
        headerRow->addWidget(bar);
        headerRow->setAlignment(bar, Qt::AlignTop);
        // Side by side in a section; on a board column the total goes under the title.
        column.headerTexts = new QBoxLayout(QBoxLayout::LeftToRight);
        column.headerTexts->setSpacing(2);
        column.title = new QLabel(header);
        column.title->setObjectName(QStringLiteral("stageTitle"));
        AppTextStyles::apply(*column.title, TextRole::Overline);
        column.headerTexts->addWidget(column.title);
        column.headerTexts->addStretch(1);
        column.total = new QLabel(header);
        column.total->setObjectName(QStringLiteral("stageTotal"));
        column.total->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(AppColors::primary().name()));
        column.headerTexts->addWidget(column.total);
        headerRow->addLayout(column.headerTexts, 1);
        layout->addWidget(header);

        // The models share one set, so a deal stays marked as converting whichever column a reload
        // puts it in.
        column.model = new DealCardModel(&m_converting, this);
        column.list = new QListView(column.frame);
        column.list->setObjectName(QStringLiteral("dealList_") + wire);
        column.list->setAccessibleName(DealStages::label(column.stage) + QStringLiteral(" deals"));
        column.list->setModel(column.model);
        column.list->setItemDelegate(new DealCardDelegate(column.list));
        // Without tracking, move events arrive only while a button is held, and the hover
        // highlight would not follow the pointer.
        column.list->setMouseTracking(true);
        column.list->setUniformItemSizes(true);
        column.list->setSelectionMode(QAbstractItemView::SingleSelection);
        column.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        column.list->verticalScrollBar()->setSingleStep(24);
        column.list->setFrameShape(QFrame::NoFrame);
        column.list->setResizeMode(QListView::Adjust);
        column.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
        column.list->setContextMenuPolicy(Qt::CustomContextMenu);
        column.list->setProperty(DealCardDelegate::kHoverProperty, QPoint(-1, -1));
        // Keys go to the list and mouse events to its viewport, so the filter is needed on both.
        column.list->installEventFilter(this);
        column.list->viewport()->installEventFilter(this);
        // Connected after setModel(), because setting a model gives the view a new selection
        // model. The lambda keeps the index i and looks the column up when it runs.
        connect(column.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, i](const QModelIndex &current) { revealInSections(m_columns[i], current); });
        connect(column.list, &QListView::customContextMenuRequested, this, [this, i](const QPoint &pos) {
            const Column &at = m_columns[i];
            // The clicked card becomes the current one first, so that the highlight and later keys
            // refer to the card whose menu is open.
            if (const Deal *deal = dealAt(at, pos)) {
                at.list->setCurrentIndex(at.model->index(at.model->rowOf(deal->id)));
                rowMenu(*deal)->popup(at.list->viewport()->mapToGlobal(pos));
            }
        });
        layout->addWidget(column.list, 1);
    }
}

QListView *DealsScreen::list(DealStage stage) const
{
    for (const Column &column : m_columns) {
        if (column.stage == stage)
            return column.list;
    }
    return nullptr;
}

QString DealsScreen::headerTitle(DealStage stage) const
{
    for (const Column &column : m_columns) {
        if (column.stage == stage)
            return column.title->text();
    }
    return {};
}

QString DealsScreen::headerTotal(DealStage stage) const
{
    for (const Column &column : m_columns) {
        if (column.stage == stage)
            return column.total->text();
    }
    return {};
}

QCoro::Task<> DealsScreen::load()
{
    QPointer<DealsScreen> self(this);
    // Each load takes the next number and remembers it. If load 1 is still waiting when load 2
    // starts, the counter stands at 2, and the answer to load 1 finds 1 != 2 and is dropped. The
    // newer load then ends the loading state.
    const quint64 generation = ++m_loadGeneration;
    std::optional<QList<DealStageGroup>> loaded;
    try {
        loaded = co_await m_operations.load();
    } catch (const std::exception &) {
        loaded.reset(); // a failed load keeps the columns of the last good one, without a word
    }
    // An older answer that arrives after a newer load started would show a stage already left.
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    setLoading(false);
    m_fab->raise(); // the body just shown came up over it
    // After a failure the groups applied last are passed in again. apply() takes its argument by
    // value, so it works on a copy and can move it back into m_groups.
    apply(loaded ? std::move(*loaded) : m_groups);
}

// Puts the groups on the columns, matching by stage and not by position, so a stage missing from
// the answer ends up with an empty column. A column with deals of 1500 and 2500 gets the header
// "LEAD (2)" and the total of 4000.
void DealsScreen::apply(QList<DealStageGroup> groups)
{
    m_groups = std::move(groups);
    bool any = false;
    for (Column &column : m_columns) {
        QList<Deal> deals;
        for (const DealStageGroup &group : std::as_const(m_groups)) {
            if (group.stage == column.stage)
                deals = group.deals;
        }
        double total = 0;
        for (const Deal &deal : std::as_const(deals))
            total += deal.value;
        any = any || !deals.isEmpty();
        column.title->setText(DealStages::wireText(column.stage).toUpper() + QStringLiteral(" (")
                              + QString::number(deals.size()) + QLatin1Char(')'));
        column.total->setText(MoneyFormat::list(total));
        column.model->setDeals(std::move(deals));
    }
    // Deals count only if they sit in some column, so the empty page also appears when no group
    // matches a stage shown here.
    m_pages->setCurrentIndex(any ? (m_board ? BoardPage : SectionsPage) : EmptyPage);
    // The order counts: the heights depend on the new row counts, and the followed card can be
    // scrolled to and focused only after its page is shown and its list has its size.
    fitSectionHeights();
    followDeal();
}

// Chooses between board and sections by the width and moves the columns over when the choice
// changes. It runs on every resize, so the costly part is skipped while the form stays the same.
void DealsScreen::arrange()
{
    // The page's side margins are 24 px each.
    const bool board = width() - 48 >= kBoardWidth;
    // On the first call both layouts are empty, which forces the columns to be placed even if
    // m_board already has the right value.
    const bool changed = board != m_board || m_boardRow->count() + m_sections->count() == 0;
    m_board = board;
    if (changed) {
        // Deletes the layout's items, not the widgets they hold, so the frames live on. It also
        // removes the stretch added at the end, which would otherwise pile up with each change of
        // form.
        while (m_sections->count() > 0)
            delete m_sections->takeAt(0);
        for (Column &column : m_columns) {
            m_boardRow->removeWidget(column.frame);
            if (board) {
                m_boardRow->addWidget(column.frame, 1);
            } else {
                m_sections->addWidget(column.frame);
            }
            // The rule is bound to the frame's object name so that the border and background do
            // not spread to the labels and the list inside it.
            column.frame->setStyleSheet(
                board ? QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(column.frame->objectName(), AppColors::surface().name(),
                                 AppColors::borderSubtle().name())
                      : QString());
            column.frame->layout()->setContentsMargins(board ? QMargins(6, 8, 6, 4) : QMargins());
            column.list->setVerticalScrollBarPolicy(board ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            // A board column keeps room below its last card for the floating add button; as a
            // section the page keeps it.
            column.list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none;"
                                                      " padding-bottom: %1px; }")
                                           .arg(board ? KtFloatingAddButton::kListRoom : 0));
            column.list->setSizePolicy(QSizePolicy::Expanding, board ? QSizePolicy::Expanding : QSizePolicy::Fixed);
            // Ignored: the board shares its width evenly, whatever each column's header asks for.
            column.frame->setSizePolicy(board ? QSizePolicy::Ignored : QSizePolicy::Expanding,
                                        board ? QSizePolicy::Expanding : QSizePolicy::Fixed);
            column.headerTexts->setDirection(board ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
            column.frame->setMinimumWidth(0);
        }
        // Takes up the spare height below the last section, so short sections stay together at the
        // top.
        if (!board)
            m_sections->addStretch(1);
        // The empty page fits both forms and stays; only apply() leaves it, once there are deals.
        if (m_pages->currentIndex() != EmptyPage)
            m_pages->setCurrentIndex(board ? BoardPage : SectionsPage);
    }
    fitSectionHeights();
}

void DealsScreen::fitSectionHeights()
{
    for (Column &column : m_columns) {
        if (m_board) {
            // setFixedHeight() sets both the minimum and the maximum, so returning to the board
            // must undo both or the list would keep its section height.
            column.list->setMinimumHeight(0);
            column.list->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            // As a section the list shows every card; the page scrolls.
            const int height = int(column.model->rowCount()) * DealCardDelegate::kRowHeight;
            // Three cards make 3 * 136 = 408 px. An empty section gets 0 and shows only its
            // header.
            column.list->setFixedHeight(height);
        }
    }
}

void DealsScreen::revealInSections(const Column &column, const QModelIndex &current)
{
    // As a section the list does not scroll; the page must bring the card into sight.
    if (m_board || !current.isValid())
        return;
    auto *page = static_cast<QScrollArea *>(m_pages->widget(SectionsPage));
    const QRect card = column.list->visualRect(current);
    const QPoint centre = column.list->viewport()->mapTo(page->widget(), card.center());
    // The margin is half the card plus 8 px, 76 for a card of 136, so the whole card comes into
    // sight with a little air and not only its centre.
    page->ensureVisible(centre.x(), centre.y(), 0, card.height() / 2 + 8);
}

// A change in m_converting is not a change in the models, so the views hear nothing of it and must
// be told to repaint.
void DealsScreen::refreshCards()
{
    for (Column &column : m_columns)
        column.list->viewport()->update();
}

// The pointer is to the element in m_columns itself, not a copy; focusNeighbour() works out the
// column's position from that address.
const DealsScreen::Column *DealsScreen::columnOf(const QObject *listOrViewport) const
{
    for (const Column &column : m_columns) {
        if (column.list == listOrViewport || column.list->viewport() == listOrViewport)
            return &column;
    }
    return nullptr;
}

// Null in the empty area of the list and also in the margin around a card. The pointer leads into
// the model's list and is valid only until the next setDeals(), so anything that waits must copy
// the deal.
const Deal *DealsScreen::dealAt(const Column &column, const QPoint &viewportPos) const
{
    const QModelIndex index = column.list->indexAt(viewportPos);
    if (!index.isValid())
        return nullptr;
    const Deal &deal = column.model->dealAt(index.row());
    if (DealCardDelegate::partAt(column.list->visualRect(index), viewportPos, deal) == DealCardDelegate::Part::None)
        return nullptr;
    return &deal;
}

void DealsScreen::open(const Deal &deal)
{
    navigate(QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit"));
}

// A negative direction goes one stage back, any other one forward. Nothing is sent for an unknown
// stage or past either end: Lead has no way back, while Won moves on to Lost.
void DealsScreen::moveDeal(const Deal &deal, int direction, bool follow)
{
    const std::optional<DealStage> stage = DealStages::fromWire(deal.stage);
    if (!stage)
        return;
    const std::optional<DealStage> target = direction < 0 ? DealStages::previous(*stage) : DealStages::next(*stage);
    if (!target)
        return;
    // Noted before the request, so the load that follows the move finds it and followDeal() can
    // put the focus on the card in its new column.
    if (follow)
        m_follow = {deal.id, *target};
    // The lambda captures nothing and gets all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    detach([](QPointer<DealsScreen> self, QString id, QString wire) -> QCoro::Task<> {
        try {
            co_await self->m_operations.moveStage(id, wire);
        } catch (const std::exception &) {
            // Cleared only if it is still this deal's: a move of another deal may have replaced it
            // in the meantime.
            if (self && self->m_follow.first == id)
                self->m_follow = {};
            co_return; // the card stays where it was; the next refresh shows the truth
        }
        if (self)
            co_await self->load();
    }(QPointer<DealsScreen>(this), deal.id, DealStages::wireText(*target)),
           this);
}

void DealsScreen::convert(const Deal &deal, Conversion kind)
{
    // One conversion of a deal at a time: a second press would make a second document.
    if (m_converting.contains(deal.id))
        return;
    // Marked before the request starts, so a second call for this deal is turned away while the
    // first is waiting. The repaint greys its button.
    m_converting.insert(deal.id);
    refreshCards();
    detach([](QPointer<DealsScreen> self, QString id, Conversion what) -> QCoro::Task<> {
        const ConversionText &text = textOf(what);
        QString made;
        QString failure;
        try {
            made = co_await self->m_operations.convert(id, what);
        } catch (const std::exception &error) {
            // The text is kept and shown further down, because the check that the screen still
            // exists and the removal of the mark are needed on success and failure alike.
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        // Taken off before the outcome is reported, so that after a failure the deal can be
        // converted again.
        self->m_converting.remove(id);
        self->refreshCards();
        if (!failure.isEmpty()) {
            self->showMessage(QStringLiteral("Error: ") + failure, true);
            co_return;
        }
        self->showMessage(QString::fromLatin1(text.done));
        // Success leaves for the new record without reloading the pipeline: an invoice "i9" opens
        // "/invoices/i9/edit".
        self->navigate(QString::fromLatin1(text.target).arg(made));
    }(QPointer<DealsScreen>(this), deal.id, kind),
           this);
}

// Asks first, then deletes and loads again. The id and title are copied up front, because a
// refresh may replace the models while the dialog is open.
void DealsScreen::confirmDelete(const Deal &deal)
{
    detach([](QPointer<DealsScreen> self, QString id, QString title) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Deal"), QStringLiteral("Delete ") + title + QStringLiteral("? This cannot be undone."));
        // The screen may have gone while the dialog was open, so it is checked here as well as
        // after the delete.
        if (!self || !confirmed)
            co_return;
        try {
            co_await self->m_operations.remove(id);
        } catch (const std::exception &) {
            co_return; // a failed delete changes nothing on the screen
        }
        if (self)
            co_await self->load();
    }(QPointer<DealsScreen>(this), deal.id, deal.title),
           this);
}

QMenu *DealsScreen::convertMenu(const Deal &deal)
{
    QMenu *menu = newMenu(this, QStringLiteral("convertMenu"));
    const bool busy = m_converting.contains(deal.id);
    for (const ConversionText &text : kConversions) {
        // The action keeps its own copy of the deal, as the model may be reset while the menu is
        // open.
        QAction *action = menu->addAction(MaterialIcon::icon(QString::fromLatin1(text.icon), AppColors::slate(), 18),
                                          QString::fromLatin1(text.entry), this,
                                          [this, deal, kind = text.kind] { convert(deal, kind); });
        // This reflects only the moment the menu was built; convert() checks again when an entry
        // is chosen.
        action->setEnabled(!busy);
    }
    return menu;
}

QMenu *DealsScreen::rowMenu(const Deal &deal)
{
    QMenu *menu = newMenu(this, QStringLiteral("rowMenu"));
    menu->addAction(QStringLiteral("Edit"), this, [this, deal] { open(deal); });
    // Move entries appear only where there is a neighbour: a Lead deal offers just "Move to
    // Qualified", a Proposal deal both "Move to Qualified" and "Move to Negotiation".
    if (const std::optional<DealStage> stage = DealStages::fromWire(deal.stage)) {
        if (const auto previous = DealStages::previous(*stage))
            menu->addAction(QStringLiteral("Move to ") + DealStages::label(*previous), this,
                            [this, deal] { moveDeal(deal, -1); });
        if (const auto next = DealStages::next(*stage))
            menu->addAction(QStringLiteral("Move to ") + DealStages::label(*next), this,
                            [this, deal] { moveDeal(deal, +1); });
    }
    menu->addSeparator();
    const bool busy = m_converting.contains(deal.id);
    for (const ConversionText &text : kConversions) {
        QAction *action = menu->addAction(QString::fromLatin1(text.entry), this,
                                          [this, deal, kind = text.kind] { convert(deal, kind); });
        action->setEnabled(!busy);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete\u2026"), this, [this, deal] { confirmDelete(deal); });
    return menu;
}

void DealsScreen::clickCard(const Column &column, const QPoint &pos)
{
    const QModelIndex index = column.list->indexAt(pos);
    if (!index.isValid())
        return;
    // A copy, because the action taken below may lead to a reload that replaces the deals in the
    // model.
    const Deal deal = column.model->dealAt(index.row());
    const QRect rect = column.list->visualRect(index);
    // Gives the global point 2 px under a button's lower left corner, where its menu opens.
    const auto below = [&](DealCardDelegate::Part part) {
        const QRect button = DealCardDelegate::partRect(rect, part, deal);
        return column.list->viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 2));
    };
    switch (DealCardDelegate::partAt(rect, pos, deal)) {
    case DealCardDelegate::Part::Card:
    case DealCardDelegate::Part::Chip:
        open(deal);
        break;
    case DealCardDelegate::Part::Back:
        moveDeal(deal, -1);
        break;
    case DealCardDelegate::Part::Forward:
        moveDeal(deal, +1);
        break;
    case DealCardDelegate::Part::Convert:
        convertMenu(deal)->popup(below(DealCardDelegate::Part::Convert));
        break;
    case DealCardDelegate::Part::More:
        rowMenu(deal)->popup(below(DealCardDelegate::Part::More));
        break;
    case DealCardDelegate::Part::None:
        break;
    }
}

// Handles a key for the current card and returns true if it was used up. Without a current card,
// and for keys not listed, it returns false and the list does what it normally does, such as
// moving up and down.
bool DealsScreen::keyOnList(const Column &column, QKeyEvent *key)
{
    const QModelIndex current = column.list->currentIndex();
    if (!current.isValid())
        return false;
    const Deal deal = column.model->dealAt(current.row());
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open(deal);
        return true;
    case Qt::Key_Delete:
        confirmDelete(deal);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A plain arrow moves the focus to another column and leaves the deal alone. With Ctrl the
        // deal itself changes stage and the focus follows it, so pressing again can move it
        // further.
        if (!ctrl)
            return focusNeighbour(column, key->key() == Qt::Key_Left ? -1 : +1);
        moveDeal(deal, key->key() == Qt::Key_Left ? -1 : +1, true);
        return true;
    case Qt::Key_Menu: {
        const QRect rect = column.list->visualRect(current);
        rowMenu(deal)->popup(column.list->viewport()->mapToGlobal(rect.center()));
        return true;
    }
    default:
        return false;
    }
}

// The column passed in must be an element of m_columns, since its index is found by subtracting
// addresses. It must also have a current card, which keyOnList() has checked.
bool DealsScreen::focusNeighbour(const Column &from, int direction)
{
    // The nearest column on that side with cards, at the same row or its last card.
    const int at = int(&from - m_columns.data());
    const int row = from.list->currentIndex().row();
    for (int i = at + direction; i >= 0 && i < int(m_columns.size()); i += direction) {
        const Column &column = m_columns[i];
        const int count = column.model->rowCount();
        if (count == 0)
            continue;
        // From the sixth card, row 5, into a column of three this gives min(5, 2) = 2, its last
        // card.
        const QModelIndex index = column.model->index(std::min(row, count - 1));
        column.list->setCurrentIndex(index);
        column.list->scrollTo(index);
        column.list->setFocus(Qt::TabFocusReason);
        return true;
    }
    return true; // nothing further: the key stays with the card
}

// Runs at the end of each apply() and finishes a move made with the keyboard. If the deal is not
// yet in its target column the request is kept for the next load.
void DealsScreen::followDeal()
{
    if (m_follow.first.isEmpty())
        return;
    for (Column &column : m_columns) {
        // Only where the deal went: a load from before the move still has it in the old column.
        const int row = column.stage == m_follow.second ? column.model->rowOf(m_follow.first) : -1;
        if (row < 0)
            continue;
        const QModelIndex index = column.model->index(row);
        // This also fires currentChanged, through which revealInSections() scrolls the page in the
        // narrow form; the scrollTo() below does the work on the board.
        column.list->setCurrentIndex(index);
        column.list->scrollTo(index);
        column.list->setFocus(Qt::OtherFocusReason);
        // Forgotten once done, so that a later refresh does not pull the focus back to this card.
        m_follow = {};
        break;
    }
}

// Sees the events of each column's list and viewport before they do. Whatever is not used up here
// goes on to the base class.
bool DealsScreen::eventFilter(QObject *watched, QEvent *event)
{
    const Column *column = columnOf(watched);
    if (!column)
        return ScreenPage::eventFilter(watched, event);
    const bool onViewport = watched == column->list->viewport();
    switch (event->type()) {
    case QEvent::MouseMove:
        if (onViewport) {
            // Stored in viewport coordinates, the ones the delegate compares with the card's
            // rectangle. Setting the property does not repaint the cards, so the viewport is
            // updated by hand.
            column->list->setProperty(DealCardDelegate::kHoverProperty,
                                      static_cast<QMouseEvent *>(event)->position().toPoint());
            column->list->viewport()->update();
        }
        break;
    case QEvent::Leave:
        if (onViewport) {
            // A point outside every card, so no part stays highlighted after the pointer has left.
            column->list->setProperty(DealCardDelegate::kHoverProperty, QPoint(-1, -1));
            column->list->viewport()->update();
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button acts on a card; the right one is left to the context menu.
        if (onViewport && mouse->button() == Qt::LeftButton) {
            clickCard(*column, mouse->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        // Only keys sent to the list itself count, as it is the list that holds the focus.
        if (!onViewport && keyOnList(*column, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return ScreenPage::eventFilter(watched, event);
}

void DealsScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    // The columns are arranged for the new width first, then the floating button is put back in
    // its place for the new size.
    arrange();
    static_cast<KtFloatingAddButton *>(m_fab)->place();
}

} // namespace kestrel

/*
 * Runs a month list of documents: it builds the month bar, calendar, status chips and list, loads
 * the rows and turns clicks and keys into calls on the concrete list. The model's filter holds the
 * chosen month, status and day. Each setter copies that filter, changes it, hands it back to the
 * model and calls refresh, which brings the widgets in line. load does the same with new rows, and
 * flags for stale month data and a stale calendar spare refresh needless work.
 */
#include "app/sales/doc_list_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/sales/doc_list_model.h"
#include "app/sales/doc_row_delegate.h"
#include "app/ui/app_colors.h"
#include "app/ui/doc_mini_calendar.h"
#include "app/ui/doc_month_bar.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values are the page positions in m_body, and refresh selects pages by them. setupList must
// insert the pages in this order, since a QStackedWidget appends a page whose index is beyond its
// end.
enum BodyPage { LoadingPage, EmptyPage, ListPage };
QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

DocListScreen::DocListScreen(DocListSetup setup, QWidget *parent)
    : ScreenPage(setup.title, Body::Fixed, parent)
    , m_setup(std::move(setup))
    , m_model(new DocListModel(this))
{
    // The callback may run after the screen is gone, so it holds a QPointer, which turns null by
    // then, and not a bare pointer.
    addRefresh([self = QPointer<DocListScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), m_setup.addLabel);
    add->setObjectName(QStringLiteral("addDocument"));
    connect(add, &QPushButton::clicked, this, [this] { navigate(m_setup.addLocation); });
    addTitleAction(add);

    // The model gets its filter before any widget is made, because the month bar and the calendar
    // start from the same first day of the month.
    DocListFilter filter;
    filter.month = firstOfMonth(Clock::now().date());
    m_model->setFilter(filter);
    m_monthBar = new DocMonthBar({filter.month, false, 0}, [this](QDate month) { setMonth(month); },
                                 [this] { setCalendarShown(!m_calendarShown); });
    column()->addWidget(m_monthBar);
    m_calendar = new DocMiniCalendar(filter.month, {}, std::nullopt, [this](std::optional<int> day) { setDay(day); });
    m_calendar->hide();
    column()->addWidget(m_calendar);
    setupChips();
    setupList();

    // The button is a child of the screen and not part of the column, so that it floats over the
    // list. No layout moves it; resizeEvent does.
    m_fab = new KtFloatingAddButton(QStringLiteral("addDocumentFab"), m_setup.addLabel, this);
    connect(m_fab, &QPushButton::clicked, this, [this] { navigate(m_setup.addLocation); });
    // This needs the chips, calendar and body made above. m_loading is still true, so the loading
    // page shows, and the counts come from an empty list until load has finished.
    refresh();
    // The rows are read once the concrete list exists: it is the one that knows how.
    QTimer::singleShot(0, this, [this] { detach(load(), this); });
}

void DocListScreen::setupChips()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    for (const QString &status : std::as_const(m_setup.filters)) {
        auto *chip = new QPushButton(m_setup.chipLabel(status, 0), strip);
        // The object name also stores the chip's status: refresh drops the five characters of
        // "chip_" to get it back, so "chip_accepted" gives "accepted". A change of prefix must be
        // made there too.
        chip->setObjectName(QStringLiteral("chip_") + status);
        chip->setCheckable(true);
        chip->setChecked(status == QLatin1String("all"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                                           " padding: 6px 14px; color: %3; }"
                                           "QPushButton:hover, QPushButton:focus { border-color: %4; }"
                                           "QPushButton:checked { background: %5; border-color: %4; color: %4;"
                                           " font-weight: 600; }")
                                .arg(AppColors::surface().name(), AppColors::borderSubtle().name(),
                                     AppColors::slate().name(), AppColors::primary().name(),
                                     AppColors::primarySoft().name()));
        connect(chip, &QPushButton::clicked, this, [this, status] { setStatusFilter(status); });
        m_chips->addButton(chip);
        row->addWidget(chip);
    }
    row->addStretch();
    auto *scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("statusChips"));
    // The chips sit in a scroller so that a narrow window scrolls them sideways and does not force
    // the page wider.
    scroller->setWidget(strip);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroller->setFixedHeight(strip->sizeHint().height() + 6);
    column()->addWidget(scroller);
}

void DocListScreen::setupList()
{
    m_body = new QStackedWidget;
    auto *loading = new QProgressBar;
    // A range of 0 to 0 makes Qt show a moving busy bar with no percentage.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumWidth(220);
    auto *loadingPage = new QWidget;
    auto *centre = new QVBoxLayout(loadingPage);
    centre->addWidget(loading, 0, Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, loadingPage);
    auto *empty = new KtEmptyState({.icon = m_setup.emptyIcon,
                                    .title = m_setup.emptyTitle,
                                    .subtitle = m_setup.emptyText,
                                    .actionLabel = m_setup.emptyAction,
                                    .action = [this] { navigate(m_setup.addLocation); }});
    empty->setObjectName(QStringLiteral("documentsEmpty"));
    m_body->insertWidget(EmptyPage, empty);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("documentList"));
    m_list->setModel(m_model);
    m_delegate = new DocRowDelegate(m_setup.rowButtons, m_list);
    m_list->setItemDelegate(m_delegate);
    // The view may now measure one row and use that size for the rest, which keeps long lists
    // quick but holds only while the delegate gives each row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    // Room below the last row for the floating add button.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding-bottom: %1px; }")
                              .arg(KtFloatingAddButton::kListRoom));
    // Both filters are needed: key presses arrive at the list, mouse and tooltip events at its
    // viewport. They are installed after m_list and m_delegate are set, since eventFilter uses
    // both.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // For a scroll area Qt gives this position in viewport coordinates, so it suits indexAt as it
    // is and is mapped to the screen from the viewport, not from the list.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = m_list->indexAt(position);
        if (!index.isValid())
            return;
        m_list->setCurrentIndex(index);
        showMenu(m_model->rowAt(index.row()), m_list->viewport()->mapToGlobal(position));
    });
    m_body->insertWidget(ListPage, m_list);
    column()->addWidget(m_body, 1);
}

void DocListScreen::showMenu(const DocListRow &row, const QPoint &globalPosition)
{
    // A busy row gets no menu, whichever way it was asked for.
    if (m_model->isBusy(row.id))
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("documentRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(menu, row);
    // popup returns at once and the menu deletes itself on closing. `row` may refer into the
    // model, where a reload can replace it while the menu is open, so the entries made by fillMenu
    // must copy what they need from it.
    menu->popup(globalPosition);
}

void DocListScreen::setMonth(const QDate &month)
{
    DocListFilter filter = m_model->filter();
    // Any day of the month will do: 17 March becomes 1 March. The chosen day is cleared because it
    // is only a number within the old month, and 31 might not exist in the new one.
    filter.month = firstOfMonth(month);
    filter.day.reset();
    m_model->setFilter(filter);
    m_monthDirty = true;
    refresh();
}

void DocListScreen::setStatusFilter(const QString &status)
{
    DocListFilter filter = m_model->filter();
    filter.status = status;
    // m_monthDirty stays unset here and in setDay: the chip counts and calendar dots do not depend
    // on the status or the day.
    m_model->setFilter(filter);
    refresh();
}

void DocListScreen::setDay(std::optional<int> day)
{
    DocListFilter filter = m_model->filter();
    filter.day = day;
    m_model->setFilter(filter);
    refresh();
}

void DocListScreen::setCalendarShown(bool shown)
{
    m_calendarShown = shown;
    refresh();
}

void DocListScreen::refresh()
{
    const DocListFilter &filter = m_model->filter();
    const QList<DocListRow> &rows = m_model->rows();
    // Keeps the flag's value for the tests further down, as the block below clears it.
    const bool monthChanged = m_monthDirty;
    if (m_monthDirty) {
        m_counts = filter.counts(rows);
        m_dots = filter.dots(rows);
        m_monthDirty = false;
        for (QAbstractButton *chip : m_chips->buttons()) {
            const QString status = chip->objectName().mid(5);
            // A status without an entry in the counts reads as 0.
            chip->setText(m_setup.chipLabel(status, m_counts.value(status)));
        }
    }
    if (monthChanged || m_barCalendarFlag != m_calendarShown) {
        m_barCalendarFlag = m_calendarShown;
        m_monthBar->setState({filter.month, m_calendarShown, m_counts.value(QStringLiteral("all"))});
    }
    if (m_calendarShown != m_calendar->isVisible())
        m_calendar->setVisible(m_calendarShown);
    // A hidden calendar is only marked stale. If the month is changed three times while it is
    // closed, it is filled once, when it is next opened; opening it again with nothing changed
    // fills nothing.
    if (monthChanged || m_shownDay != filter.day)
        m_calendarStale = true;
    m_shownDay = filter.day;
    if (m_calendarShown && m_calendarStale) {
        m_calendar->setState(filter.month, m_dots, filter.day);
        m_calendarStale = false;
    }
    // The group is exclusive, so Qt ignores unchecking the checked chip. Checking the one that
    // matches the filter is what releases the old one, and the order of the chips does not matter.
    for (QAbstractButton *chip : m_chips->buttons())
        chip->setChecked(chip->objectName().mid(5) == filter.status);
    // m_loading is true only until the first load ends, so later reloads leave the list in view.
    // The empty page also appears when rows exist but none passes the filter.
    if (m_loading)
        m_body->setCurrentIndex(LoadingPage);
    else
        m_body->setCurrentIndex(m_model->rowCount() == 0 ? EmptyPage : ListPage);
}

QCoro::Task<> DocListScreen::load()
{
    // Each call takes a new number, and only the latest may deliver. If load 1 is still waiting
    // when load 2 starts, the counter stands at 2 and the result of load 1 is dropped, even if it
    // arrives last.
    const quint64 generation = ++m_loadGeneration;
    QPointer<DocListScreen> self(this);
    QList<DocListRow> rows;
    bool failed = false;
    try {
        rows = co_await fetchRows();
    } catch (...) {
        failed = true; // a failed load keeps the rows shown, without a message
    }
    // The screen may have been destroyed during the wait, so `self` is tested before any member is
    // read, the counter included.
    if (!self || generation != m_loadGeneration)
        co_return;
    // Cleared after a failure as well; otherwise a first load that fails would leave the busy bar
    // running.
    m_loading = false;
    if (!failed) {
        m_model->setRows(std::move(rows));
        m_monthDirty = true;
    }
    refresh();
}

bool DocListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // hitAt reports a button only when the list has row buttons, so other lists get no tip. The
    // event is consumed either way, and an old tip is hidden once the pointer rests elsewhere.
    if (watched == m_list->viewport() && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_list->indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const DocListRow &row = m_model->rowAt(index.row());
            switch (m_delegate->hitAt(m_list->visualRect(index), help->pos(), row.status)) {
            case DocRowDelegate::Hit::Menu: tip = QStringLiteral("Quote actions"); break;
            case DocRowDelegate::Hit::Convert: tip = QStringLiteral("Convert to invoice"); break;
            case DocRowDelegate::Hit::Card: break;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_list->viewport());
        return true;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            m_list->setCurrentIndex(index);
            // A copy, not a reference: the action called below may change the model's rows while
            // it still uses this one.
            const DocListRow row = m_model->rowAt(index.row());
            // The click is swallowed, but the busy row has already become the current one.
            if (m_model->isBusy(row.id))
                return true;
            const QPoint global = m_list->viewport()->mapToGlobal(mouse->position().toPoint());
            switch (m_delegate->hitAt(m_list->visualRect(index), mouse->position().toPoint(), row.status)) {
            case DocRowDelegate::Hit::Menu: showMenu(row, global); break;
            case DocRowDelegate::Hit::Convert: convertRow(row); break;
            case DocRowDelegate::Hit::Card: activateRow(row, global); break;
            }
            // Consuming the release keeps the view from handling it too, so its own clicked signal
            // does not fire for the row.
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->currentIndex().isValid()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const DocListRow row = m_model->rowAt(m_list->currentIndex().row());
        // A key press has no pointer position, so a menu opens from the middle of the row.
        const QPoint global = m_list->viewport()->mapToGlobal(m_list->visualRect(m_list->currentIndex()).center());
        // Unlike a click, the key is passed on, so the arrow keys can still move away from a busy
        // row.
        if (m_model->isBusy(row.id))
            return QWidget::eventFilter(watched, event);
        // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            activateRow(row, global);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            confirmDelete(row);
            return true;
        }
        if (key->key() == Qt::Key_Menu) {
            showMenu(row, global);
            return true;
        }
    }
    return ScreenPage::eventFilter(watched, event);
}

void DocListScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    m_fab->place();
}

} // namespace kestrel

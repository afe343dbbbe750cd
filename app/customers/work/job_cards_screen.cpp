/*
 * Lists the job cards of one month, optionally narrowed to one day picked in a small calendar,
 * with ways to open, add and delete them. load() fills m_cards with the full set, and the month
 * and day filters work on that copy in memory, so changing them needs no new request. Handlers
 * change m_month, m_day or m_calendarShown and then call rebuild(), which brings the month bar,
 * calendar, rows and visible page into line with the state. Deleting goes through the service and
 * then loads the list again.
 */
#include "app/customers/work/job_cards_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/doc_mini_calendar.h"
#include "app/ui/doc_month_bar.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Indexes into m_body; the constructor inserts the pages in this order so that the values match.
enum BodyPage { LoadingPage, EmptyPage, ListPage };

const QString kAddLocation = QStringLiteral("/jobcards/add");
const QColor kBlue(0x25, 0x63, 0xEB);
// From this screen width on, the calendar stands beside the list; below it, the calendar sits
// above the list.
constexpr int kSideBySideWidth = 1200;
constexpr int kCalendarWidth = 340;

// The job's day in the local zone, which the filters, dots and row texts share. Taking the date
// without the conversion could put a job near midnight under the wrong day or even the wrong
// month.
QDate dayOf(const JobCard &card)
{
    return card.jobDate.toTimeZone(Clock::localZone()).date();
}

} // namespace

JobCardsScreen::JobCardsScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Job Cards"), Body::Fixed, parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("jobCardsScreen"));
    const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
    // m_month is kept as the first day of the month, here and in setMonth(); the filters compare
    // just its year and month.
    m_month = QDate(today.year(), today.month(), 1);

    addRefresh([self = QPointer<JobCardsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("New Job Card"));
    add->setObjectName(QStringLiteral("addJobCard"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_monthBar = new DocMonthBar({.month = m_month, .calendarVisible = false, .count = 0},
                                 [this](QDate month) { setMonth(month); }, [this] { toggleCalendar(); });
    column()->addWidget(m_monthBar);

    auto *split = new QWidget;
    // A QBoxLayout rather than a fixed vertical or horizontal one, because arrange() switches its
    // direction as the width changes.
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, split);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(16);
    m_calendarPanel = new QWidget;
    auto *calendarColumn = new QVBoxLayout(m_calendarPanel);
    calendarColumn->setContentsMargins(0, 0, 0, 0);
    m_calendar = new DocMiniCalendar(m_month, {}, std::nullopt, [this](std::optional<int> day) { tapDay(day); });
    m_calendar->setObjectName(QStringLiteral("jobCardsCalendar"));
    calendarColumn->addWidget(m_calendar);
    calendarColumn->addStretch();
    m_calendarPanel->hide();
    m_split->addWidget(m_calendarPanel);

    m_body = new QStackedWidget;
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 turns the progress bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(220);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, spinnerPage);
    auto *empty = new KtEmptyState(
        {.icon = QStringLiteral("assignment"),
         .title = QStringLiteral("No job cards yet"),
         .subtitle = QStringLiteral("Create a job card to track work done, time spent, and a digital signature."),
         .actionLabel = QStringLiteral("New Job Card"),
         .action = [this] { navigate(kAddLocation); }});
    empty->setObjectName(QStringLiteral("jobCardsEmpty"));
    m_body->insertWidget(EmptyPage, empty);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("jobCardList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    // The room at the bottom lets the last row scroll clear of the floating add button.
    m_rows->setContentsMargins(0, 8, 0, KtFloatingAddButton::kListRoom);
    m_rows->setSpacing(10);
    scroll->setWidget(rows);
    m_body->insertWidget(ListPage, scroll);
    m_split->addWidget(m_body, 1);
    column()->addWidget(split, 1);

    auto *fab = new KtFloatingAddButton(QStringLiteral("addJobCardFab"), QStringLiteral("New Job Card"), this);
    connect(fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    m_fab = fab;

    // Brings the widgets to a consistent state before any data arrives. It has to follow the
    // creation of the month bar, calendar, row layout and page stack, since it uses them all.
    rebuild();
    detach(load(), this);
}

// The cards of the chosen month, in the order of m_cards. The year is compared too, so March of
// one year does not bring in March of another.
QList<JobCard> JobCardsScreen::monthFiltered() const
{
    QList<JobCard> shown;
    for (const JobCard &card : m_cards) {
        const QDate date = dayOf(card);
        if (date.year() == m_month.year() && date.month() == m_month.month())
            shown.append(card);
    }
    return shown;
}

// Narrows the month's cards to the chosen day, or returns them all when no day is set. Comparing
// the bare day number is enough because the month has been matched already.
QList<JobCard> JobCardsScreen::filtered() const
{
    QList<JobCard> shown;
    for (const JobCard &card : monthFiltered()) {
        if (!m_day || dayOf(card).day() == *m_day)
            shown.append(card);
    }
    return shown;
}

// One blue entry per card, keyed by day of the month: three cards on the 12th give key 12 a list
// of three colours. It ignores the chosen day, so the other days keep their dots while one is
// selected.
QMap<int, QList<QColor>> JobCardsScreen::dotDays() const
{
    QMap<int, QList<QColor>> dots;
    for (const JobCard &card : monthFiltered())
        dots[dayOf(card).day()].append(kBlue);
    return dots;
}

// The worker names in row order, or an empty list while the loading or empty page is showing.
QStringList JobCardsScreen::shownWorkers() const
{
    QStringList names;
    if (m_body->currentIndex() != ListPage)
        return names;
    for (const JobCard &card : filtered())
        names.append(card.workerName);
    return names;
}

// Fetches all cards and redraws. It never sets m_loading back to true, so during a refresh the
// present rows stay visible instead of giving way to the spinner.
QCoro::Task<> JobCardsScreen::load()
{
    QPointer<JobCardsScreen> self(this);
    QString failure;
    QList<JobCard> cards;
    try {
        cards = co_await JobCardsService::getAll();
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    m_loading = false;
    // A failed read keeps the cards from the last successful one and reports the error in a
    // message.
    if (failure.isEmpty())
        m_cards = std::move(cards);
    else
        showMessage(QStringLiteral("Failed to load job cards: ") + failure, true);
    rebuild();
}

void JobCardsScreen::setMonth(const QDate &month)
{
    m_month = QDate(month.year(), month.month(), 1);
    // The day is a plain number without a month, so it is dropped here; otherwise a choice of the
    // 12th would carry over to the new month.
    m_day.reset();
    rebuild();
}

// Tapping the chosen day again clears it: with 12 selected, a tap on 12 shows the whole month and
// a tap on 15 moves the choice to 15. An empty argument clears it as well.
void JobCardsScreen::tapDay(std::optional<int> day)
{
    m_day = (day && m_day == day) ? std::nullopt : day;
    rebuild();
}

void JobCardsScreen::toggleCalendar()
{
    m_calendarShown = !m_calendarShown;
    rebuild();
}

// Redraws everything that depends on the state. The count in the month bar covers the whole month
// even when a day is chosen, whereas the rows follow both filters.
void JobCardsScreen::rebuild()
{
    m_monthBar->setState({.month = m_month, .calendarVisible = m_calendarShown, .count = int(monthFiltered().size())});
    m_calendar->setState(m_month, dotDays(), m_day);
    m_calendarPanel->setVisible(m_calendarShown);
    // The keyboard entries refer to row widgets, so they are dropped before those rows are
    // removed; rowFor() registers the new ones.
    m_keys->clear();
    WorkParts::clearLayout(m_rows);
    const QList<JobCard> shown = filtered();
    for (const JobCard &card : shown)
        m_rows->addWidget(rowFor(card));
    m_rows->addStretch(1);
    // Loading is tested first, so an empty list that is still being fetched does not show as "No
    // job cards yet".
    if (m_loading)
        m_body->setCurrentIndex(LoadingPage);
    else
        m_body->setCurrentIndex(shown.isEmpty() ? EmptyPage : ListPage);
    arrange();
}

// Builds one row whose open and remove actions are shared by tap, long press, menu button and
// keyboard, so these ways of reaching them behave alike.
QWidget *JobCardsScreen::rowFor(const JobCard &card)
{
    // The actions run long after rebuild() has returned and its local list is gone, so they
    // capture copies of the id and the card instead of the reference.
    const QString id = card.id;
    auto open = [this, id] { navigate(QStringLiteral("/jobcards/") + id); };
    auto remove = [this, card] { confirmDelete(card); };
    auto entries = [open, remove] {
        return QList<WorkParts::MenuEntry>{{QStringLiteral("Open"), open}, {QStringLiteral("Delete\u2026"), remove}};
    };
    const QString subtitle = card.projectName.value_or(QStringLiteral("Job Card Project")) + QStringLiteral(" \u00b7 ")
        + WorkParts::dayMonthYear(dayOf(card)) + QStringLiteral(" \u00b7 ") + card.timeRangeLabel();
    auto *trailing = new QWidget;
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(10);
    auto *duration = new QLabel(card.durationLabel().value_or(QString()));
    duration->setObjectName(QStringLiteral("jobCardDuration"));
    duration->setStyleSheet(QStringLiteral("font-weight: 600;"));
    trailingLayout->addWidget(duration);
    auto *row = new KtListCard(card.workerName, subtitle,
                               {.trailing = trailing,
                                .accent = kBlue,
                                .icon = QStringLiteral("assignment"),
                                .onTap = open,
                                .onLongPress = [this, entries] {
                                    WorkParts::popupRowMenu(this, entries(), QCursor::pos());
                                }});
    row->setObjectName(QStringLiteral("jobCardRow"));
    row->setProperty("jobCardId", id);
    row->setFocusPolicy(Qt::StrongFocus);
    // The menu button needs the finished row, while the row needs its trailing widget when
    // constructed. So the button joins the trailing layout afterwards, to the right of the
    // duration.
    trailingLayout->addWidget(WorkParts::rowMenuButton(row, entries));
    m_keys->add(row, open, remove);
    return row;
}

// Asks with the worker and day named, so the user can tell which row is meant, then deletes by id.
// The coroutine owns a copy of the card, as a refresh can replace the list while the dialog is
// open.
void JobCardsScreen::confirmDelete(const JobCard &card)
{
    detach([](QPointer<JobCardsScreen> self, JobCard target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete job card?"),
            QStringLiteral("Remove the job card for \"") + target.workerName + QStringLiteral("\" on ")
                + WorkParts::dayMonthYear(dayOf(target)) + QStringLiteral("? This cannot be undone."));
        if (!self || !confirmed)
            co_return;
        QString failure;
        try {
            co_await JobCardsService::delete_(target.id);
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            self->showMessage(QStringLiteral("Delete failed: ") + failure, true);
            co_return;
        }
        // The rows change through a fresh load, not by removing the entry from m_cards here, so
        // the list shows what the service holds after the deletion.
        detach(self->load(), self);
    }(QPointer<JobCardsScreen>(this), card),
           this);
}

// At a width of 1200 or more, equal minimum and maximum widths pin the calendar at 340 and the
// list takes the rest. At 1199 the parts are stacked and both limits are released, so the calendar
// can use the full width.
void JobCardsScreen::arrange()
{
    const bool wide = width() >= kSideBySideWidth;
    m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_calendarPanel->setMinimumWidth(wide ? kCalendarWidth : 0);
    m_calendarPanel->setMaximumWidth(wide ? kCalendarWidth : QWIDGETSIZE_MAX);
}

// The base class handles the event first. The floating button is not in a layout of this screen,
// so it is placed again on a resize.
void JobCardsScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    arrange();
    m_fab->place();
}

} // namespace kestrel

/*
 * Lists the projects of one month, narrowed by a status chip and by a day picked in the calendar.
 * load() fetches the whole list into m_projects, and all narrowing happens in memory:
 * monthFiltered() feeds the count in the month bar and the calendar dots, and filtered() cuts that
 * down to the rows. The handlers for month, status, day and calendar change their piece of state
 * and call rebuild(), which brings the widgets in line with it. Deleting goes through the service
 * and then load(), so m_projects is replaced only by a successful load. After a wait the
 * coroutines test a QPointer, as the screen may be gone.
 */
#include "app/customers/work/projects_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/work_parts.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/doc_mini_calendar.h"
#include "app/ui/doc_month_bar.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"

#include <QButtonGroup>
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

// The values are the page indices of m_body, so the constructor must insert the pages in this
// order.
enum BodyPage { LoadingPage, EmptyPage, ListPage };

const QString kAddLocation = QStringLiteral("/projects/add");
// From this width on the calendar sits beside the list rather than above it.
constexpr int kSideBySideWidth = 1200;
constexpr int kCalendarWidth = 340;

} // namespace

// "all" is a marker that filtered() tests for; the other entries are compared with a project's
// status as they stand, so they must match the stored texts exactly.
const QStringList ProjectsScreen::kStatusFilters{QStringLiteral("all"),    QStringLiteral("planning"),
                                                 QStringLiteral("active"), QStringLiteral("on_hold"),
                                                 QStringLiteral("completed"), QStringLiteral("cancelled")};

// Places a project in the calendar. The month filter, the day filter and the dots all go through
// here, which keeps a dot and its row on the same day. A project created on 3 May that starts on
// 10 June belongs to June; without a start date it belongs to May.
QDate ProjectsScreen::referenceDate(const Project &project)
{
    return project.startDate ? *project.startDate : project.createdAt.date();
}

// "planning" and unknown texts share the last colour. Rows and calendar dots both use this, so
// they match.
QColor ProjectsScreen::statusColour(const QString &status)
{
    if (status == QLatin1String("active"))
        return QColor(0x05, 0x96, 0x69);
    if (status == QLatin1String("completed"))
        return AppColors::primary();
    if (status == QLatin1String("on_hold"))
        return QColor(0xD9, 0x77, 0x06);
    if (status == QLatin1String("cancelled"))
        return QColor(0xDC, 0x26, 0x26);
    return QColor(0x0E, 0xA5, 0xE9);
}

ProjectsScreen::ProjectsScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Projects"), Body::Fixed, parent)
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("projectsScreen"));
    // The date is taken in the local zone, so near midnight the screen opens on the user's month
    // and not on that of another zone.
    const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
    m_month = QDate(today.year(), today.month(), 1);

    addRefresh([self = QPointer<ProjectsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), QStringLiteral("New Project"));
    add->setObjectName(QStringLiteral("addProject"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_monthBar = new DocMonthBar({.month = m_month, .calendarVisible = false, .count = 0},
                                 [this](QDate month) { setMonth(month); }, [this] { toggleCalendar(); });
    column()->addWidget(m_monthBar);

    auto *split = new QWidget;
    // A plain QBoxLayout is used because arrange() switches its direction with the width of the
    // window.
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, split);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(16);
    m_calendarPanel = new QWidget;
    auto *calendarColumn = new QVBoxLayout(m_calendarPanel);
    calendarColumn->setContentsMargins(0, 0, 0, 0);
    m_calendar = new DocMiniCalendar(m_month, {}, std::nullopt, [this](std::optional<int> day) { tapDay(day); });
    m_calendar->setObjectName(QStringLiteral("projectsCalendar"));
    calendarColumn->addWidget(m_calendar);
    // Keeps the calendar at the top when the panel is taller than it, as happens beside a long
    // list.
    calendarColumn->addStretch();
    m_calendarPanel->hide();
    m_split->addWidget(m_calendarPanel);

    auto *listColumn = new QWidget;
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    m_chips = new QButtonGroup(this);
    listLayout->addWidget(WorkParts::chipRow(kStatusFilters, WorkParts::statusLabel, m_filter, m_chips,
                                             [this](const QString &status) { setStatusFilter(status); }));

    m_body = new QStackedWidget;
    auto *spinner = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a moving busy bar, as there is no known amount to
    // count.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(220);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->insertWidget(LoadingPage, spinnerPage);
    auto *empty = new KtEmptyState({.icon = QStringLiteral("folder"),
                                    .title = QStringLiteral("No projects yet"),
                                    .subtitle = QStringLiteral("Create a project to track work and tasks"),
                                    .actionLabel = QStringLiteral("New Project"),
                                    .action = [this] { navigate(kAddLocation); }});
    empty->setObjectName(QStringLiteral("projectsEmpty"));
    m_body->insertWidget(EmptyPage, empty);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("projectList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("projectRows"));
    m_rows = new QVBoxLayout(rows);
    // The bottom margin lets the last row scroll clear of the floating button, which lies over the
    // list.
    m_rows->setContentsMargins(0, 0, 0, KtFloatingAddButton::kListRoom);
    m_rows->setSpacing(10);
    scroll->setWidget(rows);
    m_body->insertWidget(ListPage, scroll);
    listLayout->addWidget(m_body, 1);
    m_split->addWidget(listColumn, 1);
    column()->addWidget(split, 1);

    // The button is a child of the screen and sits in no layout, so resizeEvent() has to place it.
    auto *fab = new KtFloatingAddButton(QStringLiteral("addProjectFab"), QStringLiteral("New Project"), this);
    connect(fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    m_fab = fab;

    // Runs before load() so that the bar, chips and page are in a proper state while the service
    // is being asked.
    rebuild();
    detach(load(), this);
}

QList<Project> ProjectsScreen::monthFiltered() const
{
    QList<Project> shown;
    for (const Project &project : m_projects) {
        const QDate date = referenceDate(project);
        // The year is compared too; otherwise May of one year would also show the projects of May
        // in another.
        if (date.year() == m_month.year() && date.month() == m_month.month())
            shown.append(project);
    }
    return shown;
}

// Status and day must both fit. Comparing the day number alone is enough, because monthFiltered()
// has already fixed month and year.
QList<Project> ProjectsScreen::filtered() const
{
    QList<Project> shown;
    for (const Project &project : monthFiltered()) {
        if (m_filter != QLatin1String("all") && project.status != m_filter)
            continue;
        if (m_day && referenceDate(project).day() != *m_day)
            continue;
        shown.append(project);
    }
    return shown;
}

// Built from the month's projects without regard to the chosen status or day, so the marks stay
// put while the list is narrowed. Two projects on the 14th give that day two colours, in the order
// of m_projects.
QMap<int, QList<QColor>> ProjectsScreen::dotDays() const
{
    QMap<int, QList<QColor>> dots;
    for (const Project &project : monthFiltered())
        dots[referenceDate(project).day()].append(statusColour(project.status));
    return dots;
}

// Gives an empty list while the spinner or the empty page is up, even if m_projects holds matching
// entries.
QStringList ProjectsScreen::shownNames() const
{
    QStringList names;
    if (m_body->currentIndex() != ListPage)
        return names;
    for (const Project &project : filtered())
        names.append(project.name);
    return names;
}

QCoro::Task<> ProjectsScreen::load()
{
    QPointer<ProjectsScreen> self(this);
    // The optional tells a failed load, which has no value, from a successful one that returned an
    // empty list. The empty list must replace the old rows; the failure must not.
    std::optional<QList<Project>> loaded;
    try {
        loaded = co_await ProjectsService::getAll();
    } catch (const std::exception &) {
        loaded.reset(); // a failed load keeps the rows shown before
    }
    if (!self)
        co_return;
    if (loaded)
        m_projects = std::move(*loaded);
    // Cleared after a failure too, so the spinner does not run on.
    m_loading = false;
    rebuild();
}

// Any day of the month may be passed; it is brought back to the first. The picked day is dropped,
// since it was chosen in the month being left.
void ProjectsScreen::setMonth(const QDate &month)
{
    m_month = QDate(month.year(), month.month(), 1);
    m_day.reset();
    rebuild();
}

void ProjectsScreen::setStatusFilter(const QString &status)
{
    m_filter = status;
    rebuild();
}

void ProjectsScreen::tapDay(std::optional<int> day)
{
    // Tapping the picked day again clears it: with 14 picked, another 14 gives no day and the
    // whole month returns, while 15 moves the pick. An empty argument clears it as well.
    m_day = (day && m_day == day) ? std::nullopt : day;
    rebuild();
}

void ProjectsScreen::toggleCalendar()
{
    m_calendarShown = !m_calendarShown;
    rebuild();
}

void ProjectsScreen::rebuild()
{
    // The count covers the whole month, so it can exceed the number of rows when a status or day
    // is set.
    m_monthBar->setState({.month = m_month, .calendarVisible = m_calendarShown, .count = int(monthFiltered().size())});
    m_calendar->setState(m_month, dotDays(), m_day);
    m_calendarPanel->setVisible(m_calendarShown);
    // Chips are matched by object name, "chip_" plus the status, so "chip_active" is checked when
    // m_filter is "active".
    for (QAbstractButton *chip : m_chips->buttons())
        chip->setChecked(chip->objectName() == QStringLiteral("chip_") + m_filter);

    // The key handler lets go of the old rows before the layout is cleared, and rowFor() registers
    // the new ones.
    m_keys->clear();
    WorkParts::clearLayout(m_rows);
    const QList<Project> shown = filtered();
    for (const Project &project : shown)
        m_rows->addWidget(rowFor(project));
    m_rows->addStretch(1);
    // Loading is tested first, so an empty list is not reported before the first answer has
    // arrived.
    if (m_loading)
        m_body->setCurrentIndex(LoadingPage);
    else
        m_body->setCurrentIndex(shown.isEmpty() ? EmptyPage : ListPage);
    arrange();
}

QWidget *ProjectsScreen::rowFor(const Project &project)
{
    const QString id = project.id;
    auto open = [this, id] { navigate(QStringLiteral("/projects/") + id); };
    auto edit = [this, id] { navigate(QStringLiteral("/projects/") + id + QStringLiteral("/edit")); };
    // Captures the whole project by value, since the dialog needs its name as well as its id and a
    // reload may replace m_projects while the row's menu is open.
    auto remove = [this, project] { confirmDelete(project); };
    // A function and not a finished list, so that the long press and the menu button offer the
    // same entries from one place.
    auto entries = [open, edit, remove] {
        return QList<WorkParts::MenuEntry>{{QStringLiteral("Open"), open},
                                          {QStringLiteral("Edit"), edit},
                                          {QStringLiteral("Delete\u2026"), remove}};
    };

    auto *trailing = new QWidget;
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(10);
    auto *percent = new QLabel(QString::number(project.progressPercent()) + QStringLiteral("%"));
    percent->setObjectName(QStringLiteral("projectProgress"));
    AppTextStyles::apply(*percent, TextRole::CardTitle);
    trailingLayout->addWidget(percent);
    trailingLayout->addWidget(KtStatusBadge::fromStatus(project.status));

    // Reads like "No client · 2/5 tasks" for a project without a client and with two of its five
    // tasks completed.
    const QString subtitle = project.clientName.value_or(QStringLiteral("No client")) + QStringLiteral(" \u00b7 ")
        + QString::number(project.completedTasks()) + QStringLiteral("/") + QString::number(project.tasks.size())
        + QStringLiteral(" tasks");
    auto *card = new KtListCard(project.name, subtitle,
                                {.trailing = trailing,
                                 .accent = statusColour(project.status),
                                 .onTap = open,
                                 .onLongPress = [this, entries] {
                                     WorkParts::popupRowMenu(this, entries(), QCursor::pos());
                                 }});
    card->setObjectName(QStringLiteral("projectRow"));
    card->setProperty("projectId", id);
    card->setFocusPolicy(Qt::StrongFocus);
    // The menu button needs the card, and the card needs the trailing widget, so the button is
    // added last, to a layout that is already inside the card.
    trailingLayout->addWidget(WorkParts::rowMenuButton(card, entries));
    m_keys->add(card, open, remove);
    return card;
}

void ProjectsScreen::confirmDelete(const Project &project)
{
    // The project is passed by value into the coroutine's frame, so its name and id stay valid
    // through the dialog and the request even if a reload replaces the list.
    detach([](QPointer<ProjectsScreen> self, Project target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Project"),
            QStringLiteral("Delete ") + target.name + QStringLiteral("? This cannot be undone."));
        if (!self || !confirmed)
            co_return;
        try {
            co_await ProjectsService::delete_(target.id);
        } catch (const std::exception &) {
            co_return; // a failed delete changes nothing on the screen
        }
        // The list is read again instead of dropping the row here, and the screen is tested anew
        // because the delete was a further wait.
        if (self)
            co_await self->load();
    }(QPointer<ProjectsScreen>(this), project),
           this);
}

// At a width of 1200 the calendar stands to the left of the list, at 1199 above it. It depends on
// the width alone and can be run as often as needed.
void ProjectsScreen::arrange()
{
    const bool wide = width() >= kSideBySideWidth;
    m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_calendarPanel->setMinimumWidth(wide ? kCalendarWidth : 0);
    // Equal minimum and maximum pin the panel at 340 when it is beside the list. Above the list
    // the maximum has to be lifted again, or the panel would stay that narrow after the window
    // shrinks.
    m_calendarPanel->setMaximumWidth(wide ? kCalendarWidth : QWIDGETSIZE_MAX);
}

void ProjectsScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    arrange();
    // The floating button does not move with any layout, so it is placed anew for each new size.
    m_fab->place();
}

} // namespace kestrel

/*
 * Builds the fleet dashboard page: title bar buttons above a scrolling body of stat tiles, alerts,
 * vehicle cards and fuel rows. Data runs one way: load() fetches a snapshot into m_data, then
 * rebuild() throws the body away and makes it anew, so a change is shown by loading again and not
 * by editing widgets. Adding, assigning, deleting, booking and expiry updates run as detached
 * coroutines that open a dialog, make one change through fleet_calls and then await load(). The
 * page may be destroyed while such a coroutine waits, so each holds it in a QPointer and tests
 * that before using it again. A timer, running only between showEvent() and hideEvent(), repeats
 * the load.
 */
#include "app/fleet/fleet_dashboard_screen.h"

#include "app/back_office/hr_service.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/fleet/fleet_calls.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_labels.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// 300,000 ms is five minutes between automatic reloads.
constexpr std::chrono::milliseconds kRefreshInterval{300'000};
// Shared by all screens of the process and read once by each constructor, so it has to be set
// before the screen is built.
std::optional<std::chrono::milliseconds> s_intervalForTesting;

// Wide enough for two cards side by side.
constexpr int kTwoColumnWidth = 900;

// Red marks overdue alerts and orange upcoming ones, in the section count as well as the group
// captions; the stat tiles reuse the same tones.
const QColor kGreen(0x38, 0x8e, 0x3c);
const QColor kOrange(0xf5, 0x7c, 0x00);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kBlue(0x19, 0x76, 0xd2);
const QColor kDeepOrange(0xe6, 0x4a, 0x19);
const QColor kGrey(0x75, 0x75, 0x75);

// The fixed size keeps a layout from stretching or squeezing the icon. The label belongs to
// parent, which deletes it.
QLabel *iconLabel(const QString &icon, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(MaterialIcon::icon(icon, colour, side).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

} // namespace

// m_contentLayout is built on m_content, and members are initialised in the order of their
// declaration, so the class must declare m_content before m_contentLayout.
FleetDashboardScreen::FleetDashboardScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Fleet Management"), parent)
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("fleetDashboard"));

    m_bell = new QWidget(this);
    m_bell->setObjectName(QStringLiteral("alertBell"));
    m_bell->setToolTip(QStringLiteral("Alerts"));
    auto *bellLayout = new QHBoxLayout(m_bell);
    bellLayout->setContentsMargins(0, 0, 0, 0);
    bellLayout->setSpacing(2);
    bellLayout->addWidget(iconLabel(QStringLiteral("notifications"), AppColors::slate(), 22, m_bell));
    m_bellBadge = new QLabel(m_bell);
    m_bellBadge->setObjectName(QStringLiteral("alertBadge"));
    m_bellBadge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 0 5px; "
                                              "font-size: 11px; font-weight: 700;")
                                   .arg(kRed.name()));
    // Half of this height is the 8px radius in the style above, which gives the badge fully round
    // ends; change the two together.
    m_bellBadge->setFixedHeight(16);
    m_bellBadge->setAlignment(Qt::AlignCenter);
    m_bellBadge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bellLayout->addWidget(m_bellBadge, 0, Qt::AlignVCenter);
    // Hidden explicitly so that showing the page does not bring it up; rebuild() shows it once
    // there is an alert.
    m_bell->hide();
    addTitleAction(m_bell);
    addRefresh([this] { return load(); });
    // The click handler outlives this constructor, so it keeps its own copy of location; a
    // reference would dangle by the first click.
    const auto goButton = [this](const QString &icon, const QString &tip, const QString &location) {
        auto *button = new KtIconButton(icon, tip, this);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, location] { navigate(location); });
        addTitleAction(button);
    };
    goButton(QStringLiteral("map"), QStringLiteral("Live map"), QStringLiteral("/fleet/live-map"));
    goButton(QStringLiteral("person_search"), QStringLiteral("Report by driver"), QStringLiteral("/fleet/report-by-driver"));
    goButton(QStringLiteral("route"), QStringLiteral("Trips by companion"), QStringLiteral("/fleet/trips-by-companion"));
    auto *add = new KTButton(QStringLiteral("Add Vehicle"), {.action = [this] { showAddDialog(); }, .icon = QStringLiteral("add")});
    add->setObjectName(QStringLiteral("addVehicleButton"));
    add->setToolTip(QStringLiteral("Add Vehicle (Ctrl+N)"));
    addTitleAction(add);
    auto *ctrlN = new QShortcut(QKeySequence::New, this);
    // The shortcut fires only while the focus is on this page or one of its children, which leaves
    // the same keys free for other pages in the window.
    ctrlN->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrlN, &QShortcut::activated, this, &FleetDashboardScreen::showAddDialog);

    m_content->setObjectName(QStringLiteral("fleetContent"));
    m_contentLayout->setContentsMargins(0, 0, 8, 24);
    m_contentLayout->setSpacing(12);
    setScrollingBody(m_content);
    // The column count depends on the width of the content, not of the page, so it is the
    // content's resizes that are watched.
    m_content->installEventFilter(this);

    m_refreshTimer->setInterval(s_intervalForTesting.value_or(kRefreshInterval));
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // A tick while a load or an add runs waits for the next one.
        if (isVisible() && !isLoading())
            detach(load(), this);
    });
    setLoading(true);
    // The first load starts here without waiting for the page to be shown; the timer is not
    // started until showEvent().
    detach(load(), this);
}

// Affects screens built afterwards; running timers keep their interval. Passing nullopt brings
// back the five minutes.
void FleetDashboardScreen::setRefreshIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    s_intervalForTesting = interval;
}

bool FleetDashboardScreen::refreshTimerActive() const
{
    return m_refreshTimer->isActive();
}

void FleetDashboardScreen::showEvent(QShowEvent *event)
{
    ScreenPage::showEvent(event);
    // start() begins a full interval, so a page that comes back into view keeps its old rows until
    // the first tick, five minutes later by default, unless something else loads.
    m_refreshTimer->start();
}

void FleetDashboardScreen::hideEvent(QHideEvent *event)
{
    // No reloads while nobody looks.
    m_refreshTimer->stop();
    ScreenPage::hideEvent(event);
}

bool FleetDashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the event still goes to the base class, whose answer is
    // returned. placeCards() returns early while the column count stays the same, so a drag of the
    // window edge costs little.
    if (watched == m_content && event->type() == QEvent::Resize)
        placeCards();
    return ScreenPage::eventFilter(watched, event);
}

// Fetches a snapshot and shows it. Loads may overlap, and the one started last wins. Say a timer
// load takes generation 4 and a deletion then starts generation 5: when the first one returns, 4
// no longer equals 5 and it leaves without touching the page. A failure ends here as a message;
// callers that await this get no std::exception from the fetch and are not told of it.
QCoro::Task<> FleetDashboardScreen::load()
{
    // Taken before the first wait, as this may already be gone when the coroutine resumes. The
    // test below reads self first, because m_generation is itself a member of the page.
    QPointer<FleetDashboardScreen> self(this);
    const quint64 mine = ++m_generation;
    ++m_loadsStarted;
    setLoading(true);
    std::optional<FleetDashboardData> data;
    QString failure;
    QString sentence;
    try {
        data = co_await fleet_calls::dashboard();
    } catch (const std::exception &error) {
        // Two wordings of one error: failure goes into the passing message, sentence becomes the
        // subtitle of the full-page state in rebuild().
        failure = ErrorHelper::textOf(error);
        sentence = ErrorHelper::message(error);
    }
    // A load overtaken by a newer one shows nothing: its rows may predate a change made since.
    if (!self || mine != m_generation)
        co_return;
    // data is filled only when the fetch did not throw, so it doubles as the success flag.
    if (data) {
        m_data = std::move(*data);
        m_loadFailure.clear();
        // From now on a failed load only shows a message and leaves the last good rows in place.
        m_shownOnce = true;
        rebuild();
    } else {
        showMessage(QStringLiteral("Failed: ") + failure, true);
        if (!m_shownOnce) {
            // Nothing was ever read: say so rather than claim an empty fleet.
            m_loadFailure = QStringLiteral("Failed: ") + failure;
            m_loadSentence = sentence;
            rebuild();
        }
    }
    // Reached only by the newest load, so an overtaken one cannot end the loading state while its
    // successor is still running.
    setLoading(false);
}

// In the order of the snapshot's vehicles. The pointers hold until the next rebuild(), which
// deletes the cards, so callers should not keep them across a load.
QList<VehicleCard *> FleetDashboardScreen::cards() const
{
    return m_cards;
}

QList<FleetAlertCard *> FleetDashboardScreen::alertCards() const
{
    return m_content->findChildren<FleetAlertCard *>();
}

// Finds a tile through the "label" property that statTiles() sets. The result is empty when no
// tile matches, as on a page that has shown nothing but the failure or "No vehicles yet" state.
QString FleetDashboardScreen::statText(const QString &label) const
{
    for (auto *tile : m_content->findChildren<QWidget *>(QStringLiteral("statTile"))) {
        if (tile->property("label").toString() == label)
            return tile->findChild<QLabel *>(QStringLiteral("statValue"))->text();
    }
    return {};
}

// Makes the whole body from m_data and ends in one of three states: load failure, no vehicles, or
// the full dashboard. The first two return early, with no card grid.
void FleetDashboardScreen::rebuild()
{
    // These three are reset before the widgets go. Clearing m_cards drops pointers about to
    // dangle, a null m_cardGrid turns placeCards() into a no-op on resize, and zero columns match
    // no real count, so the next grid is laid out in full.
    m_cards.clear();
    m_cardGrid = nullptr;
    m_columns = 0;
    // takeAt() hands over the layout item but leaves its widget alive, so each is disposed of
    // separately; a stretch has no widget. The widgets use deleteLater() because one of them may
    // still be running the callback that led here.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The bell is updated before the early returns, so it follows the snapshot in the empty states
    // too.
    const int alertCount = static_cast<int>(m_data.alerts.size());
    m_bellBadge->setText(QString::number(alertCount));
    m_bell->setVisible(alertCount > 0);

    // Tested before the vehicle list, which is also empty when nothing was ever read. The "Failed:
    // " prefix keeps this string non-empty even if the error had no text.
    if (!m_loadFailure.isEmpty()) {
        m_contentLayout->addWidget(new KtEmptyState({.icon = QStringLiteral("cloud_off"),
                                                     .title = QStringLiteral("Could not load the fleet"),
                                                     .subtitle = m_loadSentence,
                                                     .actionLabel = QStringLiteral("Retry"),
                                                     .action = [this] { detach(load(), this); }},
                                                    m_content),
                                   1);
        return;
    }
    if (m_data.vehicles.isEmpty()) {
        m_contentLayout->addWidget(new KtEmptyState({.icon = QStringLiteral("directions_car"),
                                                     .title = QStringLiteral("No vehicles yet"),
                                                     .subtitle = QStringLiteral("Add vehicles to track your fleet"),
                                                     .actionLabel = QStringLiteral("Add Vehicle"),
                                                     .action = [this] { showAddDialog(); }},
                                                    m_content),
                                   1);
        return;
    }
    m_contentLayout->addWidget(statTiles());

    if (alertCount > 0) {
        // The split keeps the snapshot's order within each group.
        QList<AlertView> overdue;
        QList<AlertView> upcoming;
        for (const AlertView &alert : std::as_const(m_data.alerts))
            (alert.overdue ? overdue : upcoming).append(alert);
        // The count covers both groups, and a single overdue alert turns it red: one overdue and
        // three upcoming give a red 4.
        m_contentLayout->addWidget(sectionHeader(QStringLiteral("Alerts"), alertCount, overdue.isEmpty() ? kOrange : kRed));
        const auto group = [this](const QString &caption, const QString &icon, const QColor &colour,
                                  const QList<AlertView> &alerts) {
            auto *label = new QWidget(m_content);
            auto *row = new QHBoxLayout(label);
            row->setContentsMargins(0, 4, 0, 0);
            row->setSpacing(4);
            row->addWidget(iconLabel(icon, colour, 14, label));
            auto *text = new QLabel(caption, label);
            text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(colour.name()));
            row->addWidget(text);
            row->addStretch(1);
            m_contentLayout->addWidget(label);
            // The callbacks copy the alert or its vehicle id, since the next load replaces
            // m_data.alerts and would leave references dangling.
            for (const AlertView &alert : alerts)
                m_contentLayout->addWidget(new FleetAlertCard(
                    alert, [this, alert] { runAlertAction(alert); }, [this, id = alert.vehicleId] { openVehicle(id); },
                    m_content));
        };
        if (!overdue.isEmpty())
            group(QStringLiteral("OVERDUE"), QStringLiteral("error"), kRed, overdue);
        if (!upcoming.isEmpty())
            group(QStringLiteral("UPCOMING"), QStringLiteral("warning"), kOrange, upcoming);
    }

    m_contentLayout->addWidget(sectionHeader(QStringLiteral("Vehicles"), m_data.totalVehicles, std::nullopt));
    auto *grid = new QWidget(m_content);
    grid->setObjectName(QStringLiteral("vehicleGrid"));
    m_cardGrid = new QGridLayout(grid);
    m_cardGrid->setContentsMargins(0, 0, 0, 0);
    m_cardGrid->setHorizontalSpacing(12);
    m_cardGrid->setVerticalSpacing(10);
    for (const VehicleCardView &vehicle : std::as_const(m_data.vehicles)) {
        const QString id = vehicle.id;
        // The card is a child of grid, so rebuild() need only delete grid to be rid of all cards.
        // The actions carry copies of the vehicle, as m_data may be replaced while a dialog is
        // open.
        auto *card = new VehicleCard(vehicle,
                                     {.onTap = [this, id] { openVehicle(id); },
                                      .onAssign = [this, vehicle] { assignDriver(vehicle); },
                                      .onDelete = [this, vehicle] { confirmDelete(vehicle); }},
                                     grid);
        m_cards.append(card);
    }
    // Has to follow the loop, as it lays out what is in m_cards. With m_columns at 0 this call
    // always places the cards.
    placeCards();
    m_contentLayout->addWidget(grid);

    auto *fuelHeader = new QWidget(m_content);
    auto *fuelRowLayout = new QHBoxLayout(fuelHeader);
    fuelRowLayout->setContentsMargins(0, 8, 0, 0);
    auto *fuelTitle = new QLabel(QStringLiteral("Fuel Expenses"), fuelHeader);
    fuelTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    fuelRowLayout->addWidget(fuelTitle);
    fuelRowLayout->addStretch(1);
    // The snapshot's own all-time figure, not a sum of the rows below.
    auto *total = new QLabel(fleet_labels::fuelTotalText(m_data.allTimeFuelTotal), fuelHeader);
    total->setObjectName(QStringLiteral("fuelTotal"));
    total->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(kDeepOrange.name()));
    fuelRowLayout->addWidget(total);
    m_contentLayout->addWidget(fuelHeader);
    if (m_data.fuel.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No fuel logs recorded yet."), m_content);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
        m_contentLayout->addWidget(none);
    }
    for (const FuelRowView &fuel : std::as_const(m_data.fuel))
        m_contentLayout->addWidget(fuelRow(fuel));
    // Takes up spare height, so that a short dashboard stays at the top instead of spreading out.
    m_contentLayout->addStretch(1);
}

// Arranges the cards row by row in one or two columns. A content width of 899 gives one column,
// 900 gives two; with two, the card at index 3 goes to row 1, column 1, and index 4 to row 2,
// column 0.
void FleetDashboardScreen::placeCards()
{
    if (!m_cardGrid)
        return;
    const int columns = m_content->width() >= kTwoColumnWidth ? 2 : 1;
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget() only takes a card out of its cell; it stays alive and a child of the grid
    // widget. All cells are emptied before any is filled again.
    for (VehicleCard *card : std::as_const(m_cards))
        m_cardGrid->removeWidget(card);
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cardGrid->addWidget(m_cards.at(i), static_cast<int>(i / columns), static_cast<int>(i % columns), Qt::AlignTop);
    // Both columns are set each time because the grid remembers a stretch: after a change from two
    // columns to one, column 1 would otherwise still claim half the width.
    for (int c = 0; c < 2; ++c)
        m_cardGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

// Makes the tiles from m_data and leaves it to the caller to add them to the layout.
QWidget *FleetDashboardScreen::statTiles()
{
    auto *tiles = new QWidget(m_content);
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    const int alerts = static_cast<int>(m_data.alerts.size());
    struct Tile {
        QString label;
        QString value;
        QString icon;
        QColor colour;
    };
    // List order is screen order, three to a row. The labels are also the keys that statText()
    // searches by, so a reworded label changes its callers as well.
    const QList<Tile> all = {
        {QStringLiteral("Vehicles"), QString::number(m_data.totalVehicles), QStringLiteral("directions_car"), AppColors::primary()},
        {QStringLiteral("Active"), QString::number(m_data.activeVehicles), QStringLiteral("check_circle_outline"), kGreen},
        {QStringLiteral("In Service"), QString::number(m_data.inService), QStringLiteral("build_circle"), kOrange},
        {QStringLiteral("Active Trips"), QString::number(m_data.activeTrips), QStringLiteral("route"), kBlue},
        {QStringLiteral("Fuel (Month)"), fleet_labels::monthFuelText(m_data.monthFuelSpend), QStringLiteral("local_gas_station"), kDeepOrange},
        {QStringLiteral("Alerts"), QString::number(alerts), QStringLiteral("warning"), alerts > 0 ? kRed : kGrey},
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Tile &tile = all.at(i);
        auto *card = new QFrame(tiles);
        card->setObjectName(QStringLiteral("statTile"));
        card->setProperty("label", tile.label);
        // The selector names the tile because QLabel is itself a QFrame: a plain QFrame rule would
        // draw the border around the labels inside too.
        card->setStyleSheet(QStringLiteral("QFrame#statTile { background: white; border: 1px solid %1; border-radius: 12px; }")
                                .arg(AppColors::borderSubtle().name()));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(iconLabel(tile.icon, tile.colour, 22, card));
        auto *value = new QLabel(tile.value, card);
        value->setObjectName(QStringLiteral("statValue"));
        value->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(tile.colour.name()));
        top->addWidget(value);
        top->addStretch(1);
        column->addLayout(top);
        auto *label = new QLabel(tile.label, card);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(AppColors::muted().name()));
        column->addWidget(label);
        // Index 4, for example, lands in row 1, column 1.
        grid->addWidget(card, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    return tiles;
}

// The count pill is left out at zero. Without a colour it takes the primary one.
QWidget *FleetDashboardScreen::sectionHeader(const QString &title, int count, std::optional<QColor> colour)
{
    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    auto *name = new QLabel(title, header);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    row->addWidget(name);
    if (count > 0) {
        const QColor tone = colour.value_or(AppColors::primary());
        auto *pill = new QLabel(QString::number(count), header);
        pill->setObjectName(QStringLiteral("sectionCount"));
        pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 8px; font-weight: 700;")
                                .arg(tone.name(), AppColors::css(tone, 0.12)));
        row->addWidget(pill);
    }
    row->addStretch(1);
    return header;
}

QWidget *FleetDashboardScreen::fuelRow(const FuelRowView &fuel)
{
    auto *row = new QFrame(m_content);
    row->setObjectName(QStringLiteral("fuelRow"));
    row->setStyleSheet(QStringLiteral("QFrame#fuelRow { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(AppColors::borderSubtle().name()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(QStringLiteral("local_gas_station"), kDeepOrange, 22, row));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    // A fuel log without a registration still gets its row, under the plain title "Vehicle".
    auto *title = new QLabel(fuel.registration.value_or(QStringLiteral("Vehicle")), row);
    title->setObjectName(QStringLiteral("fuelTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    names->addWidget(title);
    auto *subtitle = new QLabel(fleet_labels::fuelRowSubtitle(fuel.station, fuel.fuelType, fuel.litres), row);
    subtitle->setObjectName(QStringLiteral("fuelSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    names->addWidget(subtitle);
    layout->addLayout(names, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(1);
    auto *amount = new QLabel(MoneyFormat::list(fuel.totalCost), row);
    amount->setObjectName(QStringLiteral("fuelAmount"));
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    right->addWidget(amount, 0, Qt::AlignRight);
    QDateTime filled = QDateTime::fromString(fuel.filledAt, Qt::ISODateWithMs);
    // A timestamp that cannot be parsed drops the date and leaves the amount alone.
    if (filled.isValid()) {
        // A time with a UTC mark or offset is moved to the local zone before its day is taken:
        // 23:30 UTC is already the next day at UTC+2. A time without one is parsed as local and
        // used as it stands.
        if (filled.timeSpec() != Qt::LocalTime)
            filled = filled.toTimeZone(Clock::localZone());
        auto *date = new QLabel(fleet_labels::shortDate(filled.date()), row);
        date->setObjectName(QStringLiteral("fuelDate"));
        date->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppColors::muted().name()));
        right->addWidget(date, 0, Qt::AlignRight);
    }
    layout->addLayout(right);
    return row;
}

void FleetDashboardScreen::openVehicle(const QString &vehicleId)
{
    navigate(QStringLiteral("/fleet/vehicle/") + vehicleId);
}

void FleetDashboardScreen::showAddDialog()
{
    // The coroutine is a lambda without captures, and all it needs comes in as parameters.
    // Parameters are copied into the coroutine's frame, while captures would live in the lambda
    // object, which is gone after the first suspension. The other actions below follow the same
    // pattern.
    detach(
        [](QPointer<FleetDashboardScreen> self) -> QCoro::Task<> {
            auto *dialog = new AddVehicleDialog(self);
            const QVariant answer = co_await FormDialog::askValue(dialog);
            // A dialog closed without an input gives no NewVehicleInput, and the action ends with
            // nothing changed.
            if (!self || !answer.canConvert<NewVehicleInput>())
                co_return;
            const NewVehicleInput input = answer.value<NewVehicleInput>();
            // Raised during the request so that timer ticks are skipped. On success it stays up
            // for load() to clear; the failure branch must clear it itself.
            self->setLoading(true);
            QString failure;
            try {
                co_await fleet_calls::addVehicle(input);
            } catch (const std::exception &error) {
                failure = ErrorHelper::textOf(error);
            }
            if (!self)
                co_return;
            // failure stays null unless the catch block sets it. isNull() rather than isEmpty()
            // lets an error with an empty, non-null text still count as a failure.
            if (!failure.isNull()) {
                self->showMessage(QStringLiteral("Failed to add vehicle: ") + failure, true, std::chrono::seconds(8));
                self->setLoading(false);
                co_return;
            }
            co_await self->load();
        }(this),
        this);
}

void FleetDashboardScreen::assignDriver(const VehicleCardView &vehicle)
{
    // The vehicle is passed by value, since a reload may delete the card it came from while the
    // team list or the dialog is awaited.
    detach(
        [](QPointer<FleetDashboardScreen> self, VehicleCardView car) -> QCoro::Task<> {
            QList<TeamMember> members;
            try {
                members = co_await HrService::getAll(true);
            } catch (const std::exception &) {
                members.clear(); // the dialog still opens, with its "none found" line
            }
            if (!self)
                co_return;
            auto *dialog = new AssignDriverDialog(car.registration, car.assignedDriverId, members, self);
            const QVariant answer = co_await FormDialog::askValue(dialog);
            if (!self || !answer.isValid())
                co_return;
            // Three answers are told apart: an invalid one has ended the action above, kUnassign
            // leaves driverId empty to remove the driver, and any other text is the id of the new
            // driver.
            std::optional<QString> driverId;
            if (answer.toString() != AssignDriverDialog::kUnassign)
                driverId = answer.toString();
            QString failure;
            try {
                co_await fleet_calls::assignDriver(car.id, driverId);
            } catch (const std::exception &error) {
                failure = ErrorHelper::textOf(error);
            }
            if (!self)
                co_return;
            if (!failure.isNull()) {
                self->showMessage(QStringLiteral("Failed: ") + failure, true);
                co_return;
            }
            // The page is reloaded before the confirmation appears, and as load() waits too, self
            // has to be tested once more after it.
            co_await self->load();
            if (self)
                self->showMessage(driverId ? QStringLiteral("Driver assigned") : QStringLiteral("Driver unassigned"));
        }(this, vehicle),
        this);
}

void FleetDashboardScreen::confirmDelete(const VehicleCardView &vehicle)
{
    // Only the id and the registration are copied: one for the call, the other for the question.
    // The card goes away through the reload, not by being removed here.
    detach(
        [](QPointer<FleetDashboardScreen> self, QString id, QString registration) -> QCoro::Task<> {
            const bool confirmed = co_await showDeleteConfirmationDialog(
                self, QStringLiteral("Delete Vehicle"), QStringLiteral("Permanently delete ") + registration + QStringLiteral("?"));
            if (!confirmed || !self)
                co_return;
            QString failure;
            try {
                co_await fleet_calls::deleteVehicle(id);
            } catch (const std::exception &error) {
                failure = ErrorHelper::textOf(error);
            }
            if (!self)
                co_return;
            if (!failure.isNull()) {
                self->showMessage(QStringLiteral("Delete failed: ") + failure, true);
                co_return;
            }
            co_await self->load();
        }(this, vehicle.id, vehicle.registration),
        this);
}

// Picks the response by alert type: service alerts open a booking sheet, licence and insurance
// expiry open a date sheet, and any other type opens the vehicle. Both sheets stay open while
// saving and close only on success, so a failed save can be tried again from the same sheet.
void FleetDashboardScreen::runAlertAction(const AlertView &alert)
{
    const QString title = fleet_labels::alertTitle(alert.vehicle, alert.vehicleDesc);
    // Copied because alert belongs to the callback of a card, which a reload may delete while the
    // sheet is still open.
    const QString vehicleId = alert.vehicleId;
    if (alert.type == u"service_due" || alert.type == u"service_odo") {
        auto *dialog = new ServiceBookingDialog(title, alert.date, alert.overdue, this);
        connect(dialog, &ServiceBookingDialog::viewVehicleRequested, this, [this, vehicleId] { openVehicle(vehicleId); });
        // The save runs from the button's click, not from the dialog's answer, which is what lets
        // the sheet outlast a failed request. Page and sheet can each go away during the wait, so
        // each has its own QPointer and its own test.
        connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, dialog, vehicleId] {
            detach(
                [](QPointer<FleetDashboardScreen> self, QPointer<ServiceBookingDialog> sheet, QString id) -> QCoro::Task<> {
                    // Read before the first wait, so the request carries the values as they were
                    // at the click.
                    const ServiceBookingInput input = sheet->input();
                    sheet->setSaving(true);
                    QString failure;
                    try {
                        co_await fleet_calls::bookService(id, input);
                    } catch (const std::exception &error) {
                        failure = ErrorHelper::textOf(error);
                    }
                    if (!failure.isNull()) {
                        if (self)
                            self->showMessage(QStringLiteral("Failed: ") + failure, true);
                        if (sheet)
                            sheet->setSaving(false);
                        co_return;
                    }
                    if (sheet)
                        sheet->accept();
                    if (!self)
                        co_return;
                    co_await self->load();
                    if (self)
                        self->showMessage(QStringLiteral("Service booking created"));
                }(this, dialog, vehicleId),
                this);
        });
        // Opens the sheet once its signals are connected. The answer is not used, since the click
        // handler above does the saving.
        detach(FormDialog::askValue(dialog), this);
        return;
    }
    if (alert.type == u"license_expiry" || alert.type == u"insurance_expiry") {
        auto *dialog = new ExpiryUpdateDialog(title, alert.date, alert.overdue, alert.type, this);
        connect(dialog, &ExpiryUpdateDialog::viewVehicleRequested, this, [this, vehicleId] { openVehicle(vehicleId); });
        connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, dialog, vehicleId] {
            // Without a chosen date the click does nothing and the sheet stays open; the check
            // also guards the dereference of newDate() below.
            if (!dialog->newDate())
                return;
            // Column, date and label are read from the sheet at the click and passed by value. The
            // label is needed for the message after the reload, when the sheet has been accepted
            // and may no longer exist.
            detach(
                [](QPointer<FleetDashboardScreen> self, QPointer<ExpiryUpdateDialog> sheet, QString id, QString column,
                   QDate date, QString label) -> QCoro::Task<> {
                    sheet->setSaving(true);
                    QString failure;
                    try {
                        co_await fleet_calls::setVehicleDate(id, column, date);
                    } catch (const std::exception &error) {
                        failure = ErrorHelper::textOf(error);
                    }
                    if (!failure.isNull()) {
                        if (self)
                            self->showMessage(QStringLiteral("Failed: ") + failure, true);
                        if (sheet)
                            sheet->setSaving(false);
                        co_return;
                    }
                    if (sheet)
                        sheet->accept();
                    if (!self)
                        co_return;
                    co_await self->load();
                    if (self)
                        self->showMessage(label + QStringLiteral(" updated"));
                }(this, dialog, vehicleId, dialog->column(), *dialog->newDate(), dialog->label()),
                this);
        });
        detach(FormDialog::askValue(dialog), this);
        return;
    }
    // An alert type with no sheet of its own still leads somewhere: to its vehicle.
    openVehicle(vehicleId);
}

} // namespace kestrel

/*
 * Shows the members on duty as map pins, as a strip of cards and as an overlay listing those
 * without a position, all rebuilt from m_data after a load. The constructor builds the widgets,
 * asks for the own position and starts initRealtime, which loads once and then subscribes to
 * presence changes; each change starts another load. While the channel is not joined after an
 * error, a timer starts the loads instead. Loads can overlap, so m_generation lets only the newest
 * one touch the screen. Coroutines and channel callbacks hold a QPointer, because the screen may
 * be closed while they wait.
 */
#include "app/fleet/live_map/fleet_live_map_screen.h"

#include "app/core/app_data_folder.h"
#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/supabase_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/material_icon.h"
#include "platform/maps/map_view.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/supabase_client.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGeoPositionInfoSource>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kestrel {

namespace {

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kLightGreen(0xe8, 0xf5, 0xe9);
const QColor kOrange(0xef, 0x6c, 0x00);
const QColor kBlue(0x15, 0x65, 0xc0);
// Eight seconds between loads while polling, unless s_pollInterval overrides it.
constexpr std::chrono::milliseconds kPollInterval{8000};
constexpr int kStripHeight = 112;
constexpr int kCardWidth = 250;

// Both overrides are shared by all screens of the process. While they are empty, kPollInterval and
// the realtime connection of the Supabase client are used.
std::optional<std::chrono::milliseconds> s_pollInterval;
std::function<supabase::RealtimeClient *()> s_realtime;

// The style rule selects by object name, so a label renamed later would lose its look.
QLabel *pill(const QString &objectName, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("QLabel#%1 { color: white; background: %2; border-radius: 11px; padding: 3px 10px;"
                                        " font-weight: 600; font-size: 12px; }")
                             .arg(objectName, colour.name()));
    return label;
}

QLabel *iconLabel(const QString &icon, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(MaterialIcon::icon(icon, colour, side).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

QLabel *dot(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(8, 8);
    // A radius of half the side turns the 8 px square into a circle.
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(kGreen.name()));
    return label;
}

// A strip card: green ground and border for a located member; it lifts while hovered when it can be tapped.
class StripCard : public KTCard {
public:
    StripCard(bool located, QWidget *parent)
        : KTCard(nullptr, KTCardOptions{std::nullopt, QMargins(12, 10, 12, 10), QMargins(), {}, 12}, parent)
        , m_located(located)
    {
        setObjectName(QStringLiteral("liveMapCard"));
        setLiftDistance(3);
    }

protected:
    CardLook look() const override
    {
        CardLook base = KTCard::look();
        if (m_located) {
            base.fill = kLightGreen;
            base.border = kGreen;
            // The border grows with the hover lift: a progress of 0 gives 1.2, 0.5 gives 1.5 and 1
            // gives 1.8.
            base.borderWidth = 1.2 + 0.6 * liftProgress();
        }
        return base;
    }

private:
    bool m_located;
};

} // namespace

// Takes effect the next time startPoll starts the timer; a timer already running keeps its
// interval.
void FleetLiveMapScreen::setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    s_pollInterval = interval;
}

// The function is called by initRealtime once the company is known. Its result is used without a
// null check, so it must return a client.
void FleetLiveMapScreen::setRealtimeForTesting(std::function<supabase::RealtimeClient *()> realtime)
{
    s_realtime = std::move(realtime);
}

FleetLiveMapScreen::FleetLiveMapScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Fleet Live Map"), Body::Swapped, parent)
    , m_pollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("fleetLiveMap"));
    // A refresh by hand runs the same load as the timer and the channel, so the same generation
    // check applies to it.
    addRefresh([this] { return load(); });
    m_onDuty = pill(QStringLiteral("onDutyPill"), kGreen, this);
    m_onDuty->setText(onDutyText());
    addTitleAction(m_onDuty);
    m_vehicles = pill(QStringLiteral("vehiclesPill"), kBlue, this);
    m_vehicles->hide();
    addTitleAction(m_vehicles);

    auto *body = new QWidget;
    // Page 0 is the empty state and page 1 the map with the strip. rebuild switches by these
    // indexes, so the order of the two addWidget calls matters.
    m_pages = new QStackedLayout(body);
    auto *empty = new KtEmptyState({QStringLiteral("people"), QStringLiteral("No employees currently on duty"),
                                    QStringLiteral("Employees will appear here when they clock in"), {}, {}},
                                   body);
    empty->setObjectName(QStringLiteral("liveMapEmpty"));
    m_pages->addWidget(empty);

    auto *content = new QWidget(body);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_mapArea = new QWidget(content);
    auto *mapLayout = new QVBoxLayout(m_mapArea);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    maps::MapOptions options;
    options.urlTemplate = BuildSettings::mapTileUrl();
    options.attribution = BuildSettings::mapTileAttribution();
    options.cacheFolder = AppDataFolder::filePath(QStringLiteral("map_tiles"));
    m_map = new maps::MapView(options, m_mapArea);
    mapLayout->addWidget(m_map);
    // The overlays created below are children of the map area but not in its layout, so
    // eventFilter has to place them again whenever the area is resized.
    m_mapArea->installEventFilter(this);
    column->addWidget(m_mapArea, 1);
    connect(m_map, &maps::MapView::markerClicked, this, &FleetLiveMapScreen::showMember);

    // The panel of members without a position, and the pill it folds into.
    m_noGpsPanel = new QFrame(m_mapArea);
    m_noGpsPanel->setObjectName(QStringLiteral("noGpsPanel"));
    m_noGpsPanel->setStyleSheet(QStringLiteral("QFrame#noGpsPanel { background: white; border: 1px solid %1; border-radius: 12px; }")
                                    .arg(AppColors::borderSubtle().name()));
    auto *panelColumn = new QVBoxLayout(m_noGpsPanel);
    panelColumn->setContentsMargins(12, 8, 8, 10);
    panelColumn->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(iconLabel(QStringLiteral("location_off"), kOrange, 18, m_noGpsPanel));
    auto *title = new QLabel(QStringLiteral("No GPS location"), m_noGpsPanel);
    title->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
    heading->addWidget(title, 1);
    auto *close = new QToolButton(m_noGpsPanel);
    close->setObjectName(QStringLiteral("noGpsClose"));
    close->setIcon(MaterialIcon::icon(QStringLiteral("close"), AppColors::slate(), 16));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // Closing only folds the panel into the pill. The flag outlives later loads, so a refresh does
    // not open the panel again.
    connect(close, &QToolButton::clicked, this, [this] {
        m_showNoGpsPanel = false;
        rebuildNoGps();
    });
    heading->addWidget(close);
    panelColumn->addLayout(heading);
    m_noGpsRows = new QWidget(m_noGpsPanel);
    m_noGpsRows->setStyleSheet(QStringLiteral("border: none;"));
    // The layout attaches itself to its parent here; rebuildNoGps later fetches it from the widget
    // to empty and refill it.
    new QVBoxLayout(m_noGpsRows);
    m_noGpsRows->layout()->setContentsMargins(0, 0, 0, 0);
    m_noGpsRows->layout()->setSpacing(4);
    panelColumn->addWidget(m_noGpsRows);

    auto *noGpsPill = new QPushButton(m_mapArea);
    noGpsPill->setObjectName(QStringLiteral("noGpsPill"));
    noGpsPill->setCursor(Qt::PointingHandCursor);
    noGpsPill->setIcon(MaterialIcon::icon(QStringLiteral("location_off"), Qt::white, 16));
    noGpsPill->setStyleSheet(QStringLiteral("QPushButton#noGpsPill { color: white; background: %1; border: none; border-radius: 12px; min-height: 18px;"
                                            " padding: 5px 12px; font-weight: 600; }")
                                 .arg(kOrange.name()));
    connect(noGpsPill, &QPushButton::clicked, this, [this] {
        m_showNoGpsPanel = true;
        rebuildNoGps();
    });
    m_noGpsPill = noGpsPill;

    auto *recentre = new QToolButton(m_mapArea);
    recentre->setObjectName(QStringLiteral("recentre"));
    recentre->setToolTip(QStringLiteral("My location"));
    recentre->setIcon(MaterialIcon::icon(QStringLiteral("my_location"), AppColors::primary(), 20));
    recentre->setFixedSize(40, 40);
    recentre->setCursor(Qt::PointingHandCursor);
    recentre->setStyleSheet(QStringLiteral("QToolButton#recentre { background: white; border: 1px solid %1; border-radius: 20px; }"
                                           " QToolButton#recentre:hover { background: #f2f2f2; }")
                                .arg(AppColors::borderSubtle().name()));
    connect(recentre, &QToolButton::clicked, this, &FleetLiveMapScreen::recentre);
    m_recentre = recentre;

    // The strip scrolls sideways; the wheel moves it too.
    auto *strip = new QScrollArea(content);
    strip->setObjectName(QStringLiteral("liveMapStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is 126: a card of 102 and the layout margins of 4 and 6 take 112, which leaves 14
    // where the scroll bar can appear.
    strip->setFixedHeight(kStripHeight + 14);
    strip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_stripContent = new QWidget;
    m_stripLayout = new QHBoxLayout(m_stripContent);
    m_stripLayout->setContentsMargins(2, 4, 2, 6);
    m_stripLayout->setSpacing(10);
    strip->setWidget(m_stripContent);
    // A scroll area gets its wheel events through the viewport, so the filter goes there and not
    // on the strip.
    strip->viewport()->installEventFilter(this);
    column->addWidget(strip);

    m_pages->addWidget(content);
    setBody(body);
    setLoading(true);

    // A tick does not wait for the load before it. If one takes longer than the interval, the next
    // starts beside it and the older result is dropped.
    connect(m_pollTimer, &QTimer::timeout, this, [this] { detach(load(), this); });

    // These two come last because their results reach into the map, the overlays and the strip,
    // which must all exist by then.
    initLocation();
    detach(initRealtime(), this);
}

FleetLiveMapScreen::~FleetLiveMapScreen()
{
    m_pollTimer->stop();
    // The channel belongs to the realtime client, which can outlive this screen. The task is
    // therefore tied to the client and not to the screen being destroyed, and it is skipped when
    // the client is already gone.
    if (m_channel && m_realtime)
        detach(m_realtime->removeChannel(m_channel), m_realtime.data());
}

QString FleetLiveMapScreen::onDutyText() const
{
    return QStringLiteral("%1 on duty").arg(m_data.members.size());
}

bool FleetLiveMapScreen::pollActive() const
{
    return m_pollTimer->isActive();
}

// Finds the cards by the name that StripCard gives itself. rebuildStrip deletes old cards at once,
// so none of them turn up here.
QList<KTCard *> FleetLiveMapScreen::stripCards() const
{
    return m_stripContent->findChildren<KTCard *>(QStringLiteral("liveMapCard"));
}

// Every call takes a new number before it waits. If loads 4 and 5 overlap and 5 finishes first, 4
// then finds m_generation at 5 and leaves without changing anything, whether it succeeded or
// failed.
QCoro::Task<> FleetLiveMapScreen::load()
{
    QPointer<FleetLiveMapScreen> self(this);
    const quint64 generation = ++m_generation;
    ++m_loadsStarted;
    std::optional<LiveMapData> loaded;
    bool failed = false;
    try {
        loaded = co_await FleetPresenceService::load();
    } catch (const std::exception &) {
        failed = true;
    }
    // A newer load started meanwhile: it decides what is shown.
    if (!self || generation != self->m_generation)
        co_return;
    if (!loaded && !failed)
        co_return; // no company: nothing changes
    // After a failure m_data keeps the last members that were loaded. The rebuild still runs and
    // the loading state ends, so a first load that fails shows the empty page.
    if (loaded)
        m_data = std::move(*loaded);
    m_loaded = true;
    rebuild();
    setLoading(false);
}

// Runs once per screen. The first load is awaited before the channel is set up, so members can be
// shown without waiting for the connection, and a failure in the setup leads to the poll.
QCoro::Task<> FleetLiveMapScreen::initRealtime()
{
    QPointer<FleetLiveMapScreen> self(this);
    co_await load();
    if (!self)
        co_return;
    bool failed = false;
    try {
        const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
        if (!self)
            co_return;
        // Thrown only to reach the catch below, so that a missing company takes the same way to
        // the poll as a failed request.
        if (!companyId)
            throw std::runtime_error("no company");
        supabase::RealtimeClient *realtime = nullptr;
        if (s_realtime) {
            realtime = s_realtime();
        } else {
            // Getting the client may suspend, so the screen has to be checked again afterwards;
            // the override above returns at once and needs no check.
            supabase::SupabaseClient *client = co_await SupabaseService::getClient();
            if (!self)
                co_return;
            realtime = &client->realtime();
        }
        supabase::RealtimeChannel *channel = realtime->channel(QStringLiteral("fleet_presence_map"));
        // Still leaving for a screen closed a moment ago: it cannot be joined again.
        if (channel->state() != supabase::RealtimeChannel::State::Closed)
            throw std::runtime_error("channel busy");
        // Stored only after the state check. The destructor removes whatever m_channel holds, and
        // a busy channel is not this screen's to remove.
        m_realtime = realtime;
        m_channel = channel;
        // Only this company's rows: the server would drop others' anyway, and need not judge them.
        channel->onPostgresChanges(supabase::PostgresChangeEvent::All, QStringLiteral("public"),
                                   QStringLiteral("companion_presence"), QStringLiteral("company_id=eq.") + *companyId,
                                   [self](const supabase::PostgresChangePayload &) {
                                       // The payload is not used: any insert, update or delete
                                       // leads to a full load, so there is no merging of single
                                       // rows into m_data.
                                       if (self)
                                           detach(self->load(), self.data());
                                   });
        // Supabase sends the wanted changes along with the join, so the change handler has to be
        // registered before this call.
        channel->subscribe([self](supabase::RealtimeChannel::Status status, const QString &) {
            if (!self)
                return;
            // The callback can run many times as the connection comes and goes. Once joined,
            // changes start the loads and the timer would only repeat them.
            if (status == supabase::RealtimeChannel::Status::Subscribed) {
                self->m_channelJoined = true;
                self->m_pollTimer->stop();
            } else if (status == supabase::RealtimeChannel::Status::TimedOut
                       || status == supabase::RealtimeChannel::Status::ChannelError) {
                // The channel keeps retrying; the poll covers the gap and stops once it joins.
                self->m_channelJoined = false;
                self->startPoll();
            }
        });
    } catch (const std::exception &) {
        failed = true;
    }
    // Nothing tries the setup again, so when it failed before subscribing, the poll goes on until
    // the screen is closed.
    if (failed && self)
        startPoll();
}

void FleetLiveMapScreen::startPoll()
{
    // Starting a running QTimer begins its interval anew. Errors arriving faster than the interval
    // would then keep it from firing at all.
    if (m_pollTimer->isActive())
        return;
    m_pollTimer->start(s_pollInterval.value_or(kPollInterval));
}

// Called by the constructor, and again by recentre while no position is known. The source is
// created and connected once; if there was none, the next call looks again.
void FleetLiveMapScreen::initLocation()
{
    // No positioning source on this machine, or one that fails: no own position, silently.
    if (!m_positions) {
        m_positions = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_positions)
            return;
        m_positions->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        connect(m_positions, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            if (!info.isValid())
                return;
            // A valid position also moves the map. If it arrives before the first rebuild with
            // members, startCamera takes it into account; if later, it replaces the view shown at
            // that moment.
            m_myPosition = GeoPoint{info.coordinate().latitude(), info.coordinate().longitude()};
            m_map->moveTo(m_myPosition->lat, m_myPosition->lng, live_map::kFocusZoom);
        });
    }
    // Asks for a single position and gives up after 15000 ms. Nothing listens for the failure, so
    // m_myPosition stays as it was.
    m_positions->requestUpdate(15000);
}

void FleetLiveMapScreen::rebuild()
{
    m_onDuty->setText(onDutyText());
    m_vehicles->setText(QStringLiteral("%1 vehicles").arg(m_data.driversWithVehicle));
    m_vehicles->setVisible(m_data.driversWithVehicle > 0);
    // Without members the method stops here. Pins, panel and strip keep their old content on the
    // hidden page until a later load brings members.
    if (m_data.members.isEmpty()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    // The start view is chosen once, at the first rebuild that has members. Doing it on each load
    // would pull the map away from where the user has moved it.
    if (!m_cameraSet) {
        const MapCamera camera = live_map::startCamera(m_data.members, m_myPosition);
        m_map->moveTo(camera.centre.lat, camera.centre.lng, camera.zoom);
        m_cameraSet = true;
    }
    QList<maps::MapMarker> markers;
    const QPixmap pin = MaterialIcon::icon(QStringLiteral("person_pin_circle"), kGreen, 34).pixmap(34, 34);
    for (const OnDutyMember &member : std::as_const(m_data.members)) {
        if (!member.position)
            continue;
        maps::MapMarker marker;
        // The map hands this id back through markerClicked, and showMember looks the member up by
        // it.
        marker.id = member.memberId;
        marker.lat = member.position->lat;
        marker.lng = member.position->lng;
        marker.label = live_map::markerLabel(member);
        marker.color = kGreen;
        marker.icon = pin;
        markers.append(marker);
    }
    m_map->setMarkers(markers);
    rebuildNoGps();
    rebuildStrip();
}

void FleetLiveMapScreen::rebuildNoGps()
{
    QLayout *rows = m_noGpsRows->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive under the parent, so the two
        // are deleted separately.
        delete item->widget();
        delete item;
    }
    int without = 0;
    for (const OnDutyMember &member : std::as_const(m_data.members)) {
        if (member.position)
            continue;
        ++without;
        auto *row = new QWidget(m_noGpsRows);
        row->setObjectName(QStringLiteral("noGpsRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(dot(row));
        auto *name = new QLabel(member.name, row);
        name->setObjectName(QStringLiteral("noGpsName"));
        // A name is data. Left to itself, QLabel would guess the format and could render markup in
        // it.
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        if (!member.registration.isEmpty()) {
            auto *registration = new QLabel(member.registration, row);
            registration->setTextFormat(Qt::PlainText);
            registration->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
            line->addWidget(registration);
        }
        line->addStretch(1);
        rows->addWidget(row);
    }
    // The cast holds because the constructor stores a QPushButton in this member.
    static_cast<QPushButton *>(m_noGpsPill)->setText(QStringLiteral("%1 no GPS").arg(without));
    // At most one of the two is visible, and neither when everyone has a position. With three
    // members lacking one and the panel folded, only the pill "3 no GPS" shows.
    m_noGpsPanel->setVisible(without > 0 && m_showNoGpsPanel);
    m_noGpsPill->setVisible(without > 0 && !m_showNoGpsPanel);
    // New rows and a new count change the sizes, and no layout moves these widgets.
    placeOverlays();
}

void FleetLiveMapScreen::rebuildStrip()
{
    // The last item is the stretch, which has no widget; widget() then returns null and deleting
    // null does nothing.
    while (QLayoutItem *item = m_stripLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const OnDutyMember &member : std::as_const(m_data.members)) {
        const bool located = member.position.has_value();
        auto *card = new StripCard(located, m_stripContent);
        card->setFixedSize(kCardWidth, kStripHeight - 10);
        card->setProperty("memberId", member.memberId);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(dot(card));
        auto *name = new QLabel(card);
        name->setObjectName(QStringLiteral("cardName"));
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        // The name is cut to 250 - 80 = 170 px to leave room for the dot, the icon and the
        // margins. The tooltip keeps it in full.
        name->setText(QFontMetrics(name->font()).elidedText(member.name, Qt::ElideRight, kCardWidth - 80));
        name->setToolTip(member.name);
        head->addWidget(name, 1);
        head->addWidget(iconLabel(located ? QStringLiteral("my_location") : QStringLiteral("location_off"),
                                  located ? kGreen : kOrange, 16, card));
        card->body()->addLayout(head);
        if (const QString vehicle = live_map::vehicleLine(member); !vehicle.isEmpty()) {
            auto *line = new QLabel(card);
            line->setObjectName(QStringLiteral("cardVehicle"));
            line->setTextFormat(Qt::PlainText);
            line->setText(QFontMetrics(line->font()).elidedText(vehicle, Qt::ElideRight, kCardWidth - 30));
            line->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::slate().name()));
            card->body()->addWidget(line);
        }
        auto *hint = new QLabel(located ? QStringLiteral("Tap to focus on map") : QStringLiteral("No GPS location"), card);
        hint->setObjectName(QStringLiteral("cardHint"));
        hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg((located ? kGreen : kOrange).name()));
        card->body()->addStretch(1);
        card->body()->addWidget(hint);
        // The member is captured by value, since a reference into m_data.members would dangle once
        // a load replaces the list. Cards without a position get no action, so tapping them does
        // nothing.
        if (located)
            card->setTapAction([this, member] { focusOn(member); });
        m_stripLayout->addWidget(card);
    }
    // Takes up the spare width, so that a few cards stay together at the left.
    m_stripLayout->addStretch(1);
}

void FleetLiveMapScreen::placeOverlays()
{
    const int margin = 12;
    m_noGpsPanel->setFixedWidth(240);
    // The size has to be settled before the move, as the position is counted from the right edge:
    // on an area 800 wide the panel of 240 starts at 800 - 240 - 12 = 548.
    m_noGpsPanel->adjustSize();
    m_noGpsPanel->move(m_mapArea->width() - m_noGpsPanel->width() - margin, margin);
    m_noGpsPill->adjustSize();
    m_noGpsPill->move(m_mapArea->width() - m_noGpsPill->width() - margin, margin);
    // Sits in the lower right corner, 28 px above the bottom edge: on an area of 800 x 600 the 40
    // px button lands at 748, 532.
    m_recentre->move(m_mapArea->width() - m_recentre->width() - margin, m_mapArea->height() - m_recentre->height() - margin - 16);
    // The map view has the same parent, so the overlays are lifted above it.
    m_noGpsPanel->raise();
    m_noGpsPill->raise();
    m_recentre->raise();
}

bool FleetLiveMapScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed, not consumed, and goes on to the base class below.
    if (watched == m_mapArea && event->type() == QEvent::Resize)
        placeOverlays();
    // Among the objects this class watches, that leaves the viewport, whose parent is the scroll
    // area. For a widget with another kind of parent the cast gives null and the event passes on.
    if (event->type() == QEvent::Wheel && watched != m_mapArea) {
        // An upright wheel scrolls the strip sideways.
        auto *area = qobject_cast<QScrollArea *>(static_cast<QWidget *>(watched)->parentWidget());
        if (area) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QScrollBar *bar = area->horizontalScrollBar();
            // Both axes are added up, so a sideways wheel works as well. One notch down is usually
            // -120, which moves the strip 120 to the right; the bar clamps the value at its ends.
            bar->setValue(bar->value() - wheel->angleDelta().y() - wheel->angleDelta().x());
            // Reported as handled, or the scroll area would process the same wheel event as well.
            return true;
        }
    }
    return ScreenPage::eventFilter(watched, event);
}

// Works on the position the card was built with, which is the one its pin was drawn from.
void FleetLiveMapScreen::focusOn(const OnDutyMember &member)
{
    if (member.position)
        m_map->moveTo(member.position->lat, member.position->lng, live_map::kFocusZoom);
}

// Uses the last known position without asking for a newer one. If there is none, a new request is
// made and its handler moves the map when the answer arrives.
void FleetLiveMapScreen::recentre()
{
    if (m_myPosition)
        m_map->moveTo(m_myPosition->lat, m_myPosition->lng, live_map::kFocusZoom);
    else
        initLocation();
}

// An id that is no longer in m_data matches nothing, and no dialog opens.
void FleetLiveMapScreen::showMember(const QString &memberId)
{
    for (const OnDutyMember &member : std::as_const(m_data.members)) {
        if (member.memberId != memberId)
            continue;
        auto *dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("memberDialog"));
        // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
        // Its labels hold their own texts, so a load in the meantime does not change them.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(member.name);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(22, 18, 22, 14);
        column->setSpacing(12);
        auto *title = new QLabel(member.name, dialog);
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
        column->addWidget(title);
        auto *vehicle = new QLabel(member.registration.isEmpty() ? QStringLiteral("No vehicle")
                                                                 : QStringLiteral("Vehicle: ") + member.registration,
                                   dialog);
        vehicle->setObjectName(QStringLiteral("memberVehicle"));
        vehicle->setTextFormat(Qt::PlainText);
        column->addWidget(vehicle);
        auto *buttons = new QDialogButtonBox(dialog);
        // The reject role makes the button box emit rejected, which is connected below to close
        // the dialog.
        QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
        close->setDefault(true);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(buttons);
        dialog->setMinimumWidth(300);
        dialog->open();
        return;
    }
}

} // namespace kestrel

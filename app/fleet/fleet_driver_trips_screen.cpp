/*
 * Shows one driver's trip history as a column of cards. The constructor starts the first load and
 * the refresh action runs the same load() again; each load fetches the trips, stores them in
 * m_trips and has rebuild() replace all the cards from that list. A failed fetch leaves m_trips as
 * it was, so the earlier trips stay. Rows remain raw JSON, and tripCard() reads them through small
 * helpers that turn missing or mistyped values into blanks, which leaves out most of the optional
 * parts of a card.
 */
#include "app/fleet/fleet_driver_trips_screen.h"

#include "app/core/detach.h"
#include "app/fleet/fleet_calls.h"
#include "app/fleet/fleet_labels.h"
#include "app/ui/app_colors.h"
#include "app/ui/flow_layout.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Blue marks a trip in progress and also colours its card border. Green is used only for the icon
// and status pill of other trips, whose border stays subtle.
const QColor kBlue(0x19, 0x76, 0xd2);
const QColor kGreen(0x38, 0x8e, 0x3c);

// Accepts numbers as well as strings, so a model sent as the number 208 reads as "208". A missing
// key, null, boolean or nested value gives an empty string, which callers treat as nothing to
// show.
QString textOf(const QJsonObject &row, const char *key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// Only a JSON number counts; a string such as "12.5" gives no value. An absent reading thus stays
// distinct from a real 0.
std::optional<double> realOf(const QJsonObject &row, const char *key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QWidget *chip(const QString &icon, const QString &text, QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("tripChip"));
    // The rule is limited to the frame's object name because QLabel derives from QFrame: a bare
    // QFrame rule would also give the icon and text labels a background and rounded corners.
    pill->setStyleSheet(QStringLiteral("QFrame#tripChip { background: #eeeeee; border-radius: 10px; }"));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto *mark = new QLabel(pill);
    mark->setPixmap(MaterialIcon::icon(icon, AppColors::slate(), 14).pixmap(14, 14));
    row->addWidget(mark);
    auto *label = new QLabel(text, pill);
    label->setObjectName(QStringLiteral("chipText"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::slate().name()));
    row->addWidget(label);
    return pill;
}

} // namespace

// The layout is built on m_content in the initialiser list, so m_content must be declared before
// m_contentLayout in the class. The driver's name is used only for the subtitle; trips are fetched
// by id.
FleetDriverTripsScreen::FleetDriverTripsScreen(QString driverId, QString driverName, QWidget *parent)
    : ScreenPage(QStringLiteral("Trip History"), parent)
    , m_driverId(std::move(driverId))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("fleetDriverTrips"));
    setSubtitle(driverName);
    addRefresh([this] { return load(); });
    m_contentLayout->setContentsMargins(0, 0, 8, 24);
    m_contentLayout->setSpacing(10);
    setScrollingBody(m_content);
    setLoading(true);
    detach(load(), this);
}

QCoro::Task<> FleetDriverTripsScreen::load()
{
    // The screen can be closed while the fetch is pending. The guard is tested right after the
    // await, before any member is touched, and the coroutine ends quietly if the screen is gone.
    QPointer<FleetDriverTripsScreen> self(this);
    setLoading(true);
    std::optional<QList<QJsonObject>> trips;
    try {
        trips = co_await fleet_calls::tripsOfDriver(m_driverId);
    } catch (const std::exception &) {
        trips.reset();
    }
    if (!self)
        co_return;
    // An empty list is a valid answer and clears the screen, while a failure leaves trips unset
    // and m_trips untouched.
    if (trips)
        m_trips = *trips;
    rebuild();
    setLoading(false);
}

QList<QWidget *> FleetDriverTripsScreen::tripCards() const
{
    // Cards replaced by rebuild() are removed with deleteLater() and remain children of m_content
    // until the event loop deletes them, so call this once those deletions have run.
    return m_content->findChildren<QWidget *>(QStringLiteral("tripCard"));
}

void FleetDriverTripsScreen::rebuild()
{
    // takeAt() hands over the layout item but not its widget, so both are released separately. The
    // trailing stretch is an item without a widget, hence the null test.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_trips.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No trips recorded"), m_content);
        none->setObjectName(QStringLiteral("noTrips"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
        m_contentLayout->addWidget(none, 1);
        return;
    }
    for (const QJsonObject &trip : std::as_const(m_trips))
        m_contentLayout->addWidget(tripCard(trip));
    // Takes up the spare height, so a few cards stay at the top and are not spread down the page.
    m_contentLayout->addStretch(1);
}

QWidget *FleetDriverTripsScreen::tripCard(const QJsonObject &trip)
{
    // Any status other than "in_progress", a missing one included, is shown as completed.
    const bool inProgress = textOf(trip, "status") == u"in_progress";
    // A null or missing vehicle becomes an empty object, so its texts read as blank and the
    // vehicle chip is left out.
    const QJsonObject vehicle = trip.value(QStringLiteral("vehicles")).toObject();
    const QString registration = textOf(vehicle, "registration");
    QStringList described;
    for (const char *key : {"make", "model"}) {
        if (const QString part = textOf(vehicle, key); !part.isEmpty())
            described << part;
    }
    const QString description = described.join(QLatin1Char(' '));

    auto *card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("tripCard"));
    card->setStyleSheet(QStringLiteral("QFrame#tripCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                            .arg(inProgress ? kBlue.name() : AppColors::borderSubtle().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *mark = new QLabel(card);
    const QColor tone = inProgress ? kBlue : kGreen;
    mark->setPixmap(MaterialIcon::icon(inProgress ? QStringLiteral("play_circle") : QStringLiteral("check_circle"), tone, 20)
                        .pixmap(20, 20));
    header->addWidget(mark);
    auto *title = new QLabel(fleet_labels::tripTitle(textOf(trip, "start_location"), textOf(trip, "end_location")), card);
    title->setObjectName(QStringLiteral("tripTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // Locations are typed text; without this QLabel could take something like markup in them for
    // rich text.
    title->setTextFormat(Qt::PlainText);
    title->setMinimumWidth(0);
    header->addWidget(title, 1);
    auto *pill = new QLabel(inProgress ? QStringLiteral("In Progress") : QStringLiteral("Completed"), card);
    pill->setObjectName(QStringLiteral("tripStatus"));
    pill->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 9px; padding: 1px 8px; font-size: 11px;")
                            .arg(tone.name()));
    header->addWidget(pill);
    column->addLayout(header);

    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    if (!registration.isEmpty())
        flow->addWidget(chip(QStringLiteral("directions_car"),
                             description.isEmpty() ? registration : registration + QStringLiteral(" · ") + description, chips));
    const std::optional<double> start = realOf(trip, "start_odometer");
    const std::optional<double> end = realOf(trip, "end_odometer");
    // Added for each trip, even without readings: a missing start counts as 0 and a missing end is
    // passed on as absent. The casts drop fractions, so 1520.9 becomes 1520.
    flow->addWidget(chip(QStringLiteral("speed"),
                         fleet_labels::tripOdometer(start ? static_cast<int>(*start) : 0,
                                                    end ? std::optional<int>(static_cast<int>(*end)) : std::nullopt),
                         chips));
    // A recorded distance of 0 still gets a chip, whereas fuel must be above zero to be shown.
    if (const std::optional<double> distance = realOf(trip, "distance_km"))
        flow->addWidget(chip(QStringLiteral("route"), fleet_labels::fixed(*distance, 1) + QStringLiteral(" km"), chips));
    if (const std::optional<double> fuel = realOf(trip, "fuel_used_litres"); fuel && *fuel > 0)
        flow->addWidget(chip(QStringLiteral("local_gas_station"), fleet_labels::fixed(*fuel, 1) + QStringLiteral(" L"), chips));
    column->addWidget(chips);

    if (const QString purpose = textOf(trip, "purpose"); !purpose.isEmpty()) {
        auto *label = new QLabel(purpose, card);
        label->setObjectName(QStringLiteral("tripPurpose"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    if (const QString notes = textOf(trip, "notes"); !notes.isEmpty()) {
        auto *label = new QLabel(notes, card);
        label->setObjectName(QStringLiteral("tripNotes"));
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1; font-style: italic;").arg(AppColors::muted().name()));
        column->addWidget(label);
    }
    // Without a start time the whole line is left out, even if an end exists. While a trip is in
    // progress, an end time in the row is ignored, so the line agrees with the status pill.
    if (const QString started = textOf(trip, "started_at"); !started.isEmpty()) {
        QString times = fleet_labels::tripDateTime(started);
        if (const QString ended = textOf(trip, "ended_at"); !ended.isEmpty() && !inProgress)
            times += QStringLiteral("  →  ") + fleet_labels::tripDateTime(ended);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto *clock = new QLabel(card);
        clock->setPixmap(MaterialIcon::icon(QStringLiteral("schedule"), AppColors::muted(), 14).pixmap(14, 14));
        row->addWidget(clock);
        auto *label = new QLabel(times, card);
        label->setObjectName(QStringLiteral("tripTimes"));
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
        row->addWidget(label);
        row->addStretch(1);
        column->addLayout(row);
    }
    return card;
}

} // namespace kestrel

/*
 * Lists drivers with their trip totals beneath a summary banner, and opens a driver's trips when a
 * card is tapped. Rows arrive through load(), which awaits the fleet service, or through
 * showRows(), which takes them directly; both then call rebuild() and end the loading state.
 * rebuild() discards the old contents and makes them anew from m_rows, so the widgets hold no data
 * that has to be kept in step. Object names and the caption property serve as keys by which
 * driverCards() and bannerValue() find widgets again.
 */
#include "app/fleet/companion_trips/fleet_trips_by_companion_screen.h"

#include "app/core/detach.h"
#include "app/fleet/companion_trips/companion_trip_labels.h"
#include "app/fleet/fleet_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_card.h"
#include "app/ui/material_icon.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kBlue(0x19, 0x76, 0xd2);
const QColor kLightBlue(0x90, 0xca, 0xf9);

// A driver card: light blue outline while the driver has a trip running.
class DriverCard : public KTCard {
public:
    DriverCard(bool active, std::function<void()> onTap, QWidget *parent)
        : KTCard(nullptr, KTCardOptions{std::nullopt, QMargins(16, 14, 16, 14), QMargins(), std::move(onTap), 14}, parent)
        , m_active(active)
    {
        // driverCards() searches by this name.
        setObjectName(QStringLiteral("driverCard"));
    }

protected:
    // Changes only the border, and only while the card is fully at rest. As soon as liftProgress()
    // leaves 0, the base class's border applies again, so its lift effect looks the same on all
    // cards.
    CardLook look() const override
    {
        CardLook base = KTCard::look();
        if (m_active && liftProgress() == 0)
            base.border = kLightBlue;
        return base;
    }

private:
    bool m_active;
};

// Builds a small icon and text pair for the bottom row of a card. The object name goes on the text
// label, not on the box around it.
QWidget *stat(const QString &icon, const QString &text, const char *objectName, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *mark = new QLabel(box);
    mark->setPixmap(MaterialIcon::icon(icon, AppColors::muted(), 15).pixmap(15, 15));
    row->addWidget(mark);
    auto *label = new QLabel(text, box);
    label->setObjectName(QLatin1String(objectName));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
    row->addWidget(label);
    return box;
}

} // namespace

// The content widget and its layout exist before anything else runs, because load() ends in
// rebuild(), which fills them.
FleetTripsByCompanionScreen::FleetTripsByCompanionScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Trips by Companion"), parent)
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("fleetTripsByCompanion"));
    addRefresh([this] { return load(); });
    m_contentLayout->setContentsMargins(0, 0, 8, 24);
    m_contentLayout->setSpacing(10);
    setScrollingBody(m_content);
    setLoading(true);
    // Comes last: a QCoro task starts running at once, up to its first suspension, so the page has
    // to be complete by now.
    detach(load(), this);
}

// Used for the first fill and for each refresh. A failed fetch leaves m_rows alone, so a refresh
// that fails keeps the rows shown before.
QCoro::Task<> FleetTripsByCompanionScreen::load()
{
    // The page may be closed while the service is still answering. The QPointer then turns null,
    // and the check after the await returns before any member is touched.
    QPointer<FleetTripsByCompanionScreen> self(this);
    setLoading(true);
    // Stays empty on failure, which keeps "could not fetch" apart from "fetched, but no rows": the
    // latter does replace m_rows.
    std::optional<QList<TripSummaryRow>> rows;
    try {
        rows = co_await FleetService::getTripSummaryByDriver();
    } catch (const std::exception &) {
        rows.reset();
    }
    if (!self)
        co_return;
    if (rows)
        m_rows = std::move(*rows);
    rebuild();
    setLoading(false);
}

// Takes the same closing steps as load() without asking the service.
void FleetTripsByCompanionScreen::showRows(QList<TripSummaryRow> rows)
{
    m_rows = std::move(rows);
    rebuild();
    setLoading(false);
}

QList<KTCard *> FleetTripsByCompanionScreen::driverCards() const
{
    return m_content->findChildren<KTCard *>(QStringLiteral("driverCard"));
}

// The caption must match the banner's text exactly, for example "Total km". The result is an empty
// string when no label carries it.
QString FleetTripsByCompanionScreen::bannerValue(const QString &caption) const
{
    for (QLabel *label : m_content->findChildren<QLabel *>(QStringLiteral("bannerValue"))) {
        if (label->property("caption").toString() == caption)
            return label->text();
    }
    return {};
}

void FleetTripsByCompanionScreen::rebuild()
{
    // takeAt() hands the layout item to the caller, so it is deleted here. Its widget is a child
    // of m_content rather than of the layout and needs its own deletion; the stretch at the end
    // has no widget.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_rows.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No trip data found"), m_content);
        none->setObjectName(QStringLiteral("noTripData"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(240);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
        m_contentLayout->addWidget(none, 1);
        // The banner is left out too, so no row of zeros appears above the message.
        return;
    }
    m_contentLayout->addWidget(banner());
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const TripSummaryRow &row : std::as_const(m_rows))
        m_contentLayout->addWidget(driverCard(row));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    m_contentLayout->addStretch(1);
}

// Lays out the three figures as cells of equal stretch with a thin divider between neighbours.
QWidget *FleetTripsByCompanionScreen::banner()
{
    const companion_trip_labels::BannerFigures figures = companion_trip_labels::banner(m_rows);
    const QColor primary = AppColors::primary();
    auto *frame = new QFrame(m_content);
    frame->setObjectName(QStringLiteral("tripsBanner"));
    // The selector names this frame alone. QLabel is a QFrame as well, so a plain QFrame rule
    // would also draw the border around the labels inside.
    frame->setStyleSheet(QStringLiteral("QFrame#tripsBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(AppColors::css(primary, 0.08), AppColors::css(primary, 0.2)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 14, 12, 14);
    row->setSpacing(0);
    const struct {
        const char *icon;
        QString value;
        const char *caption;
    } stats[] = {
        {"people", figures.drivers, "Drivers"},
        {"route", figures.trips, "Total Trips"},
        {"speed", figures.kilometres, "Total km"},
    };
    bool first = true;
    for (const auto &entry : stats) {
        // Skipped for the first cell, so three cells get two dividers and none stands at the edge.
        if (!first) {
            auto *divider = new QFrame(frame);
            divider->setFixedSize(1, 40);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::css(primary, 0.2)));
            row->addWidget(divider);
        }
        first = false;
        auto *cell = new QWidget(frame);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *icon = new QLabel(cell);
        icon->setPixmap(MaterialIcon::icon(QLatin1String(entry.icon), primary, 22).pixmap(22, 22));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        column->addWidget(icon);
        auto *value = new QLabel(entry.value, cell);
        value->setObjectName(QStringLiteral("bannerValue"));
        // The key that bannerValue() compares, since the three value labels share one object name.
        value->setProperty("caption", QLatin1String(entry.caption));
        value->setAlignment(Qt::AlignCenter);
        value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; border: none; background: transparent;"));
        column->addWidget(value);
        auto *caption = new QLabel(QLatin1String(entry.caption), cell);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none; background: transparent;")
                                   .arg(AppColors::muted().name()));
        column->addWidget(caption);
        row->addWidget(cell, 1);
    }
    return frame;
}

// Builds a card from the top down: avatar, name and code, then the figures, then the last trip.
// Parts whose label text comes back empty get no widget, so they leave no gap.
QWidget *FleetTripsByCompanionScreen::driverCard(const TripSummaryRow &row)
{
    // The row is captured by value: the tap comes later, when m_rows may already have been
    // replaced.
    auto *card = new DriverCard(row.activeTrips >= 1, [this, row] { openDriver(row); }, m_content);
    card->setProperty("driverId", row.driverId);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *avatar = new QLabel(companion_trip_labels::initial(row.driverName), card);
    avatar->setObjectName(QStringLiteral("driverInitial"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 20 is half the 40 pixel side, which makes the square a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 700; font-size: 16px;")
                              .arg(AppColors::css(AppColors::primary(), 0.12), AppColors::primary().name()));
    head->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *name = new QLabel(row.driverName, card);
    name->setObjectName(QStringLiteral("driverName"));
    // QLabel would otherwise guess the format, and a name containing markup would be rendered
    // instead of shown as typed.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    names->addWidget(name);
    if (const QString code = companion_trip_labels::codeText(row.companionRef); !code.isEmpty()) {
        auto *label = new QLabel(code, card);
        label->setObjectName(QStringLiteral("driverCode"));
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
        names->addWidget(label);
    }
    head->addLayout(names, 1);
    if (row.activeTrips > 0) {
        auto *active = new QLabel(QStringLiteral("%1 active").arg(row.activeTrips), card);
        active->setObjectName(QStringLiteral("activePill"));
        active->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 9px; padding: 1px 8px; font-size: 11px;"
                                             " font-weight: 600;")
                                  .arg(kBlue.name()));
        head->addWidget(active);
    }
    auto *chevron = new QLabel(card);
    chevron->setPixmap(MaterialIcon::icon(QStringLiteral("chevron_right"), AppColors::muted(), 20).pixmap(20, 20));
    head->addWidget(chevron);
    card->body()->addLayout(head);

    auto *stats = new QHBoxLayout;
    // The left margin of 52 is the avatar's 40 plus the 12 of spacing beside it, so the figures
    // line up under the name. The last trip label uses the same margin.
    stats->setContentsMargins(52, 4, 0, 0);
    stats->setSpacing(16);
    stats->addWidget(stat(QStringLiteral("route"), companion_trip_labels::tripsText(row.tripCount), "tripsStat", card));
    stats->addWidget(stat(QStringLiteral("straighten"), companion_trip_labels::distanceText(row.totalDistanceKm), "distanceStat", card));
    if (const QString fuel = companion_trip_labels::fuelText(row.totalFuelLitres); !fuel.isEmpty())
        stats->addWidget(stat(QStringLiteral("local_gas_station"), fuel, "fuelStat", card));
    stats->addStretch(1);
    card->body()->addLayout(stats);

    if (const QString last = companion_trip_labels::lastTripText(row.lastTripAt); !last.isEmpty()) {
        auto *label = new QLabel(last, card);
        label->setObjectName(QStringLiteral("lastTrip"));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(52, 0, 0, 0);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
        card->body()->addWidget(label);
    }
    return card;
}

// Goes to the driver's trip page and passes the name along in the query. Without a router for this
// widget a tap does nothing.
void FleetTripsByCompanionScreen::openDriver(const TripSummaryRow &row)
{
    router::Router *appRouter = RouterView::routerFor(this);
    if (!appRouter)
        return;
    // Encoding keeps the id within one path segment, so "a/b" becomes "a%2Fb", and keeps an "&" in
    // the name from starting another query field. Both values are filled in by one arg() call, so
    // percent sequences in the id are not mistaken for placeholders.
    const QString location = QStringLiteral("/fleet/driver/%1/trips?name=%2")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(row.driverId)),
                                      QString::fromLatin1(QUrl::toPercentEncoding(row.driverName)));
    appRouter->push(location);
}

} // namespace kestrel

/*
 * Shows one vehicle as a page of tabs: info cards, trips, fuel, maintenance and inspections.
 * load() fetches everything, apply() merges what could be read into the members, and rebuild()
 * marks the tabs stale and builds the one in view; buildTab() fills the others when they are
 * selected. Status and driver changes run as detached coroutines that share one busy flag, write
 * through the fleet calls and then reload, so the page shows stored data and not its own guess.
 * Each coroutine has to recheck its pointer to the page after a wait, because the page may have
 * been destroyed meanwhile.
 */
#include "app/fleet/vehicle_detail/vehicle_detail_screen.h"

#include "app/back_office/hr_service.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/fleet/fleet_calls.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/fleet_service.h"
#include "app/fleet/fleet_status.h"
#include "app/fleet/maintenance/maintenance_tab.h"
#include "app/fleet/vehicle_detail/inspections_tab.h"
#include "app/fleet/vehicle_detail/vehicle_detail_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_button.h"
#include "app/ui/material_icon.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

using vehicle_detail::DateTone;

const QColor kGreen(0x05, 0x96, 0x69);
const QColor kAmber(0xD9, 0x77, 0x06);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kOrange(0xEA, 0x58, 0x0C);
const QColor kBlue(0x19, 0x76, 0xD2);
constexpr int kLabelWidth = 130;
// Below this width of the Info tab its cards stand in one column.
constexpr int kTwoColumnsFrom = 900;

QLabel *iconLabel(const QString &name, const QColor &colour, int side, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setPixmap(MaterialIcon::icon(name, colour, side).pixmap(side, side));
    mark->setFixedSize(side, side);
    return mark;
}

// The service bar of the Info tab: a 6-px track filled from the left.
class OdoBarWidget : public QWidget {
public:
    OdoBarWidget(vehicle_detail::OdoBar bar, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
    {
        setObjectName(QStringLiteral("odoBar"));
        setFixedHeight(6);
        // The fill and the reached state are also set as dynamic properties, because this class is
        // local to the file and its type cannot be named elsewhere.
        setProperty("fill", bar.fill);
        setProperty("reached", bar.reached);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::borderSubtle());
        // The whole track is painted first and the filled part over it. On a bar 400 px wide a
        // fill of 0.75 covers the left 300 px; with a fill of 0 only the track is left.
        painter.drawRoundedRect(rect(), 3, 3);
        if (m_bar.fill <= 0)
            return;
        painter.setBrush(m_bar.reached ? kRed : kGreen);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_bar.fill, height()), 3, 3);
    }

private:
    vehicle_detail::OdoBar m_bar;
};

QFrame *outlinedCard(const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    // The fixed vertical policy holds the card at the height its content asks for, so spare room
    // in the tab does not stretch it.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would
    // draw the border and background around the labels inside the card too.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                            .arg(name, AppColors::borderSubtle().name()));
    return card;
}

// A titled card of the Info tab; its lines go into the returned layout.
QVBoxLayout *infoCard(QFrame *card, const QString &title)
{
    card->setProperty("cardTitle", title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    column->addWidget(heading);
    return column;
}

// One line of a card: the label in grey in a fixed column, the value after it.
QLabel *addRow(QVBoxLayout *column, const QString &label, const QString &value, QWidget *parent,
               const std::optional<QColor> &tone = std::nullopt, const QString &icon = {})
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("infoRow"));
    // The row carries its label as a property, so a line can be found by what it stands for and
    // not by its position, which shifts when optional rows are left out.
    line->setProperty("rowLabel", label);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *name = new QLabel(label, line);
    name->setFixedWidth(kLabelWidth);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    row->addWidget(name);
    // An icon needs a colour to be drawn in, so one passed without a tone is left out.
    if (!icon.isEmpty() && tone) {
        auto *mark = iconLabel(icon, *tone, 16, line);
        mark->setObjectName(QStringLiteral("rowIcon"));
        mark->setProperty("iconName", icon);
        row->addWidget(mark);
    }
    auto *text = new QLabel(value, line);
    text->setObjectName(QStringLiteral("rowValue"));
    // Values come from stored records. Left to itself, QLabel guesses the format and would render
    // a value that looks like markup instead of showing it as written.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-weight: 500; color: %1;").arg(tone ? tone->name() : AppColors::ink().name()));
    if (tone)
        text->setProperty("tone", tone->name());
    row->addWidget(text, 1);
    column->addWidget(line);
    return text;
}

// Past and near dates get a colour and an icon, so the warning does not rest on colour alone. The
// cases below None may dereference the date, because dateTone() returns None exactly when it is
// absent.
void addDateRow(QVBoxLayout *column, const QString &label, const std::optional<QDateTime> &date, QWidget *parent)
{
    switch (vehicle_detail::dateTone(date, Clock::now())) {
    case DateTone::None:
        addRow(column, label, QStringLiteral("\u2014"), parent);
        return;
    case DateTone::Past:
        addRow(column, label, vehicle_detail::dateText(*date), parent, kRed, QStringLiteral("error"));
        return;
    case DateTone::Soon:
        addRow(column, label, vehicle_detail::dateText(*date), parent, kOrange, QStringLiteral("warning"));
        return;
    case DateTone::Plain:
        addRow(column, label, vehicle_detail::dateText(*date), parent);
        return;
    }
}

QWidget *centredNote(const QString &text, const QString &name, QWidget *parent)
{
    auto *note = new QLabel(text, parent);
    note->setObjectName(name);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(AppColors::muted().name()));
    return note;
}

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. The Info tab relies on this: its content's
    // resize events decide the number of columns.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background filling on; set earlier,
    // it would be undone.
    content->setAutoFillBackground(false);
    return scroll;
}

// Empties a layout so that it can be filled again. takeAt() hands over the layout item, which is
// deleted here, while its widget goes through deleteLater() and so outlives any signal of its own
// that is still running. Stretches have no widget and vanish with their item. Widgets inside a
// nested layout would not be reached; the record lists add only cards, notes and stretches
// directly.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// The Trips and Fuel tabs style their cards through one sheet on the list: fifty cards with a sheet
// each cost more than the rest of the page together.
QString recordListSheet()
{
    // The selectors match the object names given in recordCard(), rebuildTrips() and
    // rebuildFuel(). Renaming a card or label there without changing it here drops its style
    // silently.
    return QStringLiteral("QFrame#tripCard, QFrame#fuelCard { background: white; border: 1px solid %1; border-radius: 12px; }"
                          "QLabel#recordTitle { font-weight: 600; }"
                          "QLabel#recordLine, QLabel#fuelOdometer, QLabel#tripStatus { color: %2; font-size: 12px; }"
                          "QLabel#tripStatus[active=\"true\"] { color: %3; }")
        .arg(AppColors::borderSubtle().name(), AppColors::muted().name(), kBlue.name());
}

// A record card of the Trips and Fuel tabs: icon, two lines, and a trailing text.
QFrame *recordCard(const QString &name, QWidget *icon, const QString &title, const QString &line, QWidget *trailing,
                   QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    // The icon and the trailing widget may arrive without a parent; the card adopts them here and
    // deletes them along with itself.
    icon->setParent(card);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("recordTitle"));
    heading->setTextFormat(Qt::PlainText);
    texts->addWidget(heading);
    auto *second = new QLabel(line, card);
    second->setObjectName(QStringLiteral("recordLine"));
    second->setTextFormat(Qt::PlainText);
    texts->addWidget(second);
    row->addLayout(texts, 1);
    // Null is allowed and means no trailing text, as for a fuel log without an odometer reading.
    if (trailing) {
        trailing->setParent(card);
        row->addWidget(trailing);
    }
    return card;
}

} // namespace

// Builds the fixed frame of the page once; later loads only replace the contents of the tabs.
// Members are initialised in the order of their declaration, not of this list, so m_vehicleId has
// to be declared before m_maintenanceTab, and m_body before the label and the tabs that take it as
// parent.
FleetVehicleDetailScreen::FleetVehicleDetailScreen(QString vehicleId, QWidget *parent)
    : ScreenPage(QStringLiteral("Vehicle"), parent)
    , m_vehicleId(std::move(vehicleId))
    , m_body(new QWidget)
    , m_notFound(new QLabel(QStringLiteral("Vehicle not found"), m_body))
    , m_tabs(new QTabWidget(m_body))
    , m_addMaintenance(new KTButton(QStringLiteral("Add Maintenance"), {.icon = QStringLiteral("add")}))
    , m_infoContent(new QWidget)
    , m_infoGrid(new QGridLayout)
    , m_tripsContent(new QWidget)
    , m_fuelContent(new QWidget)
    , m_maintenanceTab(new MaintenanceTab(m_vehicleId))
    , m_inspectionsTab(new InspectionsTab)
{
    setObjectName(QStringLiteral("fleetVehicleDetail"));
    addBackArrow(QStringLiteral("/fleet"));
    addRefresh([this] { return load(); });

    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_notFound->setObjectName(QStringLiteral("vehicleNotFound"));
    m_notFound->setAlignment(Qt::AlignCenter);
    m_notFound->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(AppColors::muted().name()));
    bodyLayout->addWidget(m_notFound, 1);
    bodyLayout->addWidget(m_tabs, 1);

    // Info: the cards in a grid that re-flows with the width.
    auto *infoColumn = new QVBoxLayout(m_infoContent);
    infoColumn->setContentsMargins(0, 16, 8, 24);
    m_infoGrid->setHorizontalSpacing(16);
    m_infoGrid->setVerticalSpacing(16);
    infoColumn->addLayout(m_infoGrid);
    infoColumn->addStretch(1);
    // The content widget's width, not the page's, decides the columns, so its resize events are
    // watched through eventFilter().
    m_infoContent->installEventFilter(this);

    m_tripsLayout = new QVBoxLayout(m_tripsContent);
    m_tripsLayout->setContentsMargins(0, 16, 8, 24);
    m_tripsLayout->setSpacing(10);
    m_fuelLayout = new QVBoxLayout(m_fuelContent);
    m_fuelLayout->setContentsMargins(0, 16, 8, 24);
    m_fuelLayout->setSpacing(10);
    m_tripsContent->setStyleSheet(recordListSheet());
    m_fuelContent->setStyleSheet(recordListSheet());

    // The maintenance tab shows this page's vehicle and records, and after each change waits for
    // this page's reload.
    m_maintenanceTab->setReload([this] { return load(); });
    connect(m_maintenanceTab, &MaintenanceTab::messageRequested, this,
            [this](const QString &text, bool error) { showMessage(text, error); });

    m_tabs->setObjectName(QStringLiteral("vehicleTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    // The order of these tabs must match the values of the Tab enum, because buildTab() casts a
    // tab's index to it and followTab() compares the current index with Maintenance. A new tab
    // also needs its place in m_stale, or buildTab() ignores it.
    m_tabs->addTab(scrolling(m_infoContent, m_tabs), QStringLiteral("Info"));
    m_tabs->addTab(scrolling(m_tripsContent, m_tabs), QStringLiteral("Trips"));
    m_tabs->addTab(scrolling(m_fuelContent, m_tabs), QStringLiteral("Fuel"));
    m_tabs->addTab(m_maintenanceTab, QStringLiteral("Maintenance"));
    m_tabs->addTab(m_inspectionsTab, QStringLiteral("Inspections"));

    m_addMaintenance->setObjectName(QStringLiteral("addMaintenance"));
    m_addMaintenance->setToolTip(QStringLiteral("Add Maintenance (Ctrl+N)"));
    m_addMaintenance->setAction([this] { detach(m_maintenanceTab->addRecord(), this); });
    auto *corner = new QWidget(m_tabs);
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 4, 0, 4);
    m_addMaintenance->setFixedHeight(34);
    cornerRow->addWidget(m_addMaintenance);
    m_addMaintenance->setParent(corner);
    m_tabs->setCornerWidget(corner, Qt::TopRightCorner);
    // Connected after the tabs were added: the first addTab() already made Info current, so the
    // constructor calls followTab() itself further down. On a change the stale tab is filled
    // first, then the button follows.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        buildTab(index);
        followTab();
    });

    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *key = new QShortcut(keys, this);
        // The shortcuts act only while the focus is on this page or one of its children, so other
        // pages can use the same keys.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, action);
    };
    // The remainder wraps round at the end: with five tabs, index 4 goes to 5 % 5 = 0.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] {
        if (m_tabs->isVisible())
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
    });
    // Qt reports Shift+Tab as Backtab, hence the key. Adding the count less one steps back without
    // going negative: with five tabs, index 0 becomes (0 + 5 - 1) % 5 = 4.
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] {
        if (m_tabs->isVisible())
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
    });
    // The key works only where the button is on view and enabled, and it goes through click(), so
    // key and mouse share one path.
    shortcut(QKeySequence::New, [this] {
        if (m_tabs->isVisible() && m_tabs->currentIndex() == Maintenance && m_addMaintenance->isEnabled())
            m_addMaintenance->click();
    });

    setBody(m_body);
    // The tabs stay hidden until rebuild() has a vehicle to show.
    m_tabs->hide();
    followTab();
    setLoading(true);
    detach(load(), this);
}

// Reads the vehicle again and redraws the page. It serves the first load, the refresh button, the
// maintenance tab and the page's own writes, so several runs can be under way at once.
QCoro::Task<> FleetVehicleDetailScreen::load()
{
    QPointer<FleetVehicleDetailScreen> self(this);
    // Numbers this run. If a refresh starts run 2 while run 1 is waiting, run 1 finds 2 in
    // m_generation when it resumes and drops its data. It also leaves the loading state on, which
    // run 2 clears when it finishes.
    const quint64 mine = ++m_generation;
    ++m_loadsStarted;
    setLoading(true);
    // The page may be gone when this resumes, so from here on members are reached through self,
    // and only after it has been checked.
    VehicleDetailData loaded = co_await loadVehicleDetail(m_vehicleId);
    // Loads overlap (refresh, writes); an older one finishing last would show rows from before a change.
    if (!self || mine != self->m_generation)
        co_return;
    self->apply(std::move(loaded));
    self->setLoading(false);
}

// Merges a load into what the page holds. A list that could not be read keeps its earlier rows.
// The vehicle differs: once the vehicle list has been read, an absent vehicle replaces the old one
// and leads to "Vehicle not found", whereas a failed read leaves the old vehicle standing.
void FleetVehicleDetailScreen::apply(VehicleDetailData loaded)
{
    if (loaded.vehicleRead)
        m_vehicle = std::move(loaded.vehicle);
    if (loaded.trips)
        m_trips = std::move(*loaded.trips);
    if (loaded.fuelLogs)
        m_fuelLogs = std::move(*loaded.fuelLogs);
    if (loaded.maintenance)
        m_maintenance = std::move(*loaded.maintenance);
    if (loaded.inspections)
        m_inspections = std::move(*loaded.inspections);
    if (loaded.incidents)
        m_incidents = std::move(*loaded.incidents);
    rebuild();
}

// Switches between the not-found note and the tabs. Without a vehicle it stops early and leaves
// the hidden tabs as they were; the next load that finds one marks them all stale.
void FleetVehicleDetailScreen::rebuild()
{
    setTitle(m_vehicle ? m_vehicle->displayName() : QStringLiteral("Vehicle"));
    m_notFound->setVisible(!m_vehicle);
    m_tabs->setVisible(m_vehicle.has_value());
    if (!m_vehicle)
        return;
    // Only the tab in view is built now; each other one when it is first selected.
    m_stale.fill(true);
    // Called directly because the selected tab has not changed, so no currentChanged signal would
    // do it.
    buildTab(m_tabs->currentIndex());
    followTab();
}

// Fills a tab if its content is older than the data. The range check also covers -1, which
// QTabWidget gives when no tab is current. Selecting a tab again without a load in between costs
// nothing, as its flag is already cleared.
void FleetVehicleDetailScreen::buildTab(int index)
{
    if (!m_vehicle || index < 0 || index >= int(m_stale.size()) || !m_stale.at(std::size_t(index)))
        return;
    m_stale.at(std::size_t(index)) = false;
    switch (Tab(index)) {
    case Info:
        rebuildInfo();
        return;
    case Trips:
        rebuildTrips();
        return;
    case Fuel:
        rebuildFuel();
        return;
    case Maintenance:
        m_maintenanceTab->setRecords(m_vehicle, m_maintenance);
        return;
    case Inspections:
        m_inspectionsTab->setInspections(m_inspections);
        return;
    }
}

QList<QWidget *> FleetVehicleDetailScreen::infoCards() const
{
    return m_infoCards;
}

// Replaces the cards of the Info tab. The old ones are only scheduled for deletion, so the list is
// cleared at once to keep placeInfoCards() from handling them again.
void FleetVehicleDetailScreen::rebuildInfo()
{
    for (QWidget *card : std::as_const(m_infoCards))
        card->deleteLater();
    m_infoCards.clear();
    m_infoCards << detailsCard() << assignmentCard() << complianceCard();
    if (!m_incidents.isEmpty())
        m_infoCards << incidentsCard();
    // No real layout has 0 columns, so this gets past the early return in placeInfoCards().
    // Without it new cards would stay out of the grid whenever the column count had not changed.
    m_infoColumns = 0;
    placeInfoCards();
}

// Deals the cards into the grid row by row. At 1000 px there are two columns, so the card at index
// 2 goes to row 2 / 2 = 1, column 2 % 2 = 0. It runs on each resize of the content, and the early
// return keeps that cheap while the column count holds.
void FleetVehicleDetailScreen::placeInfoCards()
{
    const int columns = m_infoContent->width() >= kTwoColumnsFrom ? 2 : 1;
    if (columns == m_infoColumns)
        return;
    m_infoColumns = columns;
    // Takes the cards out of the grid without deleting them, so the same widgets can be placed
    // anew.
    for (QWidget *card : std::as_const(m_infoCards))
        m_infoGrid->removeWidget(card);
    for (qsizetype i = 0; i < m_infoCards.size(); ++i)
        m_infoGrid->addWidget(m_infoCards.at(i), int(i / columns), int(i % columns), Qt::AlignTop);
    // Both columns are set each time. After a change from two columns to one, the second would
    // otherwise keep its stretch and hold width while empty.
    for (int c = 0; c < 2; ++c)
        m_infoGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

bool FleetVehicleDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_infoContent && event->type() == QEvent::Resize)
        placeInfoCards();
    // The resize is only observed; the base class decides the result, so the event still reaches
    // the content.
    return ScreenPage::eventFilter(watched, event);
}

QWidget *FleetVehicleDetailScreen::detailsCard()
{
    // Needs a vehicle. The card builders are reached through rebuildInfo(), which buildTab() calls
    // only once it has checked for one.
    const Vehicle &v = *m_vehicle;
    QFrame *card = outlinedCard(QStringLiteral("infoCard"), m_infoContent);
    QVBoxLayout *column = infoCard(card, QStringLiteral("Vehicle Details"));
    addRow(column, QStringLiteral("Registration"), v.registration, card);
    // Pointers spare a copy of each text, and the table fixes the order of the rows. An absent
    // value gets no row; one that is present but empty still does.
    const std::pair<const char *, const std::optional<QString> *> texts[] = {
        {"Make", &v.make}, {"Model", &v.model}, {"Type", &v.vehicleType}, {"VIN", &v.vin}, {"Colour", &v.color}};
    for (const auto &[label, value] : texts) {
        if (*value)
            addRow(column, QLatin1String(label), **value, card);
    }
    if (v.year)
        addRow(column, QStringLiteral("Year"), QString::number(*v.year), card);
    addRow(column, QStringLiteral("Odometer"), QString::number(v.odometer) + QStringLiteral(" km"), card);

    // Built by hand because the value is a button and not a label. It keeps the object name, label
    // property and label width of addRow(), so it lines up with the other rows and is found the
    // same way.
    auto *statusLine = new QWidget(card);
    statusLine->setObjectName(QStringLiteral("infoRow"));
    statusLine->setProperty("rowLabel", QStringLiteral("Status"));
    auto *statusRow = new QHBoxLayout(statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    auto *statusName = new QLabel(QStringLiteral("Status"), statusLine);
    statusName->setFixedWidth(kLabelWidth);
    statusName->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    statusRow->addWidget(statusName);
    // Any status other than kActive reads "In Service" here, and toggleStatus() likewise takes any
    // such status back to active.
    const bool available = v.status == FleetStatus::kActive;
    const QColor tone = available ? kGreen : kAmber;
    auto *chip = new QPushButton(available ? QStringLiteral("Available") : QStringLiteral("In Service"), statusLine);
    chip->setObjectName(QStringLiteral("statusChip"));
    chip->setProperty("selected", available);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAutoDefault(false);
    chip->setToolTip(available ? QStringLiteral("Put the vehicle in service") : QStringLiteral("Make the vehicle available"));
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 13px; "
                                       "padding: 0 14px; font-weight: 600; }"
                                       "QPushButton:hover { background: %4; }")
                            .arg(AppColors::css(tone, 0.2), tone.darker(130).name(), AppColors::css(tone, available ? 0.6 : 0.35), AppColors::css(tone, 0.3)));
    if (available)
        chip->setIcon(MaterialIcon::icon(QStringLiteral("check"), tone.darker(130), 16));
    chip->setFixedHeight(28);
    // The chip does not change itself on a click. The reload after a successful write builds a new
    // card, and with it a chip for the stored status.
    connect(chip, &QPushButton::clicked, this, &FleetVehicleDetailScreen::toggleStatus);
    statusRow->addWidget(chip);
    statusRow->addStretch(1);
    column->addWidget(statusLine);

    // A bar exists only when there is a limit, so the limit can be dereferenced inside this block.
    if (const std::optional<vehicle_detail::OdoBar> bar = vehicle_detail::odoBar(v.odometer, v.serviceOdoLimit)) {
        addRow(column, QStringLiteral("Service ODO limit"), QString::number(*v.serviceOdoLimit) + QStringLiteral(" km"), card);
        column->addWidget(new OdoBarWidget(*bar, card));
    }
    return card;
}

QWidget *FleetVehicleDetailScreen::assignmentCard()
{
    const Vehicle &v = *m_vehicle;
    QFrame *card = outlinedCard(QStringLiteral("infoCard"), m_infoContent);
    QVBoxLayout *column = infoCard(card, QStringLiteral("Assignment"));
    addRow(column, QStringLiteral("Driver"), v.assignedDriverName.value_or(QStringLiteral("Unassigned")), card);
    if (v.fuelType)
        addRow(column, QStringLiteral("Fuel"), *v.fuelType, card);
    // The capacity keeps a decimal place even when whole: 60 reads "60.0 L".
    if (v.tankCapacityLitres)
        addRow(column, QStringLiteral("Tank"), vehicle_detail::decimalText(*v.tankCapacityLitres) + QStringLiteral(" L"), card);
    auto *driver = new KTButton(v.assignedDriverName ? QStringLiteral("Change driver") : QStringLiteral("Assign driver"),
                                {.action = [this] { changeDriver(); }, .icon = QStringLiteral("person"), .outlined = true},
                                card);
    driver->setObjectName(QStringLiteral("driverButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->addWidget(driver);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    return card;
}

QWidget *FleetVehicleDetailScreen::complianceCard()
{
    const Vehicle &v = *m_vehicle;
    QFrame *card = outlinedCard(QStringLiteral("infoCard"), m_infoContent);
    QVBoxLayout *column = infoCard(card, QStringLiteral("Compliance"));
    // These three rows are present even without a date, shown as a dash, so a gap in the records
    // is visible. The last service lies in the past by nature, so it gets a plain row without a
    // warning colour, and only when known.
    addDateRow(column, QStringLiteral("License expiry"), v.licenseExpiry, card);
    addDateRow(column, QStringLiteral("Insurance expiry"), v.insuranceExpiry, card);
    addDateRow(column, QStringLiteral("Next service due"), v.nextServiceDue, card);
    if (v.lastServiceDate)
        addRow(column, QStringLiteral("Last service"), vehicle_detail::dateText(*v.lastServiceDate), card);
    return card;
}

QWidget *FleetVehicleDetailScreen::incidentsCard()
{
    QFrame *card = outlinedCard(QStringLiteral("infoCard"), m_infoContent);
    QVBoxLayout *column =
        infoCard(card, QStringLiteral("Recent Incidents (%1)").arg(m_incidents.size()));
    // The title counts all incidents while the card lists the first three in the order received:
    // with five, it says 5 above three lines. The type is given to std::min because a plain 3 is
    // an int and would not match size().
    for (qsizetype i = 0; i < std::min<qsizetype>(3, m_incidents.size()); ++i) {
        const FleetIncident &incident = m_incidents.at(i);
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("incidentLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(10);
        row->addWidget(iconLabel(QStringLiteral("warning"), kRed, 18, line), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *type = new QLabel(incident.incidentType, line);
        type->setObjectName(QStringLiteral("incidentType"));
        type->setTextFormat(Qt::PlainText);
        texts->addWidget(type);
        auto *when = new QLabel(vehicle_detail::dateText(incident.occurredAt), line);
        when->setObjectName(QStringLiteral("incidentDate"));
        when->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColors::muted().name()));
        texts->addWidget(when);
        row->addLayout(texts, 1);
        column->addWidget(line);
    }
    return card;
}

// Rebuilds the list from m_trips. Clearing comes first and also removes the earlier note or
// closing stretch, which would otherwise pile up with each load.
void FleetVehicleDetailScreen::rebuildTrips()
{
    clear(m_tripsLayout);
    if (m_trips.isEmpty()) {
        m_tripsLayout->addWidget(centredNote(QStringLiteral("No trips recorded"), QStringLiteral("noTrips"), m_tripsContent), 1);
        return;
    }
    for (const FleetTrip &trip : std::as_const(m_trips)) {
        // The icon and its colour follow the in-progress status, whereas the colour of the status
        // text follows isActive(); the two tests are separate.
        const bool running = trip.status == FleetStatus::kTripInProgress;
        auto *status = new QLabel(trip.status);
        status->setObjectName(QStringLiteral("tripStatus"));
        // Set before the label joins the styled list. Qt does not restyle a widget when a property
        // changes later, so a value set after styling would not show by itself.
        status->setProperty("active", trip.isActive());
        m_tripsLayout->addWidget(recordCard(QStringLiteral("tripCard"),
                                            iconLabel(running ? QStringLiteral("play_arrow") : QStringLiteral("check"),
                                                      running ? kBlue : kGreen, 22, nullptr),
                                            vehicle_detail::tripTitle(trip), vehicle_detail::tripLine(trip), status,
                                            m_tripsContent));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the tab.
    m_tripsLayout->addStretch(1);
}

void FleetVehicleDetailScreen::rebuildFuel()
{
    clear(m_fuelLayout);
    if (m_fuelLogs.isEmpty()) {
        m_fuelLayout->addWidget(centredNote(QStringLiteral("No fuel logs"), QStringLiteral("noFuelLogs"), m_fuelContent), 1);
        return;
    }
    for (const FuelLog &log : std::as_const(m_fuelLogs)) {
        // Stays null without a reading, and recordCard() then leaves the trailing place out.
        QLabel *odometer = nullptr;
        if (log.odometerAtFill) {
            odometer = new QLabel(QString::number(*log.odometerAtFill) + QStringLiteral(" km"));
            odometer->setObjectName(QStringLiteral("fuelOdometer"));
        }
        m_fuelLayout->addWidget(recordCard(QStringLiteral("fuelCard"),
                                           iconLabel(QStringLiteral("local_gas_station"), AppColors::slate(), 22, nullptr),
                                           vehicle_detail::fuelTitle(log), vehicle_detail::fuelLine(log), odometer,
                                           m_fuelContent));
    }
    m_fuelLayout->addStretch(1);
}

// The button sits in the corner shared by all the tabs, so it has to be shown or hidden whenever
// the selected tab may have changed.
void FleetVehicleDetailScreen::followTab()
{
    m_addMaintenance->setVisible(m_tabs->currentIndex() == Maintenance);
}

// Flips the vehicle between active and in service. m_writing is shared with changeDriver(), so a
// click during either write is ignored and the two cannot overlap.
void FleetVehicleDetailScreen::toggleStatus()
{
    if (!m_vehicle || m_writing)
        return;
    const QString next = m_vehicle->status == FleetStatus::kActive ? FleetStatus::kInService : FleetStatus::kActive;
    m_writing = true;
    // The coroutine gets all it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is destroyed at the end of this statement while the
    // coroutine may still be waiting.
    detach(
        [](QPointer<FleetVehicleDetailScreen> self, QString id, QString status) -> QCoro::Task<> {
            QString failure;
            try {
                // Only the status: the rest of the row may have changed since this page read it.
                const QJsonObject values{{QStringLiteral("status"), status}};
                co_await FleetService::patchVehicle(id, values);
            } catch (const std::exception &error) {
                failure = ErrorHelper::textOf(error);
            }
            if (!self)
                co_return;
            // Cleared on success and failure alike, and before the reload, so a failed write
            // leaves the chip usable and a slow reload does not block the next change.
            self->m_writing = false;
            // A null text means no error. An error with an empty but non-null text still counts as
            // a failure.
            if (!failure.isNull()) {
                self->showMessage(QStringLiteral("Failed: ") + failure, true);
                co_return;
            }
            // The reload comes before the message, so the page has had its chance to update when
            // success is announced. The page may go away during this wait as well, hence the
            // further check.
            co_await self->load();
            if (self)
                self->showMessage(QStringLiteral("Vehicle ")
                                  + (status == FleetStatus::kActive ? QStringLiteral("available") : QStringLiteral("in service")));
        }(this, m_vehicle->id, next),
        this);
}

// Lets the user pick a driver and stores the choice. The busy flag is held from here until the
// dialog is dismissed or the write ends, so neither a second dialog nor a status change can start
// meanwhile. The coroutine works on its own copy of the vehicle, because a refresh may replace
// m_vehicle while the dialog is open.
void FleetVehicleDetailScreen::changeDriver()
{
    if (!m_vehicle || m_writing)
        return;
    m_writing = true;
    detach(
        [](QPointer<FleetVehicleDetailScreen> self, Vehicle vehicle) -> QCoro::Task<> {
            QList<TeamMember> members;
            try {
                members = co_await HrService::getAll(true);
            } catch (const std::exception &) {
                members.clear(); // the dialog still opens, with its "none found" line
            }
            if (!self)
                co_return;
            auto *dialog = new AssignDriverDialog(vehicle.registration, vehicle.assignedDriverId, members, self);
            const QVariant answer = co_await FormDialog::askValue(dialog);
            if (!self)
                co_return;
            // An invalid answer means that nothing was chosen. The flag must be released here too,
            // or the page would refuse further changes.
            if (!answer.isValid()) {
                self->m_writing = false;
                co_return;
            }
            // Stays empty when the answer is the unassign marker, so the call below takes the
            // driver off; any other answer is the id of the new driver. The same value picks the
            // closing message.
            std::optional<QString> driverId;
            if (answer.toString() != AssignDriverDialog::kUnassign)
                driverId = answer.toString();
            QString failure;
            try {
                co_await fleet_calls::assignDriver(vehicle.id, driverId);
            } catch (const std::exception &error) {
                failure = ErrorHelper::textOf(error);
            }
            if (!self)
                co_return;
            self->m_writing = false;
            if (!failure.isNull()) {
                self->showMessage(QStringLiteral("Failed: ") + failure, true);
                co_return;
            }
            co_await self->load();
            if (self)
                self->showMessage(driverId ? QStringLiteral("Driver assigned successfully") : QStringLiteral("Driver unassigned"));
        }(this, *m_vehicle),
        this);
}

} // namespace kestrel

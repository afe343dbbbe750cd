/*
 * Shows one vehicle's maintenance as a summary card, the active records and the history, and runs
 * the actions on them. m_vehicle and m_records are what is drawn; setRecords() and reload()
 * replace both together and rebuild() draws them afresh. A card's action starts a coroutine with
 * the record's id, which looks the record up, opens a sheet or a confirmation and calls
 * FleetService. After a success afterChange() signals, loads anew and then reports. The tab or the
 * sheet may be gone after a co_await, so coroutines with work left to do hold QPointers and test
 * them.
 */
#include "app/fleet/maintenance/maintenance_tab.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/fleet_service.h"
#include "app/fleet/maintenance/maintenance_card.h"
#include "app/fleet/maintenance/maintenance_form_dialog.h"
#include "app/fleet/maintenance/maintenance_status_dialog.h"
#include "app/fleet/maintenance_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/kt_card.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kGreen(0x38, 0x8e, 0x3c);
const QColor kOrange(0xf5, 0x7c, 0x00);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kBlue(0x19, 0x76, 0xd2);
const QColor kTrack(0xee, 0xee, 0xee);

QString dateText(const std::optional<QDateTime> &date)
{
    return date ? fleet_labels::dayMonthYear(date->date()) : QStringLiteral("—");
}

QWidget *summaryCell(const QString &name, const QString &label, const QString &value, const QString &icon,
                     const QColor &colour, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setObjectName(name);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *badge = new QLabel(cell);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    QColor wash = colour;
    wash.setAlphaF(0.1f);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(wash.name(QColor::HexArgb)));
    badge->setPixmap(MaterialIcon::icon(icon, colour, 16).pixmap(16, 16));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto *shown = new QLabel(value, cell);
    shown->setObjectName(QStringLiteral("value"));
    shown->setFont(AppTextStyles::inter(14, 700));
    shown->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    column->addWidget(shown, 0, Qt::AlignHCenter);
    auto *caption = new QLabel(label, cell);
    caption->setFont(AppTextStyles::inter(12));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return cell;
}

// The thin bar under the odometer line.
class OdometerTrack : public QWidget {
public:
    OdometerTrack(maintenance_rules::OdometerBar bar, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
    {
        setObjectName(QStringLiteral("odometerBar"));
        setFixedHeight(6);
    }
    QColor colour() const
    {
        using Tone = maintenance_rules::OdometerBar::Tone;
        return m_bar.tone == Tone::Due ? kRed : m_bar.tone == Tone::Near ? kOrange : kGreen;
    }

protected:
    // The grey track is drawn first over the full width and the coloured part on top of it: a
    // ratio of 0.75 in a bar 400 px wide fills 300 px.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kTrack);
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(colour());
        painter.drawRoundedRect(QRectF(0, 0, width() * m_bar.ratio, height()), 3, 3);
    }

private:
    maintenance_rules::OdometerBar m_bar;
};

// No count means no badge at all, as for the history; a count of 0 would still be shown as "0".
QWidget *groupHeader(const QString &name, const QString &title, const QColor &dot, std::optional<int> count, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 8, 0, 2);
    layout->setSpacing(8);
    auto *mark = new QLabel(row);
    mark->setFixedSize(8, 8);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(dot.name()));
    layout->addWidget(mark);
    auto *text = new QLabel(title, row);
    text->setFont(AppTextStyles::inter(14, 700));
    layout->addWidget(text);
    if (count) {
        auto *badge = new QLabel(QString::number(*count), row);
        badge->setObjectName(QStringLiteral("count"));
        badge->setStyleSheet(QStringLiteral("color: #e65100; background: #fff3e0; border-radius: 8px; padding: 1px 8px; font-weight: 600;"));
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    return row;
}

QString quotedDeleteMessage(const QString &description)
{
    return QStringLiteral("Permanently delete \"%1\"?").arg(description);
}

} // namespace

// The tab can be shown before any data arrives: without a vehicle or records, rebuild() gives
// dashes for the dates and the empty text. The call has to come last, as it fills m_content
// through m_column.
MaintenanceTab::MaintenanceTab(QString vehicleId, QWidget *parent)
    : QWidget(parent)
    , m_vehicleId(std::move(vehicleId))
{
    setObjectName(QStringLiteral("maintenanceTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("maintenanceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("maintenanceContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);
    scroll->setWidget(m_content);
    outer->addWidget(scroll);
    rebuild();
}

MaintenanceTab::~MaintenanceTab() = default;

// Draws rows the caller already has, without asking the service. If a reload() took generation 5,
// this makes it 6, and the reload drops its result when it finds that the two differ.
void MaintenanceTab::setRecords(const std::optional<Vehicle> &vehicle, const QList<MaintenanceRecord> &records)
{
    ++m_generation; // a reload still under way would draw older rows over these
    m_vehicle = vehicle;
    m_records = records;
    rebuild();
}

// Loads the vehicle and its records and draws them only if no newer load or setRecords() came in
// between. Results are collected in locals, so nothing shown changes until both reads are done.
QCoro::Task<> MaintenanceTab::reload()
{
    QPointer<MaintenanceTab> self(this);
    const quint64 mine = ++m_generation;
    const QString id = m_vehicleId;
    std::optional<Vehicle> vehicle;
    QList<MaintenanceRecord> records;
    // Tells a failed load from one that found nothing: a vehicle missing from the list still
    // counts as read, and the tab then empties.
    bool read = false;
    try {
        const QList<Vehicle> vehicles = co_await FleetService::getAll();
        for (const Vehicle &candidate : vehicles) {
            if (candidate.id == id)
                vehicle = candidate;
        }
        if (vehicle)
            records = co_await FleetService::getMaintenance(id);
        read = true;
    } catch (const std::exception &) {
        // A failed load keeps what is shown.
    }
    // The tab must be tested first, since the generation is read through it. Two reloads at once
    // take 3 and 4; the one with 3 is dropped even when it ends last.
    if (!self || !read || mine != self->m_generation)
        co_return;
    self->m_vehicle = std::move(vehicle);
    self->m_records = std::move(records);
    self->rebuild();
}

// Once set, this runs in place of reload() after each change; an empty function goes back to the
// tab's own loading.
void MaintenanceTab::setReload(Reload reload)
{
    m_reload = std::move(reload);
}

// Finds only the cards on show: rebuild() takes the old ones out of the tree at once, even though
// they are deleted later.
QList<MaintenanceCard *> MaintenanceTab::cards() const
{
    return m_content->findChildren<MaintenanceCard *>();
}

// Returns a copy, which a coroutine can keep across a co_await while m_records is replaced. None
// when the id is no longer in the list; callers then do nothing.
std::optional<MaintenanceRecord> MaintenanceTab::recordOf(const QString &id) const
{
    for (const MaintenanceRecord &record : m_records) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

QWidget *MaintenanceTab::overviewCard()
{
    auto *card = new KTCard(nullptr, {.padding = QMargins(16, 14, 16, 14), .radius = 12}, m_content);
    card->setObjectName(QStringLiteral("serviceOverview"));
    auto *title = new QLabel(QStringLiteral("Service Overview"), card);
    title->setFont(AppTextStyles::inter(14, 700));
    card->body()->addWidget(title);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
    // Adds up every record, whatever its status: costs of 1200 and 350 give 1550 before
    // wholeRand() formats the sum.
    double spend = 0;
    for (const MaintenanceRecord &record : std::as_const(m_records))
        spend += record.cost;
    const std::optional<QDateTime> last = m_vehicle ? m_vehicle->lastServiceDate : std::nullopt;
    const std::optional<QDateTime> next = m_vehicle ? m_vehicle->nextServiceDue : std::nullopt;
    // Past is judged by the exact moment, not the day. Without a due date this is false and the
    // dash is drawn in orange.
    const bool nextPast = next && *next < Clock::now();
    cells->addWidget(summaryCell(QStringLiteral("lastService"), QStringLiteral("Last Service"), dateText(last),
                                 QStringLiteral("history"), kGreen, card), 1);
    cells->addWidget(summaryCell(QStringLiteral("nextDue"), QStringLiteral("Next Due"), dateText(next),
                                 QStringLiteral("event"), nextPast ? kRed : kOrange, card), 1);
    cells->addWidget(summaryCell(QStringLiteral("totalSpend"), QStringLiteral("Total Spend"),
                                 maintenance_rules::wholeRand(spend), QStringLiteral("payments"), kBlue, card), 1);
    card->body()->addLayout(cells);
    if (m_vehicle && m_vehicle->serviceOdoLimit) {
        const maintenance_rules::OdometerBar bar = maintenance_rules::odometerBar(m_vehicle->odometer, *m_vehicle->serviceOdoLimit);
        // Made before the text line that sits above it, because the icon in that line takes its
        // colour from the bar.
        auto *track = new OdometerTrack(bar, card);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        auto *speed = new QLabel(card);
        speed->setPixmap(MaterialIcon::icon(QStringLiteral("speed"), track->colour(), 16).pixmap(16, 16));
        line->addWidget(speed);
        auto *text = new QLabel(QStringLiteral("%1 / %2 km").arg(m_vehicle->odometer).arg(*m_vehicle->serviceOdoLimit), card);
        text->setObjectName(QStringLiteral("odometerLine"));
        text->setFont(AppTextStyles::inter(12, 600));
        line->addWidget(text);
        line->addStretch(1);
        card->body()->addSpacing(6);
        card->body()->addLayout(line);
        card->body()->addWidget(track);
    }
    return card;
}

void MaintenanceTab::rebuild()
{
    // Direct children are enough, as their own children go with them. The list is taken before the
    // new widgets are made, or these would be removed too.
    const QList<QWidget *> old = m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *widget : old) {
        // Later, since a card may be the one whose action led here; out of the tree at once.
        m_column->removeWidget(widget);
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    // The widgets' items have gone with removeWidget(); what is left is spacing and the stretch.
    // takeAt() hands over ownership, so each item has to be deleted here.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;

    m_column->addWidget(overviewCard());
    QList<MaintenanceRecord> active;
    QList<MaintenanceRecord> history;
    for (const MaintenanceRecord &record : std::as_const(m_records))
        (maintenance_rules::isHistory(record.status) ? history : active) << record;
    const auto addCard = [this](const MaintenanceRecord &record) {
        // Only the id goes into the actions, so a click works on the record as it stands then, not
        // as it was drawn. The QPointer is needed because a card taken out of the tree can outlive
        // the tab until its deferred deletion.
        const QString id = record.id;
        QPointer<MaintenanceTab> self(this);
        MaintenanceCardActions actions{
            .onStatus = [self, id] { if (self) detach(self->showStatus(id), self); },
            .onEdit = [self, id] { if (self) detach(self->editRecord(id), self); },
            .onDelete = [self, id] { if (self) detach(self->deleteRecord(id), self); },
            .onDeleteKey = [self, id] { if (self) detach(self->removeRecord(id, QStringLiteral("Delete failed: ")), self); },
        };
        auto *card = new MaintenanceCard(record, std::move(actions), m_content);
        m_column->addWidget(card);
    };
    if (!active.isEmpty()) {
        m_column->addWidget(groupHeader(QStringLiteral("activeHeader"), QStringLiteral("Active"), kOrange,
                                        int(active.size()), m_content));
        for (const MaintenanceRecord &record : std::as_const(active))
            addCard(record);
    }
    if (!history.isEmpty()) {
        if (!active.isEmpty())
            m_column->addSpacing(8);
        m_column->addWidget(groupHeader(QStringLiteral("historyHeader"), QStringLiteral("History"),
                                        QColor(0x9e, 0x9e, 0x9e), std::nullopt, m_content));
        for (const MaintenanceRecord &record : std::as_const(history))
            addCard(record);
    }
    if (m_records.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No maintenance records yet."), m_content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
        m_column->addSpacing(40);
        m_column->addWidget(empty);
    }
    m_column->addStretch(1);
}

// The common end of every successful change. changed() goes out before loading, and a slot may
// delete the tab, hence the test right after it. The message waits until the load has ended; an
// empty one reports nothing.
QCoro::Task<> MaintenanceTab::afterChange(QString message)
{
    QPointer<MaintenanceTab> self(this);
    Q_EMIT changed();
    if (!self)
        co_return;
    // A copy kept in this coroutine's frame: the function must outlive its own co_await, even if
    // the tab goes or setReload() replaces m_reload meanwhile.
    const Reload hostReload = m_reload;
    if (hostReload)
        co_await hostReload();
    else
        co_await reload();
    if (self && !message.isEmpty())
        Q_EMIT self->messageRequested(message, false);
}

// Runs one service call for an open sheet. On failure the sheet stays open, usable again and with
// the error shown; on success it closes and the tab reloads. The action is taken by value because
// a lambda coroutine reads its captures from the closure, which therefore has to live in this
// frame until the call ends.
QCoro::Task<> MaintenanceTab::runSheetAction(QPointer<QWidget> sheet, std::function<QCoro::Task<>()> action, QString message)
{
    QPointer<MaintenanceTab> self(this);
    // Null stands for success, so an error whose text is empty but not null still counts as a
    // failure.
    QString failure;
    try {
        co_await action();
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        const QString text = QStringLiteral("Failed: ") + failure;
        // A sheet destroyed in the meantime is null here and matches neither cast; the failure is
        // then still reported by the message below.
        if (auto *status = qobject_cast<MaintenanceStatusDialog *>(sheet.data())) {
            status->setBusy(false);
            status->showFailure(text);
        } else if (auto *form = qobject_cast<MaintenanceFormDialog *>(sheet.data())) {
            form->setSaving(false);
            form->showFailure(text);
        }
        Q_EMIT messageRequested(text, true);
        co_return;
    }
    if (auto *dialog = qobject_cast<FormDialog *>(sheet.data()))
        dialog->finish(QVariant(true));
    co_await afterChange(message);
}

// Waits at askValue() until the form is closed, while each submission runs on its own through
// detach(). A failed one thus leaves the form open for another try.
QCoro::Task<> MaintenanceTab::addRecord()
{
    const QString vehicleId = m_vehicleId;
    auto *dialog = new MaintenanceFormDialog(std::nullopt, this);
    m_sheet = dialog;
    connect(dialog, &MaintenanceFormDialog::submitted, this, [this, dialog, vehicleId](const MaintenanceFormInput &input) {
        dialog->setSaving(true);
        MaintenanceDraft draft;
        draft.vehicleId = vehicleId;
        draft.maintenanceType = input.maintenanceType;
        draft.description = input.description;
        draft.scheduledDate = input.scheduledDate;
        draft.vendor = input.vendor;
        draft.cost = input.cost;
        draft.invoiceRef = input.invoiceRef;
        draft.notes = input.notes;
        draft.odometerAtService = input.odometerAtService;
        const bool nextDue = input.updateNextDue;
        detach(runSheetAction(dialog,
                              [draft, nextDue]() -> QCoro::Task<> {
                                  co_await FleetService::addMaintenanceRecord(draft, nextDue);
                              },
                              QStringLiteral("Maintenance record added")),
               this);
    });
    co_await FormDialog::askValue(dialog);
}

// The id is a by-value parameter because a reference might dangle once the coroutine suspends. The
// form starts from the copy found here, while the save goes by id.
QCoro::Task<> MaintenanceTab::editRecord(QString recordId)
{
    const std::optional<MaintenanceRecord> record = recordOf(recordId);
    if (!record)
        co_return;
    auto *dialog = new MaintenanceFormDialog(record, this);
    m_sheet = dialog;
    connect(dialog, &MaintenanceFormDialog::submitted, this, [this, dialog, recordId](const MaintenanceFormInput &input) {
        dialog->setSaving(true);
        // Every field of the form is sent, changed or not, including the completed date, which
        // addRecord() does not pass on. The status is not among them.
        MaintenanceChanges changes;
        changes.id = recordId;
        changes.maintenanceType = input.maintenanceType;
        changes.description = input.description;
        changes.cost = input.cost;
        changes.vendor = input.vendor;
        changes.invoiceRef = input.invoiceRef;
        changes.notes = input.notes;
        changes.scheduledDate = input.scheduledDate;
        changes.completedDate = input.completedDate;
        changes.odometerAtService = input.odometerAtService;
        const bool nextDue = input.updateNextDue;
        detach(runSheetAction(dialog,
                              [changes, nextDue]() -> QCoro::Task<> {
                                  co_await FleetService::editMaintenanceRecord(changes, nextDue);
                              },
                              QStringLiteral("Maintenance record updated")),
               this);
    });
    co_await FormDialog::askValue(dialog);
}

// Opens the status sheet and ties each of its signals to an action. Advance, cancel and delete go
// through runSheetAction(), which frees the buttons again on failure; edit starts a coroutine of
// its own.
QCoro::Task<> MaintenanceTab::showStatus(QString recordId)
{
    const std::optional<MaintenanceRecord> record = recordOf(recordId);
    if (!record)
        co_return;
    auto *dialog = new MaintenanceStatusDialog(*record, this);
    m_sheet = dialog;
    connect(dialog, &MaintenanceStatusDialog::advanceRequested, this, [this, dialog, recordId](MaintenanceStatus step) {
        dialog->setBusy(true);
        // The day is that of the local zone at the moment of the click: 22:30 UTC in a zone two
        // hours ahead is already the next day.
        const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
        detach(runSheetAction(dialog,
                              [recordId, step, today]() -> QCoro::Task<> {
                                  co_await FleetService::advanceMaintenance(recordId, step, today);
                              },
                              QStringLiteral("Status → ") + maintenance_rules::words(FleetStatus::wire(step))),
               this);
    });
    connect(dialog, &MaintenanceStatusDialog::cancelRequested, this, [this, dialog, recordId] {
        dialog->setBusy(true);
        detach(runSheetAction(dialog,
                              [recordId]() -> QCoro::Task<> { co_await FleetService::cancelMaintenance(recordId); },
                              QStringLiteral("Record cancelled")),
               this);
    });
    connect(dialog, &MaintenanceStatusDialog::deleteRequested, this, [this, dialog, recordId, record] {
        // This lambda must capture nothing: it is a local that is gone when the slot returns, and
        // its coroutine would read captures from it after that. Parameters are copied into the
        // coroutine's frame and stay valid.
        auto confirmThenDelete = [](QPointer<MaintenanceTab> self, QPointer<MaintenanceStatusDialog> sheet, QString id,
                                    QString description) -> QCoro::Task<> {
            const bool yes = co_await showDeleteConfirmationDialog(sheet, QStringLiteral("Delete record?"),
                                                                   quotedDeleteMessage(description));
            // Nothing is deleted if the tab or the sheet went away while the question was open,
            // even after a yes. Busy is set only afterwards, so a no leaves the buttons usable.
            if (!yes || !self || !sheet)
                co_return;
            sheet->setBusy(true);
            const std::function<QCoro::Task<>()> remove = [id]() -> QCoro::Task<> {
                co_await FleetService::deleteMaintenance(id);
            };
            const QString done = QStringLiteral("Record deleted");
            co_await self->runSheetAction(QPointer<QWidget>(sheet.data()), remove, done);
        };
        detach(confirmThenDelete(this, dialog, recordId, record->description), this);
    });
    // The sheet has already closed itself when this arrives. editRecord() looks the record up
    // again, so the form starts from the values the tab holds now.
    connect(dialog, &MaintenanceStatusDialog::editRequested, this, [this, recordId] { detach(editRecord(recordId), this); });
    co_await FormDialog::ask(dialog);
}

// Shares its path with the card's delete key, which calls removeRecord() directly with another
// prefix for the error.
QCoro::Task<> MaintenanceTab::deleteRecord(QString recordId)
{
    co_await removeRecord(std::move(recordId), QStringLiteral("Failed: "));
}

// Deletes without a sheet: asks first, then calls the service, and reports a failure only through
// messageRequested().
QCoro::Task<> MaintenanceTab::removeRecord(QString recordId, QString failurePrefix)
{
    const std::optional<MaintenanceRecord> record = recordOf(recordId);
    if (!record)
        co_return;
    QPointer<MaintenanceTab> self(this);
    const bool yes = co_await showDeleteConfirmationDialog(this, QStringLiteral("Delete record?"),
                                                           quotedDeleteMessage(record->description));
    if (!yes || !self)
        co_return;
    QString failure;
    try {
        co_await FleetService::deleteMaintenance(recordId);
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        Q_EMIT messageRequested(failurePrefix + failure, true);
        co_return;
    }
    // The empty message means a record deleted from its card goes without a notice, where the
    // status sheet reports "Record deleted".
    co_await afterChange(QString());
}

} // namespace kestrel

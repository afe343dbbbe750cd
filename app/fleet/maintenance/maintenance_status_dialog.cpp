/*
 * Builds the sheet for one maintenance record from top to bottom in the constructor: header,
 * badges, notes, stepper, advance buttons, failure line and the bottom buttons. Everything shown
 * comes from the copy of the record taken on opening, so a later change to the record needs a new
 * dialog. The buttons do no work themselves: they emit signals, and the host calls setBusy()
 * around the work and showFailure() when it goes wrong. Edit differs in that it closes the sheet
 * before it signals.
 */
#include "app/fleet/maintenance/maintenance_status_dialog.h"

#include "app/fleet/fleet_labels.h"
#include "app/fleet/maintenance/maintenance_card.h"
#include "app/fleet/maintenance_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QColor kStepGrey(0xee, 0xee, 0xee);
const QColor kLineGreen(0x81, 0xc7, 0x84);

// The four steps of the flow side by side, reached ones in their colour.
class FlowStepper : public QWidget {
public:
    // Position counts from 0, as the steps of kFlow do. An empty one makes reached() false
    // throughout, so the whole row is drawn grey.
    FlowStepper(std::optional<int> position, QWidget *parent)
        : QWidget(parent)
        , m_position(position)
    {
        setObjectName(QStringLiteral("flowStepper"));
        setMinimumHeight(56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int steps = int(std::size(maintenance_rules::kFlow));
        // Each step gets an equal share of the width and is centred in it. At 480 px and four
        // steps a cell is 120 px, so step 1 has its centre at 180 and its circle runs from 166 to
        // 194.
        const qreal cell = width() / qreal(steps);
        const auto reached = [this](int step) { return m_position && step <= *m_position; };
        for (int step = 0; step + 1 < steps; ++step) {
            painter.setPen(QPen(reached(step + 1) ? kLineGreen : kStepGrey, 2));
            painter.drawLine(QPointF(cell * step + cell / 2 + 16, 15), QPointF(cell * (step + 1) + cell / 2 - 16, 15));
        }
        for (int step = 0; step < steps; ++step) {
            const QString status = FleetStatus::wire(maintenance_rules::kFlow[step]);
            const QColor colour = MaintenanceCard::statusColour(status);
            // The circle's centre is at y 15, the height the lines are drawn at, and its bottom
            // edge at 29 stays above the label, which starts at 32.
            const QRectF circle(cell * step + cell / 2 - 14, 1, 28, 28);
            painter.setPen(Qt::NoPen);
            painter.setBrush(reached(step) ? colour : kStepGrey);
            painter.drawEllipse(circle);
            MaterialIcon::paint(painter, circle.adjusted(6, 6, -6, -6), MaintenanceCard::statusIcon(status),
                                reached(step) ? QColor(Qt::white) : AppColors::muted());
            painter.setFont(AppTextStyles::inter(11, m_position == step ? 700 : 400));
            painter.setPen(reached(step) ? colour : AppColors::muted());
            painter.drawText(QRectF(cell * step, 32, cell, 20), Qt::AlignCenter, maintenance_rules::words(status));
        }
    }

private:
    std::optional<int> m_position;
};

// The icon name is compared and not drawn: it only picks the tooltip. Plain text matters because
// an invoice reference is free text, and markup in it would otherwise be interpreted.
QLabel *infoBadge(const QString &text, const QString &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("infoBadge"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(AppTextStyles::inter(12));
    label->setStyleSheet(QStringLiteral("color: #616161; background: #f5f5f5; border-radius: 8px; padding: 3px 8px;"));
    label->setToolTip(icon == u"payments" ? QStringLiteral("Cost") : QString());
    return label;
}

QPushButton *wideButton(const QString &text, const QString &icon, const QColor &colour, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // it.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcon::icon(icon, filled ? QColor(Qt::white) : colour, 18));
    button->setMinimumHeight(38);
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                                  " font-weight: 600; } QPushButton:disabled { background: #bdbdbd; }")
                                       .arg(colour.name())
                                 : QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px;"
                                                  " background: transparent; font-weight: 600; }"
                                                  " QPushButton:disabled { color: #bdbdbd; border-color: #e0e0e0; }")
                                       .arg(colour.name()));
    return button;
}

} // namespace

// m_next is worked out from m_record, not from the parameter, which has been moved from by then.
// This relies on m_record being declared before m_next in the class, since members are initialised
// in that order.
MaintenanceStatusDialog::MaintenanceStatusDialog(MaintenanceRecord record, QWidget *parent)
    : FormDialog(QStringLiteral("Maintenance Status"), parent)
    , m_record(std::move(record))
    , m_next(maintenance_rules::nextSteps(m_record.status))
    , m_failure(new QLabel(this))
{
    setObjectName(QStringLiteral("maintenanceStatusDialog"));
    setMinimumWidth(500);
    const QColor colour = MaintenanceCard::statusColour(m_record.status);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("statusMark"));
    mark->setFixedSize(36, 36);
    mark->setAlignment(Qt::AlignCenter);
    QColor wash = colour;
    wash.setAlphaF(0.12f);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(wash.name(QColor::HexArgb)));
    mark->setPixmap(MaterialIcon::icon(MaintenanceCard::statusIcon(m_record.status), colour, 18).pixmap(18, 18));
    header->addWidget(mark, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *title = new QLabel(m_record.description, this);
    title->setObjectName(QStringLiteral("description"));
    title->setWordWrap(true);
    title->setFont(AppTextStyles::inter(16, 700));
    names->addWidget(title);
    QString line = maintenance_rules::words(m_record.maintenanceType);
    if (m_record.vendor)
        line += QStringLiteral(" · ") + *m_record.vendor;
    auto *sub = new QLabel(line, this);
    sub->setObjectName(QStringLiteral("typeLine"));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    names->addWidget(sub);
    header->addLayout(names, 1);
    auto *edit = new KtIconButton(QStringLiteral("edit"), QStringLiteral("Edit record"), this);
    edit->setObjectName(QStringLiteral("editButton"));
    // reject() comes first, so the host's form opens in place of this sheet and not over it. The
    // signal is emitted on the same object afterwards, so closing must not delete the dialog on
    // the spot.
    connect(edit, &QPushButton::clicked, this, [this] {
        reject();
        Q_EMIT editRequested();
    });
    header->addWidget(edit, 0, Qt::AlignTop);
    content()->addLayout(header);

    auto *badges = new QWidget(this);
    auto *flow = new FlowLayout(badges, 6);
    flow->setContentsMargins(0, 4, 0, 4);
    // Keeps m_badges in step with what is drawn, so badgeTexts() lists the badges in the order
    // shown.
    const auto addBadge = [&](const QString &text, const QString &icon) {
        m_badges << text;
        flow->addWidget(infoBadge(text, icon, badges));
    };
    // The cost has a badge even when it is 0; the others appear only when the record has the
    // value. A due date and an odometer of 84000 alone give three badges: cost, due date and
    // "84000 km".
    addBadge(maintenance_rules::wholeRand(m_record.cost), QStringLiteral("payments"));
    if (m_record.scheduledDate)
        addBadge(QStringLiteral("Due ") + fleet_labels::dayMonthYear(m_record.scheduledDate->date()), QStringLiteral("event"));
    if (m_record.completedDate)
        addBadge(QStringLiteral("Done ") + fleet_labels::dayMonthYear(m_record.completedDate->date()), QStringLiteral("done_all"));
    if (m_record.odometerAtService)
        addBadge(QStringLiteral("%1 km").arg(*m_record.odometerAtService), QStringLiteral("speed"));
    if (m_record.invoiceRef && !m_record.invoiceRef->isEmpty())
        addBadge(*m_record.invoiceRef, QStringLiteral("receipt"));
    content()->addWidget(badges);

    if (m_record.notes && !m_record.notes->isEmpty()) {
        auto *notes = new QLabel(*m_record.notes, this);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setWordWrap(true);
        notes->setTextFormat(Qt::PlainText);
        notes->setStyleSheet(QStringLiteral("background: #f5f5f5; border-radius: 8px; padding: 10px;"));
        content()->addWidget(notes);
    }

    content()->addWidget(new FlowStepper(maintenance_rules::flowStep(m_record.status), this));

    if (!m_next.isEmpty()) {
        auto *caption = new QLabel(QStringLiteral("Advance to next stage:"), this);
        caption->setStyleSheet(QStringLiteral("color: #616161; font-weight: 600;"));
        content()->addWidget(caption);
        // Each button carries its own step by value, since the loop variable is gone by the time
        // of a click. The click leaves m_record and the sheet as they are; the host decides what
        // follows.
        for (MaintenanceStatus step : m_next) {
            const QString wire = FleetStatus::wire(step);
            auto *button = wideButton(maintenance_rules::words(wire).toUpper(), MaintenanceCard::statusIcon(wire),
                                      MaintenanceCard::statusColour(wire), true, this);
            button->setObjectName(QStringLiteral("advance_") + wire);
            connect(button, &QPushButton::clicked, this, [this, step] { Q_EMIT advanceRequested(step); });
            m_advance << button;
            content()->addWidget(button);
        }
    } else if (m_record.status == u"completed") {
        auto *done = new QLabel(QStringLiteral("This record is completed."), this);
        done->setObjectName(QStringLiteral("completedPanel"));
        done->setStyleSheet(QStringLiteral("background: #e8f5e9; color: #2e7d32; font-weight: 600; border-radius: 8px; padding: 10px;"));
        content()->addWidget(done);
    }

    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_failure->hide();
    content()->addWidget(m_failure);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // m_cancelRecord stays null for a cancelled or completed record, which is why setBusy() tests
    // it. Delete is offered whatever the status.
    if (m_record.status != u"cancelled" && m_record.status != u"completed") {
        m_cancelRecord = wideButton(QStringLiteral("Cancel record"), QStringLiteral("cancel"), AppColors::slate(), false, this);
        m_cancelRecord->setObjectName(QStringLiteral("cancelRecordButton"));
        connect(m_cancelRecord, &QPushButton::clicked, this, &MaintenanceStatusDialog::cancelRequested);
        bottom->addWidget(m_cancelRecord, 1);
    }
    m_delete = wideButton(QStringLiteral("Delete"), QStringLiteral("delete"), AppColors::danger(), false, this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    connect(m_delete, &QPushButton::clicked, this, &MaintenanceStatusDialog::deleteRequested);
    bottom->addWidget(m_delete, 1);
    content()->addLayout(bottom);
    addCancel(QStringLiteral("Close"));
}

// isHidden() asks whether the label itself was hidden. isVisible() would also be false while the
// dialog is not on screen, and a failure already set would then be reported as none.
QString MaintenanceStatusDialog::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Blocks the advance, cancel and delete buttons while the host works, so a second click cannot
// start a second action. Going busy clears the last failure; setBusy(false) leaves that line
// alone. Edit and Close are not touched.
void MaintenanceStatusDialog::setBusy(bool busy)
{
    for (QPushButton *button : std::as_const(m_advance))
        button->setEnabled(!busy);
    if (m_cancelRecord)
        m_cancelRecord->setEnabled(!busy);
    m_delete->setEnabled(!busy);
    if (busy)
        m_failure->hide();
}

// Does not enable the buttons again; the host calls setBusy(false) for that.
void MaintenanceStatusDialog::showFailure(const QString &text)
{
    m_failure->setText(text);
    m_failure->show();
}

} // namespace kestrel

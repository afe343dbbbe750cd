/*
 * Fetches the service report grouped by driver, shows each group as a collapsible card and exports
 * the same data as CSV. load() updates m_report or m_failure and rebuild() chooses the view from
 * them, with the failure taking precedence. exportCsv() works on the stored report, not on the
 * widgets, and m_exporting blocks a second export from either button. Both load() and exportCsv()
 * are coroutines, so each checks after its wait that the screen still exists.
 */
#include "app/fleet/fleet_report_screen.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/desktop/file_share_service.h"
#include "app/fleet/fleet_labels.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrel {

// m_contentLayout is built from m_content, so the class must declare m_content first; members are
// initialised in declaration order.
FleetReportByDriverScreen::FleetReportByDriverScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Fleet Report — By Driver"), parent)
    , m_exportAction(new KtIconButton(QStringLiteral("share"), QStringLiteral("Export CSV"), this))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("fleetReportByDriver"));
    addRefresh([this] { return load(); });
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    // There is nothing to export yet; rebuild() enables the action once a report with content is
    // stored.
    m_exportAction->setEnabled(false);
    connect(m_exportAction, &QPushButton::clicked, this, [this] { detach(exportCsv(), this); });
    addTitleAction(m_exportAction);
    m_contentLayout->setContentsMargins(0, 0, 8, 24);
    m_contentLayout->setSpacing(8);
    setScrollingBody(m_content);
    setLoading(true);
    detach(load(), this);
}

QCoro::Task<> FleetReportByDriverScreen::load()
{
    // Taken before the wait, because the screen may be destroyed while the request runs, and after
    // that even reading a member would be invalid.
    QPointer<FleetReportByDriverScreen> self(this);
    setLoading(true);
    std::optional<DriverServiceReport> report;
    QString failure;
    try {
        report = co_await fleet_calls::reportByDriver();
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    if (report) {
        // A success also clears the old failure, or rebuild() would go on showing the error
        // instead of the new list.
        m_report = std::move(report);
        m_failure.clear();
    } else {
        m_failure = failure; // the last report stays exportable
    }
    // Comes before setLoading(false), so the new content is in place when the loading state ends.
    rebuild();
    setLoading(false);
}

QStringList FleetReportByDriverScreen::groupTitles() const
{
    QStringList titles;
    // The property holds the title set in rebuild(), driver name and row count together, as in A
    // (3).
    for (auto *header : m_content->findChildren<QToolButton *>(QStringLiteral("groupHeader")))
        titles << header->property("title").toString();
    return titles;
}

void FleetReportByDriverScreen::rebuild()
{
    // setExporting() uses this pointer whenever it is set, and the error and empty views below
    // leave it null.
    m_exportButton = nullptr;
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // m_exporting is part of the test because a refresh can finish while an export is still
    // running; without it the action would be enabled again too early.
    m_exportAction->setEnabled(m_report && !m_report->isEmpty() && !m_exporting);
    const auto centred = [this](const QString &text, const QString &name) {
        auto *label = new QLabel(text, m_content);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
        m_contentLayout->addWidget(label, 1);
    };
    // The error is shown even when a report from an earlier load is kept; the title bar action can
    // still export that one.
    if (!m_failure.isEmpty()) {
        centred(QStringLiteral("Error: ") + m_failure, QStringLiteral("reportError"));
        return;
    }
    if (!m_report || m_report->isEmpty()) {
        centred(QStringLiteral("No vehicles found"), QStringLiteral("reportEmpty"));
        return;
    }
    auto *top = new QHBoxLayout;
    m_exportButton = new KTButton(QStringLiteral("Export CSV"),
                                  {.action = [this] { detach(exportCsv(), this); }, .icon = QStringLiteral("download")},
                                  m_content);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setEnabled(!m_exporting);
    top->addWidget(m_exportButton);
    top->addStretch(1);
    m_contentLayout->addLayout(top);

    for (const DriverServiceGroup &driverGroup : std::as_const(*m_report)) {
        const QString &name = driverGroup.driverName;
        const QList<ServiceReportRow> &rows = driverGroup.rows;
        auto *group = new QFrame(m_content);
        group->setObjectName(QStringLiteral("reportGroup"));
        group->setStyleSheet(QStringLiteral("QFrame#reportGroup { background: white; border: 1px solid %1; border-radius: 12px; }")
                                 .arg(AppColors::borderSubtle().name()));
        auto *column = new QVBoxLayout(group);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(2);
        const QString title = QStringLiteral("%1 (%2)").arg(name).arg(rows.size());
        auto *header = new QToolButton(group);
        header->setObjectName(QStringLiteral("groupHeader"));
        header->setProperty("title", title);
        header->setText(title);
        header->setCheckable(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(Qt::RightArrow);
        header->setCursor(Qt::PointingHandCursor);
        header->setStyleSheet(QStringLiteral("QToolButton { border: none; font-weight: 700; padding: 6px; text-align: left; }"));
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(header);
        auto *lines = new QWidget(group);
        lines->setObjectName(QStringLiteral("groupRows"));
        auto *linesLayout = new QVBoxLayout(lines);
        linesLayout->setContentsMargins(24, 0, 8, 6);
        linesLayout->setSpacing(6);
        for (const ServiceReportRow &row : rows) {
            auto *line = new QWidget(lines);
            line->setObjectName(QStringLiteral("reportLine"));
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            auto *names = new QVBoxLayout;
            names->setSpacing(0);
            auto *registration = new QLabel(row.registration, line);
            registration->setStyleSheet(QStringLiteral("font-weight: 600;"));
            names->addWidget(registration);
            // reportVehicleSubtitle() takes plain texts and treats an empty one as missing, so
            // none is passed as an empty string.
            auto *subtitle = new QLabel(fleet_labels::reportVehicleSubtitle(row.make.value_or(QString()),
                                                                            row.model.value_or(QString()),
                                                                            row.vehicleType.value_or(QString()),
                                                                            row.lastServiceDate.value_or(QString())),
                                        line);
            subtitle->setObjectName(QStringLiteral("reportSubtitle"));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
            names->addWidget(subtitle);
            lineLayout->addLayout(names, 1);
            lineLayout->addWidget(new QLabel(QStringLiteral("%1 km").arg(row.odometer), line));
            linesLayout->addWidget(line);
        }
        // Groups start closed, matching the unchecked header and its right arrow.
        lines->hide();
        // The signal carries the new checked state, so rows and arrow change together. With lines
        // as the context object, the connection ends when that widget is destroyed.
        connect(header, &QToolButton::toggled, lines, [header, lines](bool open) {
            lines->setVisible(open);
            header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        column->addWidget(lines);
        m_contentLayout->addWidget(group);
    }
    // Takes the spare height, so that a short list stays at the top.
    m_contentLayout->addStretch(1);
}

// exportCsv() calls this on both sides of its wait. The in-page button needs the null test, since
// rebuild() makes it only when there are groups to show.
void FleetReportByDriverScreen::setExporting(bool exporting)
{
    m_exporting = exporting;
    m_exportAction->setEnabled(!exporting && m_report && !m_report->isEmpty());
    m_exportAction->setIconName(exporting ? QStringLiteral("hourglass_empty") : QStringLiteral("share"));
    if (m_exportButton)
        m_exportButton->setEnabled(!exporting);
}

QCoro::Task<> FleetReportByDriverScreen::exportCsv()
{
    // The flag is tested here and set before the first wait, so a second click cannot slip in
    // between. Without a report there is nothing to write.
    if (m_exporting || !m_report)
        co_return;
    QPointer<FleetReportByDriverScreen> self(this);
    setExporting(true);
    // The bytes are made before the wait, so a refresh that replaces m_report in the meantime does
    // not change the exported file.
    const QByteArray bytes = DriverReports::csv(*m_report);
    const QString fileName = DriverReports::csvFileName(Clock::now().toTimeZone(Clock::localZone()));
    QString failure;
    try {
        co_await FileShareService::shareBytes(bytes, fileName, QStringLiteral("Fleet report by driver"),
                                              QStringLiteral("Fleet report exported"));
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    if (!failure.isNull())
        showMessage(QStringLiteral("Export failed: ") + failure, true);
    // Reached after success and caught failure alike, so a failed export can be tried again.
    setExporting(false);
}

} // namespace kestrel

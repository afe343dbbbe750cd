/*
 * Lets the owner pick a month, see how many time entries it has and turn them into a company
 * timesheet. pickMonth stores the choice and runs previewEntries for the count; export and share
 * both go through produce, which fetches the entries itself and does not rely on the preview. The
 * chosen month, the count and the busy state are shared by these operations. Each one checks after
 * its waits that the screen still exists before touching it.
 */
#include "app/back_office/timesheets/admin_timesheet_export_screen.h"

#include "app/companion/companion_service.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/rendering/timesheet_pdf_service.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/doc_month_picker_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kestrel {

namespace {

QLabel *textLabel(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    AppTextStyles::apply(*label, role);
    label->setWordWrap(true);
    return label;
}

QDate today()
{
    // The day is taken in the local zone, since it can differ from the UTC day: 23:30 UTC on 31
    // May is already 1 June at UTC+2.
    return Clock::now().toTimeZone(Clock::localZone()).date();
}

} // namespace

AdminTimesheetExportScreen::AdminTimesheetExportScreen(QWidget *parent)
    : ScreenPage(tr("Timesheets"), Body::Scrolling, parent)
{
    setObjectName(QStringLiteral("adminTimesheetExportScreen"));
    addBackArrow(QStringLiteral("/dashboard"));
    // The refresh may be called when the screen is going away, hence the guarded pointer. Until a
    // month is chosen, previewEntries returns at once and the refresh does nothing.
    addRefresh([self = QPointer<AdminTimesheetExportScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->previewEntries();
    });

    auto *banner = new KTCard;
    banner->setObjectName(QStringLiteral("timesheetBanner"));
    banner->body()->setSpacing(6);
    banner->body()->addWidget(textLabel(tr("Admin — Company Timesheet"), TextRole::PageHeading));
    banner->body()->addWidget(textLabel(tr("Export company timesheet for a month"), TextRole::SecondaryBody));
    column()->addWidget(banner);

    auto *card = new KTCard;
    auto *body = card->body();
    body->setSpacing(14);
    auto *monthRow = new QHBoxLayout;
    monthRow->setSpacing(12);
    // Turns a member coroutine into a button action. The action holds a guarded pointer, and
    // detach starts the coroutine without making the click wait for it.
    const auto run = [this](QCoro::Task<> (AdminTimesheetExportScreen::*operation)()) {
        return [self = QPointer<AdminTimesheetExportScreen>(this), operation] {
            if (self)
                detach((self->*operation)(), self);
        };
    };
    m_select = new KTButton(tr("Select Month"),
                            {.action = run(&AdminTimesheetExportScreen::pickMonth), .icon = QStringLiteral("calendar_month"),
                             .outlined = true});
    m_select->setObjectName(QStringLiteral("selectMonthButton"));
    monthRow->addWidget(m_select);
    m_monthLabel = textLabel(tr("No month selected"), TextRole::Body);
    m_monthLabel->setObjectName(QStringLiteral("timesheetMonthLabel"));
    monthRow->addWidget(m_monthLabel, 1);
    body->addLayout(monthRow);

    m_progress = new QProgressBar;
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of the work
    // is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setVisible(false);
    body->addWidget(m_progress);

    m_countLabel = textLabel(QString(), TextRole::Body);
    m_countLabel->setObjectName(QStringLiteral("entriesFoundLabel"));
    body->addWidget(m_countLabel);

    // The three actions wrap onto further lines on a narrow window.
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    m_export = new KTButton(tr("Export Company Timesheet"),
                            {.action = run(&AdminTimesheetExportScreen::exportCompanyTimesheet),
                             .icon = QStringLiteral("picture_as_pdf")});
    m_export->setObjectName(QStringLiteral("exportTimesheetButton"));
    m_share = new KTButton(tr("Share Company Timesheet"),
                           {.action = run(&AdminTimesheetExportScreen::shareCompanyTimesheet),
                            .icon = QStringLiteral("share")});
    m_share->setObjectName(QStringLiteral("shareTimesheetButton"));
    m_preview = new KTButton(tr("Refresh Preview"), {.action = run(&AdminTimesheetExportScreen::previewEntries),
                                                     .icon = QStringLiteral("refresh"),
                                                     .outlined = true});
    m_preview->setObjectName(QStringLiteral("refreshPreviewButton"));
    flow->addWidget(m_export);
    flow->addWidget(m_share);
    flow->addWidget(m_preview);
    body->addWidget(actions);
    column()->addWidget(card);
    column()->addStretch(1);
    // The count label was created empty; this gives it its first text, with a count of 0.
    showCount();
}

void AdminTimesheetExportScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
}

void AdminTimesheetExportScreen::showCount()
{
    m_countLabel->setText(tr("Entries found: ") + QString::number(m_entryCount));
}

void AdminTimesheetExportScreen::setMonth(const QDate &month)
{
    m_month = month;
    // The old count belongs to the previous month, so it goes back to 0 until a preview fills it.
    // If that preview fails, 0 stays on show.
    m_entryCount = 0;
    // The fixed locale keeps the month's name in English whatever the system language is, for
    // example "March 2025".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    m_monthLabel->setText(english.toString(month, QStringLiteral("MMMM yyyy")));
    showCount();
}

QCoro::Task<> AdminTimesheetExportScreen::pickMonth()
{
    QPointer<AdminTimesheetExportScreen> self(this);
    const QDate now = today();
    // The answer lives in the coroutine's frame, so the pointer given to the dialog stays valid
    // across the wait.
    DialogAnswer answer;
    // Opens on the current month and offers five years back to two ahead: in 2025, 2020 to 2027.
    auto *dialog = new DocMonthPickerDialog(QDate(now.year(), now.month(), 1), now.year() - 5, now.year() + 2, window());
    dialog->setAnswer(&answer);
    const QDate chosen = (co_await answer.ask(dialog)).toDate();
    // A dialog closed without a valid date leaves the earlier month and its count as they were.
    if (!self || !chosen.isValid())
        co_return;
    // The month is stored as its first day, whichever day the dialog returned.
    setMonth(QDate(chosen.year(), chosen.month(), 1));
    co_await previewEntries();
}

QCoro::Task<> AdminTimesheetExportScreen::previewEntries()
{
    // Having no month is no error here, because the title refresh can run before one is picked.
    // produce() does ask for a month.
    if (!m_month)
        co_return;
    QPointer<AdminTimesheetExportScreen> self(this);
    const QDate month = *m_month;
    setBusy(true);
    QString failure;
    try {
        const QList<QJsonObject> entries = co_await CompanionService::getTimeEntriesForCompany(month.month(), month.year());
        if (!self)
            co_return;
        // The count changes only on success, so a failed refresh of the same month keeps the last
        // known number.
        m_entryCount = int(entries.size());
        showCount();
        setBusy(false);
        co_return;
    } catch (...) {
        // The text is taken inside the handler, where the current exception is still available. It
        // is shown below, once the screen is known to exist.
        failure = ErrorHelper::textOf(std::current_exception());
    }
    if (!self)
        co_return;
    setBusy(false);
    showMessage(tr("Failed to preview: ") + failure, true);
}

QCoro::Task<> AdminTimesheetExportScreen::exportCompanyTimesheet()
{
    co_await produce(Output::CompanySections);
}

QCoro::Task<> AdminTimesheetExportScreen::shareCompanyTimesheet()
{
    // Combined leads to the share call in produce(), while export passes CompanySections and
    // prints or downloads.
    co_await produce(Output::Combined);
}

QCoro::Task<> AdminTimesheetExportScreen::produce(Output output)
{
    if (!m_month) {
        showMessage(tr("Please pick a month first"));
        co_return;
    }
    QPointer<AdminTimesheetExportScreen> self(this);
    // A copy, because m_month may change during the waits; the entries and the document must be
    // for the same month.
    const QDate month = *m_month;
    setBusy(true);
    QString failure;
    try {
        const QList<QJsonObject> entries = co_await CompanionService::getTimeEntriesForCompany(month.month(), month.year());
        // An empty month ends here with a message, so no document without entries is produced.
        if (entries.isEmpty()) {
            if (self) {
                showMessage(tr("No time entries found for that month"));
                setBusy(false);
            }
            co_return;
        }
        // The settings are read after the entries have arrived and kept as a copy, so the document
        // uses one fixed set.
        const CompanySettings settings = settingsProvider().state();
        // Nothing from here to the next check uses the screen, so the document is still produced
        // if the screen was closed during the fetch.
        if (output == Output::CompanySections)
            co_await TimesheetPdfService::printCompanyOrDownload(settings, entries, month.month(), month.year());
        else
            co_await TimesheetPdfService::share(settings, entries, QStringLiteral("Company"), month.month(),
                                                month.year());
        if (!self)
            co_return;
        showMessage(output == Output::CompanySections ? tr("Timesheet generated") : tr("Timesheet shared"));
        setBusy(false);
        co_return;
    } catch (...) {
        failure = ErrorHelper::textOf(std::current_exception());
    }
    // Reached only after a failure, as the other paths have returned. The busy bar is hidden
    // before the error is shown.
    if (!self)
        co_return;
    setBusy(false);
    showMessage((output == Output::CompanySections ? tr("Failed to generate timesheet: ")
                                                   : tr("Failed to share timesheet: ")) +
                    failure,
                true);
}

} // namespace kestrel

/*
 * Builds the settings page for the financial year end, the scheduled reminders and the exports.
 * Edits go straight to the shared SettingsForm, and the page redraws from the form's signals: the
 * month and day boxes show its pending values, while the year-end text shows the saved settings.
 * The exports are coroutines of one pattern: test the busy flag, ask for a period where needed,
 * set the flag, await the service and report through finishExport(). The page can be deleted
 * during any of these waits, so after each one a QPointer is tested before a member is used.
 */
#include "app/home/settings/sars_tab.h"

#include "app/back_office/data_export/data_export_service.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/home/settings/busy_button.h"
#include "app/home/settings/sars_picker_dialogs.h"
#include "app/home/settings/sars_texts.h"
#include "app/home/settings/settings_form.h"
#include "app/rendering/statement_service.h"
#include "app/settings/company_settings.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// One width for all export buttons, so they line up in even columns when the flow layout wraps
// them.
constexpr int kExportWidth = 220;
const QColor kActive(0xFF059669);
const QColor kInactive(0xFF94A3B8);

KTCard *box(QVBoxLayout *column, const QString &name)
{
    KTCardOptions options;
    options.padding = QMargins(18, 16, 18, 16);
    options.radius = 12;
    auto *card = new KTCard(nullptr, options);
    card->setObjectName(name);
    card->body()->setSpacing(10);
    column->addWidget(card);
    return card;
}

QLabel *line(const QString &text, QWidget *parent, TextRole role = TextRole::SecondaryBody)
{
    QLabel *label = AppTextStyles::label(text, role, parent);
    label->setWordWrap(true);
    return label;
}

// The layout makes the input a child of the holder, so the caller adds only the holder and the
// input is deleted with it.
QWidget *labelled(const QString &caption, QWidget *input)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(AppTextStyles::caption(caption, holder));
    layout->addWidget(input);
    return holder;
}

// One reminder kind: a dot, its label and "2 active" or "Not active" at the far end.
QWidget *reminderRow(int count, const QString &label)
{
    // The dot and the state text take the same colour, so both turn grey together when the count
    // is 0.
    const QColor colour = count > 0 ? kActive : kInactive;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("reminderRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto *dot = new QLabel(row);
    dot->setObjectName(QStringLiteral("reminderDot"));
    // A 10 pixel square with the 5 pixel radius set below comes out as a circle.
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colour.name()));
    layout->addWidget(dot);
    layout->addWidget(AppTextStyles::label(label, TextRole::Body, row), 1);
    QLabel *state = AppTextStyles::label(count > 0 ? QStringLiteral("%1 active").arg(count) : QStringLiteral("Not active"),
                                         TextRole::SecondaryBody, row);
    state->setObjectName(QStringLiteral("reminderState"));
    state->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colour.name()));
    layout->addWidget(state);
    return row;
}

} // namespace

SarsTab::SarsTab(SettingsForm &form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("sarsTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The three builders create the widgets that the fill and refresh calls below write to, so
    // they must run first; their order is also the order on screen.
    buildYearEnd(column);
    buildNotifications(column);
    buildExports(column);
    column->addStretch();

    fillFromForm();
    refreshYearEnd();
    refreshSummary();
    connect(&m_form, &SettingsForm::refilled, this, [this] {
        fillFromForm();
        refreshYearEnd();
    });
    // A change of the saved settings updates only the text lines. The month and day boxes are left
    // alone, so a choice not yet saved is not overwritten by it.
    connect(&m_form.holder(), &SettingsNotifier::changed, this, &SarsTab::refreshYearEnd);
    // Rebuilt on the next turn: a save that starts while the window hides must not delete widgets
    // the hide is walking through.
    connect(&m_form, &SettingsForm::summaryChanged, this, &SarsTab::refreshSummary, Qt::QueuedConnection);
}

void SarsTab::buildYearEnd(QVBoxLayout *column)
{
    column->addWidget(new KtSectionHeader(QStringLiteral("SARS & FINANCIAL YEAR")));
    m_month = new KtComboBox;
    m_month->setObjectName(QStringLiteral("yearEndMonth"));
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(SarsTexts::monthNames().at(month - 1), month);
    column->addWidget(labelled(QStringLiteral("Financial Year End Month"), m_month));
    m_day = new KtComboBox;
    m_day->setObjectName(QStringLiteral("yearEndDay"));
    // The list is the same for each month, so a day always sits at index day - 1, as
    // fillFromForm() expects.
    for (int day = 1; day <= 31; ++day)
        m_day->addItem(QString::number(day), day);
    column->addWidget(labelled(QStringLiteral("Financial Year End Day"), m_day));
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex(), so
    // fillFromForm() does not send the form's own values back to it.
    connect(m_month, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_form.setYearEndMonth(m_month->itemData(index).toInt());
    });
    connect(m_day, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_form.setYearEndDay(m_day->itemData(index).toInt());
    });
    // The form's own field carries its label inside.
    column->addWidget(m_form.field(QStringLiteral("sars_reminder_days_before")));

    KTCardOptions tinted;
    tinted.padding = QMargins(16, 12, 16, 12);
    tinted.radius = 12;
    tinted.accent = AppColors::primary();
    auto *info = new KTCard(nullptr, tinted);
    info->setObjectName(QStringLiteral("yearEndInfo"));
    // Both lines start empty and get their text from refreshYearEnd(), which the constructor calls
    // once the page is built.
    m_yearEnd = line({}, info, TextRole::Body);
    m_yearEnd->setObjectName(QStringLiteral("nextYearEnd"));
    m_reminder = line({}, info, TextRole::Body);
    m_reminder->setObjectName(QStringLiteral("reminderDate"));
    info->body()->setSpacing(4);
    info->body()->addWidget(m_yearEnd);
    info->body()->addWidget(m_reminder);
    column->addWidget(info);
    column->addWidget(m_form.makeSaveButton(this));
}

// Leaves the card empty and keeps it with its layout, because refreshSummary() throws the contents
// away and builds them anew on each change.
void SarsTab::buildNotifications(QVBoxLayout *column)
{
    column->addSpacing(6);
    column->addWidget(new KtSectionHeader(QStringLiteral("NOTIFICATIONS")));
    KTCard *card = box(column, QStringLiteral("notificationsBox"));
    m_summaryBox = card;
    m_summaryLayout = card->body();
}

void SarsTab::buildExports(QVBoxLayout *column)
{
    column->addSpacing(6);
    column->addWidget(new KtSectionHeader(QStringLiteral("EXPORTS")));
    KTCard *card = box(column, QStringLiteral("exportsBox"));
    card->body()->addWidget(line(QStringLiteral("Download monthly PDFs, full business CSV exports, or a financial-year CSV "
                                                "for SARS preparation."),
                                 card));
    auto *buttons = new QWidget(card);
    auto *flow = new FlowLayout(buttons, 12);
    flow->setContentsMargins(0, 4, 0, 4);
    // One row for each button: its text, its icon, its style and the coroutine it starts. The text
    // is also the key in m_buttons, and setBusy() looks buttons up by the same words, so a label
    // has to be changed in both places.
    struct Export {
        const char *label;
        const char *icon;
        bool outlined;
        QCoro::Task<> (SarsTab::*run)();
    };
    const Export exports[] = {
        {"Full Business CSV", "table_view", true, &SarsTab::exportCsv},
        {"Financial Year CSV", "event_note", false, &SarsTab::exportFinancialYearCsv},
        {"Full Business PDF", "picture_as_pdf", false, &SarsTab::exportFullBusinessPdf},
        {"Financial Year PDF", "request_quote", false, &SarsTab::exportFinancialYearPdf},
        {"Monthly PDF", "calendar_month", false, &SarsTab::exportMonthlyPdf},
        {"Document Package", "folder_zip", true, &SarsTab::exportDocumentPackage},
    };
    for (const Export &entry : exports) {
        KTButtonOptions options;
        options.icon = QString::fromLatin1(entry.icon);
        options.outlined = entry.outlined;
        // The table is local to this method, so the lambda must hold its own copy of the member
        // pointer and not refer to the entry.
        const auto run = entry.run;
        options.action = [this, run] { detach((this->*run)(), this); };
        auto *button = new BusyButton(QString::fromLatin1(entry.label), options, buttons);
        button->setFixedWidth(kExportWidth);
        flow->addWidget(button);
        m_buttons.insert(button->label(), button);
    }
    card->body()->addWidget(buttons);
    card->body()->addWidget(line(QStringLiteral("For SARS filing, use Financial Year CSV or Financial Year PDF after you have "
                                                "completed the financial year settings above. Use Document Package to export "
                                                "a list of your stored documents with download links valid for 7 days."),
                                 card));
}

void SarsTab::fillFromForm()
{
    // Clamping keeps an entry selected even for a number out of range: month 0 shows the first
    // month and 15 the twelfth. Only the display is clamped; the form's own value stays as it is.
    m_month->setCurrentIndex(std::clamp(m_form.yearEndMonth(), 1, 12) - 1);
    m_day->setCurrentIndex(std::clamp(m_form.yearEndDay(), 1, 31) - 1);
}

QDate SarsTab::today() const
{
    return SarsTexts::today();
}

void SarsTab::refreshYearEnd()
{
    // The saved settings, so unsaved edits show here only once stored.
    const QStringList lines = SarsTexts::yearEndLines(m_form.holder().state(), today());
    // QStringList::value() gives an empty text for a missing index, so fewer than two lines clear
    // a label instead of reading past the end.
    m_yearEnd->setText(lines.value(0));
    m_reminder->setText(lines.value(1));
}

void SarsTab::refreshSummary()
{
    // takeAt() hands over the layout item but not the widget in it, so both are deleted here.
    // Without this a rebuild would leave the old rows on the card beneath the new ones. The loop
    // ends when takeAt() returns null for an empty layout.
    while (QLayoutItem *item = m_summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_form.summaryLoading()) {
        auto *spinner = new QProgressBar(m_summaryBox);
        spinner->setObjectName(QStringLiteral("summaryLoading"));
        // A range from 0 to 0 puts QProgressBar into its busy look, which suits a load without a
        // known length.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 6);
        m_summaryLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        // No counts are drawn while loading; the next summaryChanged builds the card again with
        // them.
        return;
    }
    const std::optional<NotificationSummary> summary = m_form.summary();
    // Having no summary is not the same as disabled: the usual intro is shown then, the three
    // counts are 0 and each row reads "Not active".
    const bool disabled = summary && summary->notificationsEnabled == false;
    QLabel *intro = line(disabled ? QStringLiteral("Notifications are currently disabled on this device.")
                                  : QStringLiteral("These reminder types are currently scheduled on this device."),
                         m_summaryBox);
    intro->setObjectName(QStringLiteral("summaryIntro"));
    m_summaryLayout->addWidget(intro);
    const int invoices = summary ? summary->invoiceReminders : 0;
    const int yearEnds = summary ? summary->financialYearReminders : 0;
    const int meetings = summary ? summary->meetingReminders : 0;
    m_summaryLayout->addWidget(reminderRow(invoices, QStringLiteral("Due invoices")));
    m_summaryLayout->addWidget(reminderRow(yearEnds, QStringLiteral("Financial year end")));
    m_summaryLayout->addWidget(reminderRow(meetings, QStringLiteral("Client meetings")));

    auto *last = new QWidget(m_summaryBox);
    auto *layout = new QHBoxLayout(last);
    layout->setContentsMargins(0, 4, 0, 0);
    // The total is added up from the same three numbers the rows show, so they cannot disagree: 2
    // invoices, 1 year end and 0 meetings give 3.
    QLabel *total = AppTextStyles::label(QStringLiteral("Total scheduled: %1").arg(invoices + yearEnds + meetings),
                                         TextRole::CardTitle, last);
    total->setObjectName(QStringLiteral("summaryTotal"));
    layout->addWidget(total, 1);
    KtTextButtonOptions alerts;
    alerts.action = [this] { m_form.go(QStringLiteral("/notifications")); };
    layout->addWidget(new KtTextButton(QStringLiteral("Companion Alerts"), alerts, last));
    KtTextButtonOptions refresh;
    // This button belongs to the contents that refreshSummary() deletes. The queued connection in
    // the constructor keeps a summaryChanged emitted during the click from deleting the button
    // inside its own handler.
    refresh.action = [this] { detach(m_form.loadSummary(), this); };
    refresh.icon = QStringLiteral("refresh");
    layout->addWidget(new KtTextButton(QStringLiteral("Refresh"), refresh, last));
    m_summaryLayout->addWidget(last);
}

// Sets the flag that isBusy() is asked for and marks the buttons of the flow together, so what the
// user sees matches what the exports test. The call with true and the call with false must come in
// pairs, or the flow stays closed.
void SarsTab::setBusy(Flow flow, bool busy)
{
    m_busy[int(flow)] = busy;
    const auto mark = [this, busy](const char *label, bool spins) {
        // value() gives a null pointer for a label that is not in the map, and such a label is
        // passed over.
        if (BusyButton *button = m_buttons.value(QString::fromLatin1(label)))
            button->setBusy(busy, busy && spins);
    };
    // Exports of one kind share a flag, so a running one holds back its whole group, while CSV,
    // PDF and package exports can run side by side.
    switch (flow) {
    case Flow::Csv:
        mark("Full Business CSV", true);
        mark("Financial Year CSV", false);
        break;
    case Flow::Pdf:
        mark("Full Business PDF", true);
        mark("Financial Year PDF", true);
        mark("Monthly PDF", true);
        break;
    case Flow::Package:
        mark("Document Package", true);
        break;
    }
}

void SarsTab::finishExport(Flow flow, const QString &success, const QString &failurePrefix, const QString &failure)
{
    // Null stands for success, which is how the exports leave the string when nothing was thrown.
    // The test is not isEmpty(), so an error with an empty but non-null text is still shown as a
    // failure.
    if (failure.isNull())
        m_form.showMessage(success);
    else
        m_form.showMessage(failurePrefix + failure, true);
    // Done after success and failure alike, so the user can start the flow again in both cases.
    setBusy(flow, false);
}

// Each export: its flag keeps a second one of its kind from starting; a cancelled picker ends it
// quietly; the message shows only while the tab lives.

QCoro::Task<> SarsTab::exportCsv()
{
    if (isBusy(Flow::Csv))
        co_return;
    // Turns null when the page is deleted. After the co_await the plain this pointer may dangle,
    // so self is tested before finishExport() is called.
    QPointer<SarsTab> self(this);
    // Set before the first wait, so a second press during the export meets the flag and returns.
    setBusy(Flow::Csv, true);
    QString failure;
    try {
        co_await DataExportService::exportAllBusinessData();
    } catch (const std::exception &error) {
        // The error is kept as text and carried out of the handler, so that one finishExport()
        // call serves both outcomes.
        failure = ErrorHelper::message(error);
    }
    if (self)
        finishExport(Flow::Csv, QStringLiteral("CSV export ready to share or save"), QStringLiteral("CSV export failed: "),
                     failure);
}

QCoro::Task<> SarsTab::exportFinancialYearCsv()
{
    if (isBusy(Flow::Csv))
        co_return;
    QPointer<SarsTab> self(this);
    // This copy lasts through both waits, so the picker, the export and the final message agree on
    // the year end even if the settings are saved anew in the meantime.
    const CompanySettings settings = m_form.holder().state();
    const std::optional<int> year = co_await FinancialYearDialog::pick(this, settings, today());
    // The flag is not set while the picker is open, so another CSV export may have started by now
    // and has to be looked for again. For the same reason a cancelled picker has nothing to undo.
    if (!self || !year || isBusy(Flow::Csv))
        co_return;
    setBusy(Flow::Csv, true);
    QString failure;
    try {
        co_await DataExportService::exportFinancialYearSarsCsv(settings, *year);
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (self)
        finishExport(Flow::Csv, QStringLiteral("Financial year CSV ready for ") + SarsTexts::yearEndText(settings, *year),
                     QStringLiteral("Financial year CSV export failed: "), failure);
}

// Follows the course of exportCsv() under the PDF flag, so it also holds back the financial-year
// and monthly PDFs while it runs.
QCoro::Task<> SarsTab::exportFullBusinessPdf()
{
    if (isBusy(Flow::Pdf))
        co_return;
    QPointer<SarsTab> self(this);
    setBusy(Flow::Pdf, true);
    QString failure;
    try {
        co_await StatementService::shareFullBusinessPdf();
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (self)
        finishExport(Flow::Pdf, QStringLiteral("Full business PDF ready to share"),
                     QStringLiteral("Full business PDF export failed: "), failure);
}

// Same steps as exportFinancialYearCsv(), with the picker before the flag and a second test after
// it, but under the PDF flag.
QCoro::Task<> SarsTab::exportFinancialYearPdf()
{
    if (isBusy(Flow::Pdf))
        co_return;
    QPointer<SarsTab> self(this);
    const CompanySettings settings = m_form.holder().state();
    const std::optional<int> year = co_await FinancialYearDialog::pick(this, settings, today());
    if (!self || !year || isBusy(Flow::Pdf))
        co_return;
    setBusy(Flow::Pdf, true);
    QString failure;
    try {
        co_await StatementService::shareFinancialYearStatement(settings, *year);
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (self)
        finishExport(Flow::Pdf, QStringLiteral("Financial year PDF ready for ") + SarsTexts::yearEndText(settings, *year),
                     QStringLiteral("Financial year PDF export failed: "), failure);
}

QCoro::Task<> SarsTab::exportMonthlyPdf()
{
    if (isBusy(Flow::Pdf))
        co_return;
    QPointer<SarsTab> self(this);
    const CompanySettings settings = m_form.holder().state();
    // The answer is the first day of the chosen month; only its year and month are used from here
    // on.
    const std::optional<QDate> month = co_await StatementMonthDialog::pick(this, today());
    if (!self || !month || isBusy(Flow::Pdf))
        co_return;
    setBusy(Flow::Pdf, true);
    QString failure;
    try {
        co_await StatementService::shareStatement(month->year(), month->month(), settings);
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    // The month names are counted from 0, so month 3 takes its name from index 2.
    if (self)
        finishExport(Flow::Pdf,
                     QStringLiteral("Monthly PDF ready for %1 %2")
                         .arg(SarsTexts::monthNames().at(month->month() - 1))
                         .arg(month->year()),
                     QStringLiteral("Monthly PDF export failed: "), failure);
}

// Has a flag of its own and no picker, so it can run beside a CSV or PDF export and sets the flag
// at once.
QCoro::Task<> SarsTab::exportDocumentPackage()
{
    if (isBusy(Flow::Package))
        co_return;
    QPointer<SarsTab> self(this);
    setBusy(Flow::Package, true);
    QString failure;
    try {
        co_await DataExportService::exportDocumentPackage();
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (self)
        finishExport(Flow::Package, QStringLiteral("Document export package ready to save or share"),
                     QStringLiteral("Document package export failed: "), failure);
}

} // namespace kestrel

/*
 * Shows the company's tax position for the current financial year as one scrolling column of
 * cards. The constructor draws the page once from empty figures and then starts the load, which
 * stores its result and draws again. A settings change also redraws, using the figures already
 * held. Each redraw builds the whole body anew from the settings, the clock, the tax table and the
 * stored figures, so no card has to be updated in place. Calculations stay in SATaxService and
 * TaxFigures; this code picks wording, colours and layout.
 */
#include "app/back_office/sars/sars_reporting_screen.h"

#include "app/back_office/sars/tax_widgets.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"
#include "app/ui/threshold_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

using namespace TaxWidgets;

namespace {

const QString kDash = QStringLiteral(" \u2013 ");

// Shows both bounds as the table holds them, such as R600 001.00 to R950 000.00 for the second
// bracket.
QString bracketRange(const TurnoverTaxBracket &bracket)
{
    return SATaxService::formatRand(bracket.minTurnover) + kDash + SATaxService::formatRand(bracket.maxTurnover);
}

// With the present table the three brackets read "0%", "1%" and "2% + R3 500.00". The base tax is
// left out when it is zero.
QString bracketRate(const TurnoverTaxBracket &bracket)
{
    if (bracket.rate == 0)
        return QStringLiteral("0%");
    QString rate = SATaxService::percentText(bracket.rate);
    if (bracket.baseTax > 0)
        rate += QStringLiteral(" + ") + SATaxService::formatRand(bracket.baseTax);
    return rate;
}

// Words the bracket that activeTurnoverTaxBracket() picks. No bracket means the turnover is over
// the eligibility ceiling, and a zero rate gets a shorter sentence without a base tax.
QString bracketSentence(double turnover)
{
    const std::optional<TurnoverTaxBracket> bracket = SATaxService::activeTurnoverTaxBracket(turnover);
    if (!bracket)
        return QStringLiteral("Your turnover is above the turnover tax eligibility threshold and no longer qualifies "
                              "for turnover tax.");
    if (bracket->rate == 0)
        return QStringLiteral("Your current bracket is ") + bracketRange(*bracket) +
               QStringLiteral(" with 0% turnover tax.");
    return QStringLiteral("Your current bracket is ") + bracketRange(*bracket) + QStringLiteral(", plus ") +
           SATaxService::formatRand(bracket->baseTax) + QStringLiteral(" and ") +
           SATaxService::percentText(bracket->rate) + QStringLiteral(" on the amount above ") +
           SATaxService::formatRand(bracket->minTurnover) + QLatin1Char('.');
}

// Builds an icon beside a title and paragraph. The widget is returned without a parent; adding it
// to a card's layout gives it one. The icon is aligned to the top so that it stays level with the
// title when the paragraph runs over several lines.
QWidget *guidancePoint(const QString &icon, const QString &title, const QString &paragraph, const QColor &colour)
{
    auto *point = new QWidget;
    auto *layout = new QHBoxLayout(point);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto *mark = new QLabel;
    mark->setPixmap(MaterialIcon::icon(icon, colour, 20).pixmap(20, 20));
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(title, 13, 700, AppColors::ink()));
    words->addWidget(text(paragraph, 13, 400, AppColors::slate()));
    layout->addLayout(words, 1);
    return point;
}

// Label and value share the width 2 to 3. Every row uses the same factors, which keeps the values
// in one column from row to row.
QWidget *dateRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(16);
    layout->addWidget(text(label, 13, 600, AppColors::ink()), 2);
    auto *valueLabel = text(value, 13, 400, AppColors::slate());
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(valueLabel, 3);
    return row;
}

} // namespace

SarsReportingScreen::SarsReportingScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("SARS Reporting"), Body::Swapped, parent)
{
    setObjectName(QStringLiteral("sarsReportingScreen"));
    addBackArrow(QStringLiteral("/compliance"));
    // The callback holds a guarded pointer instead of the bare one, so a refresh that fires after
    // the screen is destroyed does nothing.
    addRefresh([self = QPointer<SarsReportingScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    // New settings can move the dates, the range and the reminder at once. The amounts stay those
    // of the last load until a refresh fetches them again.
    connect(&settingsProvider(), &SettingsNotifier::changed, this, &SarsReportingScreen::redraw);
    // Loading is switched on before the first draw and the load is started last, so the page
    // already has a body when the result or an error arrives.
    setLoading(true);
    redraw();
    detach(load(), this);
}

// The C locale gives English month names whatever language the machine is set to, such as "28
// February 2026".
QString SarsReportingScreen::formatDate(const QDate &date)
{
    return QString::number(date.day()) + QLatin1Char(' ') + QLocale::c().standaloneMonthName(date.month()) +
           QLatin1Char(' ') + QString::number(date.year());
}

QCoro::Task<> SarsReportingScreen::load()
{
    // Taken before the first suspension, because the screen can be destroyed while the load is
    // waiting.
    QPointer<SarsReportingScreen> self(this);
    // The year is fixed before the request, so the figures belong to the year that was current
    // when the load began, even if the settings change meanwhile.
    const FinancialYearWindow window = FinancialYearWindow::current(settingsProvider().state(), Clock::now());
    try {
        const TaxSources sources = co_await TaxFigures::load();
        const SarsFigures figures = TaxFigures::sarsFigures(window, sources);
        // The figures above are worked out from local values only. From here on members are
        // touched, so the screen must still exist.
        if (!self)
            co_return;
        // Stored before redraw(), which reads the amounts from this member and not from an
        // argument.
        m_figures = figures;
        setLoading(false);
        redraw();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Without a word, zeros would pass for a real tax position.
        setLoading(false);
        // The stored figures are not replaced and nothing is redrawn, so amounts from an earlier
        // load are kept after a failed refresh.
        showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
    }
}

// Runs from the constructor, after a successful load and on each settings change, so it must also
// work with the figures still at their defaults. It reads state but changes none apart from the
// page's body.
void SarsReportingScreen::redraw()
{
    const CompanySettings &settings = settingsProvider().state();
    // One reading of the clock serves both the year window and the reminder test, so the two
    // cannot fall on different sides of midnight.
    const QDateTime now = Clock::now();
    const FinancialYearWindow window = FinancialYearWindow::current(settings, now);
    // The range ends on yearEnd because window.end is exclusive and already the following day. For
    // a year ending 28 February it would otherwise show 1 March.
    const QString range = formatDate(window.start.date()) + kDash + formatDate(window.yearEnd.date());
    const SATaxTable &table = SATaxService::table();
    const double turnover = m_figures.turnover;

    QVBoxLayout *column = nullptr;
    // Sets the column pointer through its reference argument; every card below is added to that
    // column, in the order shown on screen.
    QWidget *body = scrollingColumn(column);

    column->addWidget(new CalculatorBanner([this] { navigate(QStringLiteral("/sars/calculator")); }));

    // Filing reminder: from 00:00 of the reminder day up to 00:00 of the year-end day.
    const QDateTime reminder = settings.reminderDateForFinancialYearEnd(window.yearEnd);
    // The negated comparisons include both ends: the reminder is active at the exact starting
    // instant and still at exactly 00:00 of the year-end day.
    const bool reminderActive = !(now < reminder) && !(window.yearEnd < now);
    // The card's colour and its text below follow the same flag, so a warning colour goes with the
    // active wording.
    auto *reminderCard = headedCard(QStringLiteral("event"), QStringLiteral("Financial Year Filing Reminder"),
                                    reminderActive ? AppColors::warning() : AppColors::primary());
    reminderCard->setObjectName(QStringLiteral("reminderCard"));
    QLabel *reminderText =
        reminderActive
            ? text(QStringLiteral("Reminder window is active. Your financial year runs ") + range +
                       QStringLiteral(". Prepare your SARS filing documents and export the financial year CSV "
                                      "from Settings."),
                   13, 400, AppColors::slate())
            : text(QStringLiteral("Current financial year: ") + range + QStringLiteral(". Reminder starts ") +
                       QString::number(settings.sarsReminderDaysBefore) +
                       QStringLiteral(" days before the year end on ") + formatDate(reminder.date()) +
                       QLatin1Char('.'),
                   13, 400, AppColors::slate());
    reminderText->setObjectName(QStringLiteral("reminderText"));
    reminderCard->body()->addWidget(reminderText);
    column->addWidget(reminderCard);

    auto *vatCard = headedCard(QStringLiteral("trending_up"), QStringLiteral("VAT Threshold Progress"),
                               AppColors::primary());
    // The bar's value is held between 0 and 1 while the text beside it shows the full turnover. 1
    // 150 000 fills half the bar, and 3 000 000 fills it completely but is still printed in full.
    vatCard->body()->addWidget(new ThresholdBar(SATaxService::vatThresholdProgress(turnover),
                                                QStringLiteral("Turnover toward ") + SATaxService::thresholdShortText(),
                                                SATaxService::formatRand(turnover)));
    // Stays null until the switch sets it. A new VatStatus value needs its own case here, or the
    // calls after the switch would use a null pointer.
    QLabel *statusChip = nullptr;
    switch (SATaxService::vatStatus(turnover)) {
    case VatStatus::mandatory:
        statusChip = chip(QStringLiteral("Mandatory Registration"), AppColors::danger());
        break;
    case VatStatus::voluntary:
        statusChip = chip(QStringLiteral("Voluntary Registration"), AppColors::warning());
        break;
    case VatStatus::belowThreshold:
        statusChip = chip(QStringLiteral("Below Threshold"), AppColors::slate());
        break;
    }
    statusChip->setObjectName(QStringLiteral("vatStatusChip"));
    vatCard->body()->addWidget(labelValueRow(QStringLiteral("Status"), statusChip));
    // Reads R0.00 from the threshold upward, since the remaining amount never goes negative.
    vatCard->body()->addWidget(
        labelValueRow(QStringLiteral("Remaining"), SATaxService::formatRand(SATaxService::turnoverRemainingBeforeVat(turnover))));
    column->addWidget(vatCard);

    auto *summaryCard = headedCard(QStringLiteral("receipt_long"), QStringLiteral("Transaction Summary"),
                                   AppColors::primary());
    summaryCard->body()->addWidget(text(QStringLiteral("Current financial year: ") + range, 13, 400, AppColors::slate()));
    summaryCard->body()->addWidget(
        labelValueRow(QStringLiteral("Paid invoices captured"), QString::number(m_figures.invoiceCount)));
    summaryCard->body()->addWidget(
        labelValueRow(QStringLiteral("Expense transactions"), QString::number(m_figures.expenseCount)));
    summaryCard->body()->addWidget(
        labelValueRow(QStringLiteral("Expense total"), SATaxService::formatRand(m_figures.expenseTotal)));
    column->addWidget(summaryCard);

    auto *yearCard = headedCard(QStringLiteral("assessment"), QStringLiteral("Financial Year Summary"),
                                AppColors::primary());
    yearCard->body()->addWidget(
        labelValueRow(QStringLiteral("Annual Turnover (paid invoices)"), SATaxService::formatRand(turnover)));
    yearCard->body()->addWidget(
        labelValueRow(QStringLiteral("VAT Collected (recognized)"), SATaxService::formatRand(m_figures.vatCollected)));
    yearCard->body()->addWidget(
        labelValueRow(QStringLiteral("VAT Claimable on Expenses"), SATaxService::formatRand(m_figures.claimableVat)));
    yearCard->body()->addWidget(labelValueRow(QStringLiteral("Net VAT Payable"), SATaxService::formatRand(m_figures.netVat)));
    // Eligibility is asked separately because the tax function also returns 0 above the ceiling,
    // and R0.00 there would read as no tax due.
    yearCard->body()->addWidget(labelValueRow(
        QStringLiteral("Estimated Turnover Tax"),
        SATaxService::isTurnoverTaxEligible(turnover) ? SATaxService::formatRand(SATaxService::calculateTurnoverTax(turnover))
                                                      : QStringLiteral("Not eligible")));
    // The rate is already in percent, so it is not passed to percentText(), which would multiply
    // by 100 again and round to whole percent. A turnover of 1 000 000 shows "0.45%"; above the
    // ceiling it shows "0.00%".
    yearCard->body()->addWidget(
        labelValueRow(QStringLiteral("Effective Tax Rate"),
                      QString::number(SATaxService::effectiveTurnoverTaxRate(turnover), 'f', 2) + QLatin1Char('%')));
    // A net of exactly zero takes the payable wording; only a negative net is described as a
    // credit.
    yearCard->body()->addWidget(text(
        m_figures.netVat >= 0
            ? QStringLiteral("This is an estimate of VAT payable based on recognized invoice receipts and claimable VAT "
                             "expenses.")
            : QStringLiteral("Input tax exceeds output VAT. You may have a SARS VAT credit or carry-forward position."),
        12, 400, AppColors::slate()));
    column->addWidget(yearCard);

    // The years come from the window, the brackets from the tax table. A year ending in February
    // 2026 shows 2025/2026, and one ending in December 2026 shows 2026/2026.
    auto *bracketCard = headedCard(QStringLiteral("stacked_bar_chart"),
                                   QStringLiteral("Turnover Tax Brackets (%1/%2)")
                                       .arg(window.start.date().year())
                                       .arg(window.yearEnd.date().year()),
                                   AppColors::primary());
    bracketCard->setObjectName(QStringLiteral("bracketCard"));
    for (const TurnoverTaxBracket &bracket : table.turnoverTaxBrackets) {
        // Both bounds are included and the brackets do not overlap, so at most one row is marked:
        // 600 000 marks the first and 600 001 the second. Above the last bracket no row is marked,
        // and the sentence under the rows explains why.
        const bool active = bracket.minTurnover <= turnover && turnover <= bracket.maxTurnover;
        auto *row = new QWidget;
        // The name matters to the style below: its selector matches this object name, so the
        // background and border apply to the row and not to the labels inside it.
        row->setObjectName(active ? QStringLiteral("activeBracket") : QStringLiteral("bracket"));
        // Asks Qt to paint the style sheet's background on this plain widget.
        row->setAttribute(Qt::WA_StyledBackground);
        const QColor primary = AppColors::primary();
        if (active)
            row->setStyleSheet(QStringLiteral("#activeBracket { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                   .arg(AppColors::css(primary, 0.08), AppColors::css(primary, 0.3)));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(8);
        // Only the active row gets the arrow, added first so that it stands left of the range.
        if (active) {
            auto *arrow = new QLabel;
            arrow->setPixmap(MaterialIcon::icon(QStringLiteral("arrow_right"), primary, 18).pixmap(18, 18));
            layout->addWidget(arrow);
        }
        // The stretch gives the spare width to the range and pushes the rate to the right edge.
        layout->addWidget(text(bracketRange(bracket), 13, active ? 700 : 400, AppColors::ink()), 1);
        auto *rate = text(bracketRate(bracket), 13, active ? 700 : 500, active ? primary : AppColors::slate(), false);
        rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(rate);
        bracketCard->body()->addWidget(row);
    }
    auto *sentence = text(bracketSentence(turnover), 13, 400, AppColors::slate());
    sentence->setObjectName(QStringLiteral("bracketSentence"));
    bracketCard->body()->addWidget(sentence);
    column->addWidget(bracketCard);

    // Only the first row is computed. The others are fixed wording that follows neither the
    // settings nor the tax table, so a change in the filing rules has to be made in these texts.
    auto *datesCard = headedCard(QStringLiteral("calendar_month"), QStringLiteral("Key SARS Dates"), AppColors::primary());
    datesCard->body()->addWidget(dateRow(QStringLiteral("Current financial year"), range));
    datesCard->body()->addWidget(
        dateRow(QStringLiteral("1st provisional tax (IRP6)"), QStringLiteral("Within 6 months of the financial year start")));
    datesCard->body()->addWidget(
        dateRow(QStringLiteral("2nd provisional tax (IRP6)"), QStringLiteral("On or before your financial year end")));
    datesCard->body()->addWidget(dateRow(QStringLiteral("Optional top-up payment"),
                                         QStringLiteral("Within 6 months after year-end, or by the last business day of "
                                                        "September for February year-ends")));
    datesCard->body()->addWidget(dateRow(QStringLiteral("VAT201 payment"),
                                         QStringLiteral("For each VAT period, usually by the 25th of the next month or "
                                                        "the last business day via eFiling")));
    datesCard->body()->addWidget(
        dateRow(QStringLiteral("Annual ITR14 return"), QStringLiteral("After year-end during the SARS filing window")));
    column->addWidget(datesCard);

    // One colour value serves the card and all its points, so they stay alike.
    const QColor primary = AppColors::primary();
    auto *howCard = headedCard(QStringLiteral("account_balance"), QStringLiteral("How and Why Tax Is Paid"), primary);
    howCard->body()->addWidget(guidancePoint(
        QStringLiteral("receipt"), QStringLiteral("VAT"),
        QStringLiteral("If you are VAT-registered, the VAT you collect from clients is not business income. SARS expects "
                       "the net amount after deducting valid input VAT supported by supplier tax invoices."),
        primary));
    howCard->body()->addWidget(guidancePoint(
        QStringLiteral("schedule"), QStringLiteral("Provisional tax"),
        QStringLiteral("Most companies pay income tax in advance on IRP6 returns. The first payment is mid-year, the "
                       "second is due by year-end, and an optional top-up can reduce interest if profits were higher "
                       "than expected."),
        primary));
    howCard->body()->addWidget(guidancePoint(
        QStringLiteral("fact_check"), QStringLiteral("Final assessment"),
        QStringLiteral("Your ITR14 annual return finalises the year. SARS compares the final taxable income to what you "
                       "already paid, then issues an assessment. Late or low estimates can trigger penalties and "
                       "interest."),
        primary));
    // Chosen by the same test as the turnover tax estimate above, so the note and that row agree.
    // At exactly 2 300 000 the note still speaks of being inside the threshold.
    auto *regimeNote = text(
        SATaxService::isTurnoverTaxEligible(turnover)
            ? QStringLiteral("This estimate currently falls inside the turnover tax threshold. Confirm with your "
                             "accountant that your company is registered for turnover tax before relying on that regime.")
            : QStringLiteral("This estimate is above the turnover tax threshold, so provisional tax and company income "
                             "tax rules will usually drive the amounts payable."),
        13, 500, AppColors::ink());
    regimeNote->setObjectName(QStringLiteral("regimeNote"));
    howCard->body()->addWidget(regimeNote);
    column->addWidget(howCard);

    const QColor green = AppColors::success();
    // The points below are general guidance, the same for every company and turnover; no figure
    // from the load enters them.
    auto *reduceCard = headedCard(QStringLiteral("savings"), QStringLiteral("Ways to Reduce Tax Legally"), green);
    reduceCard->body()->addWidget(guidancePoint(
        QStringLiteral("check_circle"), QStringLiteral("Claim real business expenses"),
        QStringLiteral("Expenses that were genuinely incurred to produce income usually reduce taxable profit. Keep "
                       "invoices, contracts, payment proof and clear descriptions so your accountant can defend the "
                       "deduction."),
        green));
    reduceCard->body()->addWidget(guidancePoint(
        QStringLiteral("check_circle"), QStringLiteral("Claim input VAT correctly"),
        QStringLiteral("Valid VAT invoices on business purchases can reduce the VAT you owe. Private, exempt or "
                       "unsupported spending should not be claimed."),
        green));
    reduceCard->body()->addWidget(guidancePoint(
        QStringLiteral("check_circle"), QStringLiteral("Section 18A donations"),
        QStringLiteral("Donations to SARS-approved Section 18A public benefit organisations may reduce taxable income, "
                       "generally up to 10% of taxable income, if you keep the official Section 18A receipt."),
        green));
    reduceCard->body()->addWidget(guidancePoint(
        QStringLiteral("check_circle"), QStringLiteral("Allowances on qualifying assets"),
        QStringLiteral("Equipment, vehicles, tools, solar assets and other qualifying items may be deductible over time "
                       "or through specific allowances. Confirm the correct treatment before filing."),
        green));
    reduceCard->body()->addWidget(
        text(QStringLiteral("These items reduce taxable income, not always tax rand-for-rand, and they do not "
                            "automatically reduce VAT. When in doubt, rely on your tax practitioner before submitting "
                            "to SARS."),
             13, 400, AppColors::slate()));
    column->addWidget(reduceCard);
    // Takes up the height left over, so the cards keep their own size at the top of a tall window.
    // It has to come after the last card.
    column->addStretch(1);

    // The page receives the body only when it is complete, so a half-built column is never shown.
    setBody(body);
}

} // namespace kestrel

/*
 * Loads the tax sources for the current financial year, turns them into one TaxResult and draws
 * that as a column of cards: period, income, expenses, profit, VAT, income tax and two closing
 * totals. Both the constructor and the refresh action go through calculate(), which waits for the
 * data, stores the result in m_result and hands over to showResult(). showResult() works from
 * m_result alone and builds a new body on every call. A failed load leaves m_result as it was, so
 * the failure message appears only while no calculation has yet succeeded. The helpers in the
 * unnamed namespace build single rows and cards and keep no state.
 */
#include "app/back_office/sars/tax_calculator_screen.h"

#include "app/back_office/sars/tax_widgets.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace kestrel {

using namespace TaxWidgets;

namespace {

// Spaced en dash that joins the two ends of a range, both for the period dates and for the
// turnover limits of a bracket.
const QString kDash = QStringLiteral(" \u2013 ");

// Label in a fixed column, bold value.
QWidget *infoRow(const QString &label, const QString &value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto *labelText = text(label, 13, 500, AppColors::slate());
    // The same width in every row lines up the values of a card in one column.
    labelText->setFixedWidth(140);
    layout->addWidget(labelText, 0, Qt::AlignTop);
    auto *valueText = text(value, 13, 700, AppColors::ink());
    // All value labels share this object name, so the accessible name set next to it is what tells
    // one row from another.
    valueText->setObjectName(QStringLiteral("rowValue"));
    valueText->setAccessibleName(label);
    layout->addWidget(valueText, 1);
    return row;
}

// One money row for calcRow(). Callers fill it by position, as in {label, amount, true, true}, so
// reordering the fields would silently change the meaning of the flags at each call.
struct CalcRow {
    QString label;
    double amount;
    // Matters only when the amount is zero or below, because an amount above zero is already drawn
    // in the success colour unless it is a liability.
    bool positive = false;
    bool bold = false;
    // Turns an amount above zero to the danger colour and takes precedence over positive. At zero
    // it has no effect, so a tax of nothing is not shown as an alarm.
    bool liability = false;
};

// Builds a label and a right-aligned amount, with the colour picked from the flags and the sign.
// For example, a liability of 500 is red, a liability of 0 is slate, a plain 500 is green, and a
// gross profit of -200 passed with positive false is slate.
QWidget *calcRow(const CalcRow &spec)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    layout->addWidget(spec.bold ? text(spec.label, 14, 700, AppColors::ink()) : text(spec.label, 13, 400, AppColors::slate()),
                      1);
    QColor colour = AppColors::slate();
    if (spec.liability && spec.amount > 0)
        colour = AppColors::danger();
    else if (spec.positive || spec.amount > 0)
        colour = AppColors::success();
    // The sign is in the label ("  – ") or the heading; the amount shows its magnitude.
    auto *amount = text(SATaxService::formatRand(std::fabs(spec.amount)), spec.bold ? 15 : 13, spec.bold ? 700 : 600,
                        colour, false);
    amount->setObjectName(QStringLiteral("amountValue"));
    amount->setAccessibleName(spec.label);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount);
    return row;
}

// Stacks ready-made rows in the order given. The rows are created without a parent and pass to the
// card when they are added to its layout, so a row must not be used in two cards.
KTCard *calcCard(std::initializer_list<QWidget *> rows)
{
    auto *card = new KTCard;
    card->body()->setSpacing(8);
    for (QWidget *row : rows)
        card->body()->addWidget(row);
    return card;
}

// Large summary card with a tinted icon, title, optional subtitle, big amount and closing note.
// The title is more than text here: it also decides the object name and whether a deficit line can
// appear, so rewording it at the call changes both.
QWidget *heroCard(const QString &title, const QString &subtitle, double amount, const QString &icon,
                  const QColor &colour, const QString &note)
{
    auto *card = new KTCard(nullptr, KTCardOptions{.accent = colour});
    card->setObjectName(title == QStringLiteral("Net Spendable") ? QStringLiteral("spendableCard")
                                                                 : QStringLiteral("payableCard"));
    card->setAttribute(Qt::WA_StyledBackground, false);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *badge = new QLabel;
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcon::icon(icon, colour, 24).pixmap(24, 24));
    QColor soft = colour;
    soft.setAlphaF(0.12f);
    // The tint is built from the accent's own red, green and blue, so the badge follows whichever
    // colour the caller picked for the state.
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.12); border-radius: 12px;")
                             .arg(soft.red())
                             .arg(soft.green())
                             .arg(soft.blue()));
    top->addWidget(badge);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(title, 16, 700, colour));
    // An empty subtitle adds no label at all. This happens for the payable card when neither VAT
    // nor income tax is due.
    if (!subtitle.isEmpty()) {
        auto *sub = text(subtitle, 13, 500, AppColors::slate(), false);
        sub->setObjectName(QStringLiteral("heroSubtitle"));
        sub->setMinimumWidth(0);
        // Ignoring the width hint lets a long subtitle shrink with the card instead of forcing the
        // whole column wider.
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        words->addWidget(sub);
    }
    top->addLayout(words, 1);
    card->body()->addLayout(top);
    auto *figure = text(SATaxService::formatRand(std::fabs(amount)), 30, 800, colour, false);
    figure->setObjectName(QStringLiteral("heroAmount"));
    card->body()->addWidget(figure);
    // The amount above is printed without its sign, so this line marks a shortfall in words. A
    // spendable of -300 shows the figure for 300 with "Deficit" beneath it.
    if (amount < 0 && title.contains(QStringLiteral("Spendable"))) {
        auto *deficit = text(QStringLiteral("Deficit"), 13, 700, colour);
        deficit->setObjectName(QStringLiteral("deficitLabel"));
        card->body()->addWidget(deficit);
    }
    auto *noteText = text(note, 13, 400, AppColors::slate());
    noteText->setObjectName(QStringLiteral("heroNote"));
    card->body()->addWidget(noteText);
    return card;
}

} // namespace

// Shows the loading state and starts the first calculation without waiting for it, so the screen
// exists before its figures do.
TaxCalculatorScreen::TaxCalculatorScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Tax Calculator"), Body::Swapped, parent)
{
    setObjectName(QStringLiteral("taxCalculatorScreen"));
    addBackArrow(QStringLiteral("/sars"));
    // The action holds a guarded pointer, which becomes null when the screen is destroyed, so a
    // late refresh does nothing.
    addRefresh([self = QPointer<TaxCalculatorScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->calculate();
    });
    setLoading(true);
    detach(calculate(), this);
}

// Gives "1 Mar 2022" for 1 March 2022. The C locale keeps the month name in English whatever the
// system language is.
QString TaxCalculatorScreen::shortDate(const QDate &date)
{
    return QString::number(date.day()) + QLatin1Char(' ') + QLocale::c().monthName(date.month(), QLocale::ShortFormat) +
           QLatin1Char(' ') + QString::number(date.year());
}

// Describes the bracket that holds the given turnover as its range, the rate and, where there is
// one, the base amount. No bracket means that the turnover is over the limit, and the text says so
// in place of a range.
QString TaxCalculatorScreen::bracketLabel(double turnover)
{
    const std::optional<TurnoverTaxBracket> bracket = SATaxService::activeTurnoverTaxBracket(turnover);
    if (!bracket)
        return QStringLiteral("Above %1 limit \u2014 not eligible").arg(SATaxService::thresholdShortText());
    QString label = SATaxService::formatRand(bracket->minTurnover) + kDash +
                    SATaxService::formatRand(bracket->maxTurnover) + QStringLiteral(" @ ") +
                    SATaxService::percentText(bracket->rate);
    // The base part is added only when both the rate and the base tax count, so a zero-rate
    // bracket ends at its percentage.
    if (bracket->rate != 0 && bracket->baseTax > 0)
        label += QStringLiteral(" + ") + SATaxService::formatRand(bracket->baseTax) + QStringLiteral(" base");
    return label;
}

// Names the parts that make up the total and leaves out those that are zero. With VAT of 1500 and
// no income tax it holds only the VAT part, and the plus sign appears only when both parts do.
QString TaxCalculatorScreen::payableSubtitle(const TaxResult &result)
{
    QString subtitle;
    if (result.vatPayable > 0)
        subtitle += QStringLiteral("VAT: ") + SATaxService::formatRand(result.vatPayable);
    if (result.vatPayable > 0 && result.incomeTax > 0)
        subtitle += QStringLiteral("  +  ");
    if (result.incomeTax > 0)
        subtitle += (result.turnoverTaxRegime ? QStringLiteral("Turnover Tax") : QStringLiteral("CIT")) +
                    QStringLiteral(": ") + SATaxService::formatRand(result.incomeTax);
    return subtitle;
}

// Runs one load and redraws the screen whether it worked or not. The guarded pointer is taken
// before the wait, because the screen may be closed while the data is loading.
QCoro::Task<> TaxCalculatorScreen::calculate()
{
    QPointer<TaxCalculatorScreen> self(this);
    setLoading(true);
    // The period is fixed before the wait, so a slow load cannot shift it to a later financial
    // year.
    const FinancialYearWindow window = FinancialYearWindow::current(settingsProvider().state(), Clock::now());
    // Stays empty if loading or computing throws, which is how the code after the try block tells
    // failure from success.
    std::optional<TaxResult> result;
    try {
        const TaxSources sources = co_await TaxFigures::load();
        result = TaxFigures::taxResult(window, sources);
    } catch (const std::exception &) {
        // The last result stays; a first failure says "Could not load data.".
    }
    // Must come before any use of a member, since the object may be gone once the wait ends.
    if (!self)
        co_return;
    // Only a complete result replaces the stored one, so a failed refresh redraws the earlier
    // figures.
    if (result)
        m_result = result;
    // Also needed after a failure, because showResult() is what ends the loading state.
    showResult();
}

// Draws the stored result, or the failure text if there is none. It never suspends, so m_result
// cannot be replaced by another calculation halfway through the cards.
void TaxCalculatorScreen::showResult()
{
    if (!m_result) {
        auto *failed = new QLabel(QStringLiteral("Could not load data."));
        failed->setObjectName(QStringLiteral("loadFailedText"));
        failed->setAlignment(Qt::AlignCenter);
        setLoading(false);
        setBody(failed);
        return;
    }
    const TaxResult &r = *m_result;
    const QString percentCit = SATaxService::percentText(SATaxService::table().companyTaxRate);
    const QString percentVat = SATaxService::percentText(SATaxService::table().vatRate);
    const QString threshold = SATaxService::thresholdShortText();

    // Filled in by scrollingColumn(), so that call has to come before the first card is added.
    QVBoxLayout *column = nullptr;
    QWidget *body = scrollingColumn(column);

    column->addWidget(heading(QStringLiteral("calendar_month"), QStringLiteral("Financial Year"), AppColors::primary(),
                              shortDate(r.periodStart) + kDash + shortDate(r.periodEnd)));
    column->addWidget(calcCard({
        infoRow(QStringLiteral("Regime"), r.turnoverTaxRegime
                                              ? QStringLiteral("Turnover Tax (micro-business \u2264 %1)").arg(threshold)
                                              : QStringLiteral("Corporate Income Tax (CIT) %1").arg(percentCit)),
        infoRow(QStringLiteral("Sources included"), QStringLiteral("Paid & partly-paid invoices + recorded expenses")),
        infoRow(QStringLiteral("Sources excluded"),
                QStringLiteral("Unpaid, overdue, cancelled invoices and pipeline/quotes")),
        infoRow(QStringLiteral("Paid invoices"), QString::number(r.paidInvoices)),
        infoRow(QStringLiteral("Partly paid invoices"), QString::number(r.partlyPaidInvoices)),
        infoRow(QStringLiteral("Excluded invoices"), QString::number(r.excludedInvoices)),
        infoRow(QStringLiteral("Expense entries"), QString::number(r.expenseEntries)),
    }));

    column->addWidget(heading(QStringLiteral("arrow_downward"), QStringLiteral("Income (received payments only)"),
                              AppColors::success()));
    // The rows print fields of the result and subtract nothing here. That the net row equals the
    // two above it depends on TaxFigures::taxResult().
    column->addWidget(calcCard({
        calcRow({QStringLiteral("Gross revenue received (incl. VAT)"), r.grossRevenue, true}),
        calcRow({QStringLiteral("  \u2013 Output VAT collected (%1)").arg(percentVat), r.outputVat}),
        divider(),
        calcRow({QStringLiteral("Net revenue excl. VAT"), r.netRevenue, true, true}),
    }));

    column->addWidget(heading(QStringLiteral("arrow_upward"), QStringLiteral("Business Expenses"), AppColors::danger()));
    column->addWidget(calcCard({
        calcRow({QStringLiteral("Total expenses recorded"), r.totalExpenses}),
        calcRow({QStringLiteral("  \u2013 Input VAT claimable"), r.inputVat}),
        divider(),
        calcRow({QStringLiteral("Actual business costs"), r.actualCosts, false, true}),
    }));

    column->addWidget(heading(QStringLiteral("trending_up"), QStringLiteral("Gross Profit"), AppColors::primary()));
    column->addWidget(calcCard({
        calcRow({QStringLiteral("Net revenue excl. VAT"), r.netRevenue, true}),
        calcRow({QStringLiteral("  \u2013 Actual business costs"), r.actualCosts}),
        divider(),
        calcRow({QStringLiteral("Gross profit"), r.grossProfit, r.grossProfit >= 0, true}),
    }));

    column->addWidget(heading(QStringLiteral("account_balance"), QStringLiteral("VAT Position"), AppColors::primary()));
    // The card ends at the divider because its last row depends on whether the period closes with
    // a credit or an amount to pay.
    auto *vatCard = calcCard({
        calcRow({QStringLiteral("Output VAT collected from clients"), r.outputVat}),
        calcRow({QStringLiteral("  \u2013 Input VAT claimable on expenses"), r.inputVat}),
        divider(),
    });
    // When output and input VAT cancel out there is no credit, so the payable row is used and
    // shows zero in slate.
    if (r.vatCredit > 0) {
        vatCard->body()->addWidget(calcRow({QStringLiteral("VAT credit (SARS owes you)"), r.vatCredit, true, true}));
        vatCard->body()->addWidget(text(QStringLiteral("Your input VAT exceeds output VAT. You may apply for a refund or "
                                                       "carry forward this credit."),
                                        12, 500, AppColors::success()));
    } else {
        vatCard->body()->addWidget(
            calcRow({QStringLiteral("Net VAT payable to SARS"), r.vatPayable, false, true, true}));
    }
    column->addWidget(vatCard);

    column->addWidget(heading(QStringLiteral("request_quote"),
                              r.turnoverTaxRegime ? QStringLiteral("Turnover Tax")
                                                  : QStringLiteral("Corporate Income Tax"),
                              AppColors::primary()));
    KTCard *taxCard = nullptr;
    // The regime decides the base: turnover tax is shown against net revenue, company tax against
    // gross profit. The bracket text is looked up with the same net revenue that is printed as the
    // base, and the two should stay together.
    if (r.turnoverTaxRegime) {
        taxCard = calcCard({
            infoRow(QStringLiteral("Taxable base"),
                    QStringLiteral("Annual turnover: ") + SATaxService::formatRand(r.netRevenue)),
            infoRow(QStringLiteral("Applicable bracket"), bracketLabel(r.netRevenue)),
            calcRow({QStringLiteral("Turnover Tax payable"), r.incomeTax, false, true, true}),
        });
    } else {
        taxCard = calcCard({
            infoRow(QStringLiteral("Taxable income (gross profit)"), SATaxService::formatRand(r.grossProfit)),
            infoRow(QStringLiteral("CIT rate"),
                    QStringLiteral("%1 (per SARS %2)").arg(percentCit, SATaxService::table().taxYear)),
            calcRow({r.grossProfit > 0 ? QStringLiteral("Corporate Income Tax (%1)").arg(percentCit)
                                       : QStringLiteral("No CIT \u2014 operating at a loss"),
                     r.incomeTax, false, true, true}),
        });
    }
    if (r.incomeTax == 0 && r.grossProfit <= 0) {
        auto *loss = text(QStringLiteral("No corporate income tax is due when the business is operating at a net loss "
                                         "for the period."),
                          12, 400, AppColors::slate());
        loss->setObjectName(QStringLiteral("netLossLine"));
        taxCard->body()->addWidget(loss);
    }
    column->addWidget(taxCard);

    // One test sets both the colour and the note, so a total of zero is green and says that
    // nothing is due.
    const bool owes = r.totalPayable > 0;
    column->addWidget(heroCard(QStringLiteral("Total Payable to SARS"), payableSubtitle(r), r.totalPayable,
                               QStringLiteral("account_balance"), owes ? AppColors::danger() : AppColors::success(),
                               owes ? QStringLiteral("This is an estimate. Consult your accountant for confirmed SARS "
                                                     "submissions.")
                                    : QStringLiteral("No tax liability this period.")));
    // Exactly zero still counts as covered. Below zero the card turns red, the note changes and
    // heroCard() adds its deficit line.
    const bool left = r.spendable >= 0;
    column->addWidget(heroCard(
        QStringLiteral("Net Spendable"),
        QStringLiteral("Gross profit ") + SATaxService::formatRand(r.grossProfit) + QStringLiteral(" \u2013 SARS ") +
            SATaxService::formatRand(r.totalPayable),
        r.spendable, QStringLiteral("account_balance_wallet"), left ? AppColors::success() : AppColors::danger(),
        left ? QStringLiteral("This is what remains after settling all estimated SARS obligations and business costs.")
             : QStringLiteral("Your expenses and tax obligations exceed income received this period. Review your "
                              "spending or ensure invoices are being collected.")));

    auto *info = new KTCard;
    auto *infoLayout = new QHBoxLayout;
    infoLayout->setSpacing(12);
    auto *mark = new QLabel;
    mark->setPixmap(MaterialIcon::icon(QStringLiteral("info"), AppColors::info(), 22).pixmap(22, 22));
    infoLayout->addWidget(mark, 0, Qt::AlignTop);
    infoLayout->addWidget(
        text(QStringLiteral("This calculator is based solely on data recorded in Kestrel SA. It is an estimate only. "
                            "VAT figures assume all revenue is VAT-inclusive at %1. Turnover Tax and CIT are "
                            "simplified calculations \u2014 official assessments may differ. Always consult a "
                            "registered tax professional or your SARS eFiling account for final submissions.")
                 .arg(percentVat),
             12, 400, AppColors::slate()),
        1);
    info->body()->addLayout(infoLayout);
    column->addWidget(info);
    // Takes up the spare height so that the cards stay packed at the top of a tall window.
    column->addStretch(1);

    setLoading(false);
    setBody(body);
}

} // namespace kestrel

/*
 * Asks for the month or the financial year that an export should cover. The combo boxes show texts
 * but carry the plain numbers as item data, and the Export button passes the chosen numbers to
 * finish(). The static pick() coroutines open a dialog, wait for its answer and return an empty
 * optional when there is none, so a caller can treat that as nothing to do.
 */
#include "app/home/settings/sars_picker_dialogs.h"

#include "app/core/clock.h"
#include "app/home/settings/sars_texts.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_combo_box.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

KtComboBox *addChoice(FormDialog &dialog, const QString &caption, const QString &name)
{
    dialog.content()->addWidget(AppTextStyles::caption(caption, &dialog));
    auto *box = new KtComboBox(&dialog);
    box->setObjectName(name);
    box->setMinimumWidth(300);
    dialog.content()->addWidget(box);
    return box;
}

} // namespace

StatementMonthDialog::StatementMonthDialog(const QDate &today, QWidget *parent)
    : FormDialog(QStringLiteral("Select Statement Month"), parent)
{
    setObjectName(QStringLiteral("statementMonthDialog"));
    m_month = addChoice(*this, QStringLiteral("Month"), QStringLiteral("monthChoice"));
    // The month number travels as item data, so the answer does not depend on the shown name;
    // month 3 sits at index 2.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(SarsTexts::monthNames().at(month - 1), month);
    m_month->setCurrentIndex(today.month() - 1);
    m_year = addChoice(*this, QStringLiteral("Year"), QStringLiteral("yearChoice"));
    for (int year : SarsTexts::statementYears(today))
        m_year->addItem(QString::number(year), year);
    m_year->setCurrentIndex(m_year->findData(today.year()));
    addCancel(QStringLiteral("Cancel"));
    QPushButton *exportButton = addSubmit(QStringLiteral("Export"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        finish(QDate(m_year->currentData().toInt(), m_month->currentData().toInt(), 1));
    });
}

QCoro::Task<std::optional<QDate>> StatementMonthDialog::pick(QWidget *parent, QDate today)
{
    const QVariant answer = co_await FormDialog::askValue(new StatementMonthDialog(today, parent));
    // Catches both a dialog closed without an answer and an answer that is no calendar date.
    if (!answer.isValid() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

FinancialYearDialog::FinancialYearDialog(const CompanySettings &settings, const QDate &today, QWidget *parent)
    : FormDialog(QStringLiteral("Select Financial Year"), parent)
{
    setObjectName(QStringLiteral("financialYearDialog"));
    m_year = addChoice(*this, QStringLiteral("Financial year ending"), QStringLiteral("financialYearChoice"));
    for (const auto &[year, text] : SarsTexts::financialYearChoices(settings, today))
        m_year->addItem(text, year);
    // Noon exists on each day, even in zones where a clock change skips midnight.
    const QDateTime reference(today, QTime(12, 0), Clock::localZone());
    const int preset = m_year->findData(settings.nextFinancialYearEnd(reference).date().year());
    // findData() gives -1 when the next year end is not among the choices; the first entry is then
    // preset instead of none.
    m_year->setCurrentIndex(preset >= 0 ? preset : 0);
    addCancel(QStringLiteral("Cancel"));
    QPushButton *exportButton = addSubmit(QStringLiteral("Export"));
    connect(exportButton, &QPushButton::clicked, this, [this] { finish(m_year->currentData().toInt()); });
}

// The settings come by value because a reference could dangle while the coroutine is suspended.
QCoro::Task<std::optional<int>> FinancialYearDialog::pick(QWidget *parent, CompanySettings settings, QDate today)
{
    const QVariant answer = co_await FormDialog::askValue(new FinancialYearDialog(settings, today, parent));
    bool ok = false;
    const int year = answer.toInt(&ok);
    if (!answer.isValid() || !ok)
        co_return std::nullopt;
    co_return year;
}

} // namespace kestrel

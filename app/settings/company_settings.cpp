/*
 * Turns a company's settings into a flat JSON row and back, makes changed copies, and works out
 * values that depend on several fields: the logo's bytes, the bank line and the financial-year
 * dates. Reading and writing use the same column names, and the list of columns is taken from what
 * toRow writes, so toRow is the place that defines the row's shape. Out-of-range month and day
 * numbers are kept as loaded and only limited when a date is made from them. The date methods
 * build on one another: the next year end comes from the year end of a given year, and the
 * reminder is counted back from a year end.
 */
#include "app/settings/company_settings.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace kestrel {

namespace {

// An unset change leaves the field alone, while a set but empty one overwrites it: a city of ""
// clears the city, and no city keeps the old one.
template <typename T>
void replace(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// Midnight in the app's zone (the Clock seam), so a fixed zone in tests or settings holds here too.
QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Clock::localZone());
}

} // namespace

const QStringList &CompanySettings::columns()
{
    // Taken from the row of a default record, which works because toRow writes its columns
    // whatever the values are. QJsonObject keeps its keys sorted, so the names come in
    // alphabetical order and not in the order of toRow. Built once, on the first call.
    static const QStringList names = CompanySettings{}.toRow().keys();
    return names;
}

// Reads the row column by column into a fresh record. A new field needs a line here and one in
// toRow under the same column name; with only one of them it would be lost on a save and reload.
CompanySettings CompanySettings::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // A default record, the source of the fallbacks, so that most defaults are stated only in the
    // struct.
    const CompanySettings d;
    CompanySettings s;
    s.companyName = in.text(QStringLiteral("company_name"), d.companyName);
    s.tradingName = in.text(QStringLiteral("trading_name"));
    s.regNumber = in.text(QStringLiteral("registration_number"));
    s.vatNumber = in.text(QStringLiteral("vat_number"));
    s.taxNumber = in.text(QStringLiteral("tax_number"));
    s.address = in.text(QStringLiteral("address"));
    s.city = in.text(QStringLiteral("city"));
    s.province = in.text(QStringLiteral("province"));
    s.postalCode = in.text(QStringLiteral("postal_code"));
    s.country = in.text(QStringLiteral("country"), d.country);
    s.email = in.text(QStringLiteral("email"));
    s.phone = in.text(QStringLiteral("phone"));
    s.website = in.text(QStringLiteral("website"));
    s.invoicePrefix = in.text(QStringLiteral("invoice_prefix"), d.invoicePrefix);
    s.quotePrefix = in.text(QStringLiteral("quote_prefix"), d.quotePrefix);
    s.paymentTermsDays = in.integer(QStringLiteral("payment_terms_days"), d.paymentTermsDays);
    s.paymentNotes = in.text(QStringLiteral("payment_notes"));
    s.bankName = in.text(QStringLiteral("bank_name"));
    s.bankAccount = in.text(QStringLiteral("bank_account"));
    s.bankBranch = in.text(QStringLiteral("bank_branch"));
    s.bankAccountType = in.text(QStringLiteral("bank_account_type"), d.bankAccountType);
    s.financialYearEndMonth = in.integer(QStringLiteral("financial_year_end"), d.financialYearEndMonth);
    s.financialYearEndDay = in.integer(QStringLiteral("financial_year_end_day"), d.financialYearEndDay);
    s.sarsReminderDaysBefore = in.integer(QStringLiteral("sars_reminder_days_before"), d.sarsReminderDaysBefore);
    s.isVatRegistered = in.truth(QStringLiteral("is_vat_registered"), d.isVatRegistered);
    s.themeId = in.text(QStringLiteral("theme_id"), d.themeId);
    s.logoUrl = in.text(QStringLiteral("logo_url"));
    s.logoBytesBase64 = in.text(QStringLiteral("logo_bytes_base64"));
    s.startingBalance = in.real(QStringLiteral("starting_balance"), d.startingBalance);
    s.cashDeposit = in.real(QStringLiteral("cash_deposit"), d.cashDeposit);
    s.initialBalanceLocked = in.truth(QStringLiteral("initial_balance_locked"), d.initialBalanceLocked);
    s.defaultTerms = in.text(QStringLiteral("default_terms"));
    s.includeDefaultTerms = in.truth(QStringLiteral("include_default_terms"), d.includeDefaultTerms);
    s.defaultDocTemplateId = in.text(QStringLiteral("default_doc_template_id"), d.defaultDocTemplateId);
    // The six switches take their fallback from a literal, which has to stay equal to the struct's
    // own default of true.
    s.companionNotifyClients = in.truth(QStringLiteral("companion_notify_clients"), true);
    s.companionNotifyExpenses = in.truth(QStringLiteral("companion_notify_expenses"), true);
    s.companionNotifyDeposits = in.truth(QStringLiteral("companion_notify_deposits"), true);
    s.companionNotifyProjects = in.truth(QStringLiteral("companion_notify_projects"), true);
    s.companionNotifyTickets = in.truth(QStringLiteral("companion_notify_tickets"), true);
    s.companionNotifyJobCards = in.truth(QStringLiteral("companion_notify_job_cards"), true);
    // Stored as one text with commas between the roles, the form toRow writes, so a role must not
    // contain a comma itself.
    s.companionRequiredRoles = in.commaList(QStringLiteral("companion_required_roles"));
    return s;
}

// The column names have to match those in fromRow. Empty texts are written as "" and not left out,
// since columns() takes its names from this row and a comparison of two rows needs the same keys
// in both.
QJsonObject CompanySettings::toRow() const
{
    return QJsonObject{
        {QStringLiteral("company_name"), companyName},
        {QStringLiteral("trading_name"), tradingName},
        {QStringLiteral("registration_number"), regNumber},
        {QStringLiteral("vat_number"), vatNumber},
        {QStringLiteral("tax_number"), taxNumber},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("province"), province},
        {QStringLiteral("postal_code"), postalCode},
        {QStringLiteral("country"), country},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("website"), website},
        {QStringLiteral("invoice_prefix"), invoicePrefix},
        {QStringLiteral("quote_prefix"), quotePrefix},
        {QStringLiteral("payment_terms_days"), paymentTermsDays},
        {QStringLiteral("payment_notes"), paymentNotes},
        {QStringLiteral("bank_name"), bankName},
        {QStringLiteral("bank_account"), bankAccount},
        {QStringLiteral("bank_branch"), bankBranch},
        {QStringLiteral("bank_account_type"), bankAccountType},
        {QStringLiteral("financial_year_end"), financialYearEndMonth},
        {QStringLiteral("financial_year_end_day"), financialYearEndDay},
        {QStringLiteral("sars_reminder_days_before"), sarsReminderDaysBefore},
        {QStringLiteral("is_vat_registered"), isVatRegistered},
        {QStringLiteral("theme_id"), themeId},
        {QStringLiteral("logo_url"), logoUrl},
        {QStringLiteral("logo_bytes_base64"), logoBytesBase64},
        {QStringLiteral("starting_balance"), startingBalance},
        {QStringLiteral("cash_deposit"), cashDeposit},
        {QStringLiteral("initial_balance_locked"), initialBalanceLocked},
        {QStringLiteral("default_terms"), defaultTerms},
        {QStringLiteral("include_default_terms"), includeDefaultTerms},
        {QStringLiteral("default_doc_template_id"), defaultDocTemplateId},
        {QStringLiteral("companion_notify_clients"), companionNotifyClients},
        {QStringLiteral("companion_notify_expenses"), companionNotifyExpenses},
        {QStringLiteral("companion_notify_deposits"), companionNotifyDeposits},
        {QStringLiteral("companion_notify_projects"), companionNotifyProjects},
        {QStringLiteral("companion_notify_tickets"), companionNotifyTickets},
        {QStringLiteral("companion_notify_job_cards"), companionNotifyJobCards},
        {QStringLiteral("companion_required_roles"), companionRequiredRoles.join(QLatin1Char(','))},
    };
}

// Starts from a full copy, so the fields that Changes does not offer carry over unchanged, and
// this record is not touched. A field added to Changes has no effect until it gets a line here.
CompanySettings CompanySettings::copyWith(const Changes &c) const
{
    CompanySettings s = *this;
    replace(s.companyName, c.companyName);
    replace(s.tradingName, c.tradingName);
    replace(s.regNumber, c.regNumber);
    replace(s.vatNumber, c.vatNumber);
    replace(s.taxNumber, c.taxNumber);
    replace(s.address, c.address);
    replace(s.city, c.city);
    replace(s.email, c.email);
    replace(s.phone, c.phone);
    replace(s.invoicePrefix, c.invoicePrefix);
    replace(s.quotePrefix, c.quotePrefix);
    replace(s.paymentTermsDays, c.paymentTermsDays);
    replace(s.paymentNotes, c.paymentNotes);
    replace(s.bankName, c.bankName);
    replace(s.bankAccount, c.bankAccount);
    replace(s.bankBranch, c.bankBranch);
    replace(s.bankAccountType, c.bankAccountType);
    replace(s.financialYearEndMonth, c.financialYearEndMonth);
    replace(s.financialYearEndDay, c.financialYearEndDay);
    replace(s.sarsReminderDaysBefore, c.sarsReminderDaysBefore);
    replace(s.themeId, c.themeId);
    replace(s.logoUrl, c.logoUrl);
    replace(s.logoBytesBase64, c.logoBytesBase64);
    replace(s.startingBalance, c.startingBalance);
    replace(s.cashDeposit, c.cashDeposit);
    replace(s.initialBalanceLocked, c.initialBalanceLocked);
    replace(s.defaultTerms, c.defaultTerms);
    replace(s.includeDefaultTerms, c.includeDefaultTerms);
    replace(s.defaultDocTemplateId, c.defaultDocTemplateId);
    replace(s.companionNotifyClients, c.companionNotifyClients);
    replace(s.companionNotifyExpenses, c.companionNotifyExpenses);
    replace(s.companionNotifyDeposits, c.companionNotifyDeposits);
    replace(s.companionNotifyProjects, c.companionNotifyProjects);
    replace(s.companionNotifyTickets, c.companionNotifyTickets);
    replace(s.companionNotifyJobCards, c.companionNotifyJobCards);
    replace(s.companionRequiredRoles, c.companionRequiredRoles);
    return s;
}

QByteArray CompanySettings::logoBytes() const
{
    if (logoBytesBase64.isEmpty())
        return {};
    // The abort option makes one illegal character fail the whole text; by default Qt skips such
    // characters and would return damaged image bytes. A character outside Latin-1 becomes "?" in
    // the conversion, which is not Base64 either, so it fails too.
    const auto decoded = QByteArray::fromBase64Encoding(logoBytesBase64.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

QString CompanySettings::bankDetailsLine() const
{
    // Either of the two is enough to go on, but a branch or account type alone gives no line. With
    // account 123, type Cheque and no bank name or branch the result is "Acc: 123 | Cheque".
    if (bankName.isEmpty() && bankAccount.isEmpty())
        return {};
    QStringList parts;
    if (!bankName.isEmpty())
        parts << bankName;
    if (!bankAccount.isEmpty())
        parts << QStringLiteral("Acc: ") + bankAccount;
    if (!bankBranch.isEmpty())
        parts << QStringLiteral("Branch: ") + bankBranch;
    if (!bankAccountType.isEmpty())
        parts << bankAccountType;
    return parts.join(QStringLiteral(" | "));
}

DocTemplate CompanySettings::defaultDocTemplate() const
{
    return DocTemplates::fromId(defaultDocTemplateId);
}

QDateTime CompanySettings::financialYearEndForYear(int year) const
{
    // A month outside 1..12 would make no date at all; keep it in range.
    const int month = std::clamp(financialYearEndMonth, 1, 12);
    // The length depends on the year: a stored day of 31 with month 2 gives 28 February in 2025
    // and 29 February in 2024. A stored day of 28 stays the 28th in a leap year, and a day of 0
    // becomes the 1st.
    const int daysInMonth = QDate(year, month, 1).daysInMonth();
    return localMidnight(QDate(year, month, std::clamp(financialYearEndDay, 1, daysInMonth)));
}

QDateTime CompanySettings::nextFinancialYearEnd(std::optional<QDateTime> reference) const
{
    // The moment is moved to the app's zone before its date is taken, as the date can differ
    // between zones. In a zone two hours ahead of UTC, 28 February 2025 23:00 UTC is already 1
    // March, so with the default year end the answer is 28 February 2026.
    const QDate today = reference.value_or(Clock::now()).toTimeZone(Clock::localZone()).date();
    const QDateTime thisYear = financialYearEndForYear(today.year());
    // Compares dates and not times, so the year end stays current for the whole of its own day and
    // moves on the day after.
    if (thisYear.date() < today)
        return financialYearEndForYear(today.year() + 1);
    return thisYear;
}

QDateTime CompanySettings::reminderDateForFinancialYearEnd(const QDateTime &yearEnd) const
{
    // Counts back in spans of 24 hours: 30 days before 28 February 2025 is 29 January 2025. The
    // widening to qint64 comes before the multiplication because the seconds would overflow a
    // 32-bit int from 24,856 days on. A setting of 0 gives the year end itself.
    return yearEnd.addSecs(-qint64(sarsReminderDaysBefore) * 24 * 60 * 60);
}

} // namespace kestrel

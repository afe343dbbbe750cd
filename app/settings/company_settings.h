#pragma once

#include "app/settings/doc_template.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// A company's profile and document defaults. Treated as a value: every change makes a new record
// (`copyWith`). Fields not given at construction keep the defaults below; the record built with
// none given is the default record.
struct CompanySettings {
    QString companyName = QStringLiteral("My Company");
    QString tradingName{};
    QString regNumber{};
    QString vatNumber{};
    QString taxNumber{};
    QString address{};
    QString city{};
    QString province{};
    QString postalCode{};
    QString country = QStringLiteral("South Africa");
    QString email{};
    QString phone{};
    QString website{};
    QString invoicePrefix = QStringLiteral("INV-");
    QString quotePrefix = QStringLiteral("QUO-");
    int paymentTermsDays = 30;
    QString paymentNotes{};
    QString bankName{};
    QString bankAccount{};
    QString bankBranch{};
    QString bankAccountType = QStringLiteral("Cheque");
    int financialYearEndMonth = 2; // 1 = January
    int financialYearEndDay = 28;
    int sarsReminderDaysBefore = 30;
    bool isVatRegistered = false;
    QString themeId = QStringLiteral("kestrel");
    QString logoUrl{};
    QString logoBytesBase64{};
    double startingBalance = 0;
    double cashDeposit = 0;
    bool initialBalanceLocked = false;
    QString defaultTerms{};
    bool includeDefaultTerms = true;
    QString defaultDocTemplateId = QStringLiteral("corporate");
    bool companionNotifyClients = true;
    bool companionNotifyExpenses = true;
    bool companionNotifyDeposits = true;
    bool companionNotifyProjects = true;
    bool companionNotifyTickets = true;
    bool companionNotifyJobCards = true;
    QStringList companionRequiredRoles{};

    // What `copyWith` may replace. Province, postal code, country, website and the VAT switch are
    // not here: they change only through a load from the backend or the cache.
    struct Changes {
        std::optional<QString> companyName{};
        std::optional<QString> tradingName{};
        std::optional<QString> regNumber{};
        std::optional<QString> vatNumber{};
        std::optional<QString> taxNumber{};
        std::optional<QString> address{};
        std::optional<QString> city{};
        std::optional<QString> email{};
        std::optional<QString> phone{};
        std::optional<QString> invoicePrefix{};
        std::optional<QString> quotePrefix{};
        std::optional<int> paymentTermsDays{};
        std::optional<QString> paymentNotes{};
        std::optional<QString> bankName{};
        std::optional<QString> bankAccount{};
        std::optional<QString> bankBranch{};
        std::optional<QString> bankAccountType{};
        std::optional<int> financialYearEndMonth{};
        std::optional<int> financialYearEndDay{};
        std::optional<int> sarsReminderDaysBefore{};
        std::optional<QString> themeId{};
        std::optional<QString> logoUrl{};
        std::optional<QString> logoBytesBase64{};
        std::optional<double> startingBalance{};
        std::optional<double> cashDeposit{};
        std::optional<bool> initialBalanceLocked{};
        std::optional<QString> defaultTerms{};
        std::optional<bool> includeDefaultTerms{};
        std::optional<QString> defaultDocTemplateId{};
        std::optional<bool> companionNotifyClients{};
        std::optional<bool> companionNotifyExpenses{};
        std::optional<bool> companionNotifyDeposits{};
        std::optional<bool> companionNotifyProjects{};
        std::optional<bool> companionNotifyTickets{};
        std::optional<bool> companionNotifyJobCards{};
        std::optional<QStringList> companionRequiredRoles{};
    };

    // The record as one row: the columns of `companies` and `app_settings` under their own names,
    // the company's `name` as `company_name`. The backend's rows are split from and joined into it
    // by CompanySettingsService; the local cache stores it as it is.
    // Absent or null columns take their defaults; a value of another type throws JsonTypeError.
    static CompanySettings fromRow(const QJsonObject &row);
    // All 41 columns.
    QJsonObject toRow() const;
    // The 41 column names of the row.
    static const QStringList &columns();

    CompanySettings copyWith(const Changes &changes) const;

    // Empty when there is no logo or the text is not Base64.
    QByteArray logoBytes() const;
    // "Bank | Acc: 123 | Branch: 456 | Cheque" with empty parts left out; empty without a bank
    // name and an account.
    QString bankDetailsLine() const;
    DocTemplate defaultDocTemplate() const;

    // Financial-year dates, as local dates at midnight.
    QDateTime financialYearEndForYear(int year) const;
    // The year end on or after the reference's date (Clock::now() when none is given).
    QDateTime nextFinancialYearEnd(std::optional<QDateTime> reference = std::nullopt) const;
    QDateTime reminderDateForFinancialYearEnd(const QDateTime &yearEnd) const;

    bool operator==(const CompanySettings &) const = default;
};

} // namespace kestrel

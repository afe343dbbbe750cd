#pragma once

#include "app/rendering/statement_layout.h"
#include "app/settings/company_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

namespace kestrel {

// The company's monthly statement, financial-year report and full business report, read from the
// owner's invoices, quotes, expenses and clients, laid out by StatementLayout and shared as files.
// Reads and layout are separate steps; failures of either reach the caller.
class StatementService {
public:
    // "Statement_December_2024.pdf". Without a company the statement is empty and still shared.
    static QCoro::Task<> shareStatement(int year, int month, CompanySettings settings);
    // "Financial_Year_20250630.pdf". Throws "Not signed in" without a company.
    static QCoro::Task<> shareFinancialYearStatement(CompanySettings settings, int year);
    // "Full_Business_Report_20250630.pdf" with today's date. Throws "Not signed in" without a company.
    static QCoro::Task<> shareFullBusinessPdf();

    static QCoro::Task<StatementData> fetchMonth(int year, int month);
    static QCoro::Task<QByteArray> buildStatementPdf(int year, int month, CompanySettings settings);
    static QCoro::Task<FinancialYearData> fetchFinancialYear(CompanySettings settings, int year);
    static QCoro::Task<QByteArray> buildFinancialYearPdf(CompanySettings settings, int year);
    static QCoro::Task<FullBusinessData> fetchFullBusiness();
    static QCoro::Task<QByteArray> buildFullBusinessPdf();

    static QString statementFileName(int year, int month);
    static QString financialYearFileName(const CompanySettings &settings, int year);
    static QString fullBusinessFileName(const QDate &today);
    // The financial year that ends in `year`: the day after the previous year end, and the year end.
    static std::pair<QDate, QDate> financialYear(const CompanySettings &settings, int year);
    // A local moment as ISO 8601 with its UTC offset ("2024-12-01T00:00:00.000+02:00"), so the
    // backend reads the owner's midnight whatever zone it runs in.
    static QString windowBound(const QDateTime &localMoment);
};

} // namespace kestrel

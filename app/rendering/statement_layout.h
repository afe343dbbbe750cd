#pragma once

#include "app/back_office/expenses/expense.h"
#include "app/settings/company_settings.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

struct ClientListRow {
    QString name;
    QString email;
    QString phone;
    QString city;
};

// One calendar month of the company: rows newest first and the four figures of its summary.
struct StatementData {
    QList<QJsonObject> invoices; // invoice_number, client_name, status, total, amount_paid, created_at
    QList<QJsonObject> quotes;   // quote_number, client_name, status, total, created_at
    QList<Expense> expenses;
    double invoiced = 0;
    double paid = 0;
    double expenseTotal = 0;
    double vatClaim = 0;

    // The figures from the rows. Throws JsonTypeError for a total that is no number or a status
    // that is no text.
    static StatementData fromRows(QList<QJsonObject> invoices, QList<QJsonObject> quotes, QList<Expense> expenses);
};

// One financial year: its first and last day, the invoices created and the expenses dated in it.
struct FinancialYearData {
    QDate start;
    QDate end;
    QList<QJsonObject> invoices;
    QList<Expense> expenses;
};

struct FullBusinessData {
    QList<ClientListRow> clients;
    QList<QJsonObject> invoices;
    QList<QJsonObject> quotes;
    QList<Expense> expenses;
};

// The company's statement and reports as A4 PDFs. Pure: the data comes in, the bytes go out, so the
// same pages come from the service, the sample tool and the benchmark.
class StatementLayout {
public:
    static QByteArray monthlyStatement(const StatementData &data, int year, int month, const CompanySettings &settings,
                                       const QDate &today);
    static QByteArray financialYearReport(const FinancialYearData &data);
    static QByteArray fullBusinessReport(const FullBusinessData &data, const QDate &today);

    // "December 2024".
    static QString monthLabel(int year, int month);
    // "1 Jul 2024 – 30 Jun 2025".
    static QString periodLabel(const QDate &start, const QDate &end);
    // The calendar date of a stored value as "yyyy-MM-dd": a timestamp's date on the local clock, a bare
    // date as it is, any other text up to its first "T"; empty for none.
    static QString dateOnly(const QJsonValue &value);
    // Total less paid, held between 0 and the total (0 for a negative total).
    static double dueAmount(double total, double paid);
};

} // namespace kestrel

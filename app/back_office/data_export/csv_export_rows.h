#pragma once

#include "app/core/ordered_json.h"
#include "platform/csv/csv_writer.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kestrel {

struct CompanySettings;

// Rows as the backend sent them, so 1500.0 stays a real and 1500 an integer.
using CsvRows = JsonNode::Elements;

// The company's rows as the all-data export reads them; quotes, invoices and projects still carry
// their embedded items and tasks.
struct BusinessTables {
    JsonNode company;     // null when there is none
    JsonNode appSettings; // null when there is none
    CsvRows clients;
    CsvRows clientInteractions;
    CsvRows deals;
    CsvRows products;
    CsvRows quotes;
    CsvRows invoices;
    CsvRows expenses;
    CsvRows projects;
    CsvRows shareholders;
    CsvRows documents;
    CsvRows tickets;
    CsvRows teamMembers;
};

// One SARS financial year: local days, and the invoice bounds as instants.
struct SarsYear {
    QDate startDay;
    QDate endDay;
    QDateTime start;        // local midnight opening startDay
    QDateTime endExclusive; // local midnight after endDay

    // The invoice bounds as UTC instants ("2024-06-30T22:00:00Z"), so the backend compares moments,
    // not wall-clock texts in its own zone.
    QString startInstant() const;
    QString endExclusiveInstant() const;
    QString fileName() const;
};

// The two CSV files of the back office, built from rows already fetched.
class CsvExportRows {
public:
    static const QStringList kSectionOrder;

    // A table's rows from the backend's answer: an empty answer gives none; throws AppException when
    // it is not a list of row objects.
    static CsvRows rowsOf(const QByteArray &body);
    // The one row of an answer limited to one, or null; throws like rowsOf, and when more rows came.
    static JsonNode singleRowOf(const QByteArray &body);

    // Leading id columns first in their fixed order, then the rest by character codes.
    static bool headerLess(const QString &left, const QString &right);
    static QStringList headerOf(const CsvRows &rows);
    // A JSON value as text: empty for null, compact JSON for arrays and objects, integers without a
    // fraction, reals in shortest form with at least one decimal.
    static QString valueText(const JsonNode &value);
    // A JSON value as one field: empty for null, compact JSON for arrays and objects, numbers bare
    // (integers without a fraction, reals with at least one decimal), texts guarded by the writer.
    static csv::CsvCell cellOf(const JsonNode &value);
    static void appendSection(csv::CsvWriter &writer, const QString &table, const CsvRows &rows);
    // Sets `is_converted` on every deal and project from the sources named by the quotes and invoices.
    static void markConverted(BusinessTables &tables);
    // Splits items and tasks off their parents (which lose the member) and marks the conversions.
    static QByteArray allData(BusinessTables tables, const QString &companyId, const QDateTime &generatedAt);
    static QString allDataFileName(const QDate &today);

    static SarsYear sarsYear(const CompanySettings &settings, int endingYear);
    // Throws AppException when an amount is not a number or `vat_claimable` not a flag.
    static QByteArray sarsYearCsv(const SarsYear &year, const QString &companyName, const CsvRows &invoices,
                                  const CsvRows &expenses);
    // Two decimals, a point, no grouping, never "-0.00".
    static QString amountText(double amount);
    // The day of a stored stamp: a stamp with a zone offset is read in the local zone; a text that
    // does not parse is cut before its first "T".
    static QString dateCell(const JsonNode &value);
};

} // namespace kestrel

#include "app/back_office/data_export/csv_export_rows.h"

#include "app/back_office/data_export/backup_file.h"
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/sales/invoice_payment_state.h"
#include "app/settings/company_settings.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

using csv::CsvCell;
using csv::CsvWriter;

const QStringList kLeadingColumns = {
    QStringLiteral("id"),         QStringLiteral("company_id"), QStringLiteral("client_id"),
    QStringLiteral("quote_id"),   QStringLiteral("invoice_id"), QStringLiteral("project_id"),
    QStringLiteral("created_at"), QStringLiteral("updated_at"),
};

QString utcInstant(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

QList<QJsonObject> extractChildren(QList<QJsonObject> &parents, const QString &member)
{
    QList<QJsonObject> children;
    for (QJsonObject &parent : parents) {
        const QJsonValue rows = parent.take(member);
        if (!rows.isArray())
            continue;
        for (const QJsonValue &row : rows.toArray())
            children.append(row.toObject());
    }
    return children;
}

QSet<QString> sourceIds(const BusinessTables &tables, const QString &member)
{
    QSet<QString> ids;
    for (const QList<QJsonObject> *rows : {&tables.quotes, &tables.invoices}) {
        for (const QJsonObject &row : *rows) {
            const QJsonValue source = row.value(member);
            if (!source.isNull() && !source.isUndefined())
                ids.insert(CsvExportRows::valueText(source));
        }
    }
    return ids;
}

void mark(QList<QJsonObject> &rows, const QSet<QString> &convertedIds)
{
    for (QJsonObject &row : rows) {
        const QJsonValue id = row.value(QStringLiteral("id"));
        const bool converted = !id.isNull() && !id.isUndefined() && convertedIds.contains(CsvExportRows::valueText(id));
        row.insert(QStringLiteral("is_converted"), converted);
    }
}

QList<QJsonObject> optionalRow(const std::optional<QJsonObject> &row)
{
    return row ? QList<QJsonObject>{*row} : QList<QJsonObject>{};
}

double amountOf(const QJsonObject &row, const QString &column)
{
    const QJsonValue value = row.value(column);
    if (value.isNull() || value.isUndefined())
        return 0;
    if (!value.isDouble())
        throw AppException(QStringLiteral("Unexpected value in %1").arg(column));
    return value.toDouble();
}

QString textOf(const QJsonObject &row, const QString &column)
{
    const QJsonValue value = row.value(column);
    if (value.isNull() || value.isUndefined())
        return {};
    return CsvExportRows::valueText(value);
}

bool claimable(const QJsonObject &row)
{
    const QJsonValue value = row.value(QStringLiteral("vat_claimable"));
    if (value.isNull() || value.isUndefined())
        return false;
    if (!value.isBool())
        throw AppException(QStringLiteral("Unexpected value in vat_claimable"));
    return value.toBool();
}

} // namespace

const QStringList CsvExportRows::kSectionOrder = {
    QStringLiteral("companies"),     QStringLiteral("app_settings"), QStringLiteral("clients"),
    QStringLiteral("client_interactions"), QStringLiteral("deals"), QStringLiteral("products"),
    QStringLiteral("quotes"),        QStringLiteral("quote_items"),  QStringLiteral("invoices"),
    QStringLiteral("invoice_items"), QStringLiteral("expenses"),     QStringLiteral("projects"),
    QStringLiteral("tasks"),         QStringLiteral("shareholders"), QStringLiteral("documents"),
    QStringLiteral("tickets"),       QStringLiteral("team_members"),
};

QString CsvExportRows::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
            text += QStringLiteral(".0");
        return text;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QString SarsYear::startInstant() const
{
    return utcInstant(start);
}

QString SarsYear::endExclusiveInstant() const
{
    return utcInstant(endExclusive);
}

QString SarsYear::fileName() const
{
    return QStringLiteral("kestrel_sars_financial_year_") + endDay.toString(Qt::ISODate) + QStringLiteral(".csv");
}

bool CsvExportRows::headerLess(const QString &left, const QString &right)
{
    const qsizetype leftRank = kLeadingColumns.indexOf(left);
    const qsizetype rightRank = kLeadingColumns.indexOf(right);
    if (leftRank >= 0 || rightRank >= 0) {
        if (leftRank < 0)
            return false;
        if (rightRank < 0)
            return true;
        return leftRank < rightRank;
    }
    return left < right; // UTF-16 code units: upper case and "_" before lower case
}

QStringList CsvExportRows::headerOf(const QList<QJsonObject> &rows)
{
    QSet<QString> names;
    for (const QJsonObject &row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it)
            names.insert(it.key());
    }
    QStringList header(names.begin(), names.end());
    std::sort(header.begin(), header.end(), &CsvExportRows::headerLess);
    return header;
}

CsvCell CsvExportRows::cellOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return CsvCell(QString());
    case QJsonValue::Bool:
    case QJsonValue::Double:
        return CsvCell::numeral(CsvExportRows::valueText(value));
    case QJsonValue::Array:
    case QJsonValue::Object:
    case QJsonValue::String:
        break;
    }
    return CsvCell(CsvExportRows::valueText(value));
}

void CsvExportRows::appendSection(CsvWriter &writer, const QString &table, const QList<QJsonObject> &rows)
{
    writer.addRow({u'[' + table + u']'});
    if (rows.isEmpty()) {
        writer.addRow({QStringLiteral("No records")});
    } else {
        const QStringList header = headerOf(rows);
        writer.addRow(QList<CsvCell>(header.begin(), header.end()));
        QList<CsvCell> cells;
        cells.reserve(header.size());
        for (const QJsonObject &row : rows) {
            cells.clear();
            for (const QString &name : header)
                cells.append(cellOf(row.value(name)));
            writer.addRow(cells);
        }
    }
    writer.addRow({});
}

void CsvExportRows::markConverted(BusinessTables &tables)
{
    const QSet<QString> deals = sourceIds(tables, QStringLiteral("source_deal_id"));
    const QSet<QString> projects = sourceIds(tables, QStringLiteral("source_project_id"));
    mark(tables.deals, deals);
    mark(tables.projects, projects);
}

QByteArray CsvExportRows::allData(BusinessTables tables, const QString &companyId, const QDateTime &generatedAt)
{
    const QList<QJsonObject> quoteItems = extractChildren(tables.quotes, QStringLiteral("quote_items"));
    const QList<QJsonObject> invoiceItems = extractChildren(tables.invoices, QStringLiteral("invoice_items"));
    const QList<QJsonObject> tasks = extractChildren(tables.projects, QStringLiteral("tasks"));
    markConverted(tables);

    CsvWriter writer(CsvWriter::LineEnds::CrLfBetween);
    writer.addRow({QStringLiteral("Kestrel SA Data Export")});
    writer.addRow({QStringLiteral("Generated At"), BackupFile::createdAt(generatedAt.toTimeZone(Clock::localZone()))});
    writer.addRow({QStringLiteral("Company ID"), companyId});
    writer.addRow({});
    const QList<const QList<QJsonObject> *> sections = {
        nullptr, nullptr, &tables.clients, &tables.clientInteractions, &tables.deals, &tables.products,
        &tables.quotes, &quoteItems, &tables.invoices, &invoiceItems, &tables.expenses, &tables.projects,
        &tasks, &tables.shareholders, &tables.documents, &tables.tickets, &tables.teamMembers,
    };
    appendSection(writer, kSectionOrder[0], optionalRow(tables.company));
    appendSection(writer, kSectionOrder[1], optionalRow(tables.appSettings));
    for (qsizetype i = 2; i < sections.size(); ++i)
        appendSection(writer, kSectionOrder[i], *sections[i]);
    return writer.bytes();
}

QString CsvExportRows::allDataFileName(const QDate &today)
{
    return QStringLiteral("kestrel_data_export_") + today.toString(Qt::ISODate) + QStringLiteral(".csv");
}

SarsYear CsvExportRows::sarsYear(const CompanySettings &settings, int endingYear)
{
    SarsYear year;
    year.endDay = settings.financialYearEndForYear(endingYear).date();
    year.startDay = settings.financialYearEndForYear(endingYear - 1).date().addDays(1);
    year.start = QDateTime(year.startDay, QTime(0, 0), Clock::localZone());
    year.endExclusive = QDateTime(year.endDay.addDays(1), QTime(0, 0), Clock::localZone());
    return year;
}

QString CsvExportRows::amountText(double amount)
{
    const QString text = QString::number(amount, 'f', 2);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

QString CsvExportRows::dateCell(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    const QString text = CsvExportRows::valueText(value);
    const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (stamp.isValid()) {
        const QDateTime day = stamp.timeSpec() == Qt::LocalTime ? stamp : stamp.toTimeZone(Clock::localZone());
        return day.date().toString(Qt::ISODate);
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date.toString(Qt::ISODate);
    return text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T'));
}

QByteArray CsvExportRows::sarsYearCsv(const SarsYear &year, const QString &companyName,
                                      const QList<QJsonObject> &invoices, const QList<QJsonObject> &expenses)
{
    double invoiced = 0;
    double recognized = 0;
    double expenseTotal = 0;
    double vatClaimable = 0;
    QList<QList<CsvCell>> invoiceRows;
    invoiceRows.reserve(invoices.size());
    for (const QJsonObject &row : invoices) {
        const double total = amountOf(row, QStringLiteral("total"));
        const double revenue = InvoicePaymentState::recognizedRevenue(row);
        invoiced += total;
        recognized += revenue;
        invoiceRows.append({
            textOf(row, QStringLiteral("invoice_number")),
            dateCell(row.value(QStringLiteral("created_at"))),
            textOf(row, QStringLiteral("client_name")),
            textOf(row, QStringLiteral("status")),
            CsvCell::numeral(amountText(amountOf(row, QStringLiteral("subtotal")))),
            CsvCell::numeral(amountText(amountOf(row, QStringLiteral("vat_amount")))),
            CsvCell::numeral(amountText(total)),
            CsvCell::numeral(amountText(amountOf(row, QStringLiteral("amount_paid")))),
            CsvCell::numeral(amountText(revenue)),
            textOf(row, QStringLiteral("payment_method")),
            dateCell(row.value(QStringLiteral("paid_at"))),
            textOf(row, QStringLiteral("source_deal_id")),
            textOf(row, QStringLiteral("source_project_id")),
        });
    }
    QList<QList<CsvCell>> expenseRows;
    expenseRows.reserve(expenses.size());
    for (const QJsonObject &row : expenses) {
        const double amount = amountOf(row, QStringLiteral("amount"));
        const double vat = amountOf(row, QStringLiteral("vat_amount"));
        const bool isClaimable = claimable(row);
        expenseTotal += amount;
        if (isClaimable)
            vatClaimable += vat;
        expenseRows.append({
            dateCell(row.value(QStringLiteral("date"))),
            textOf(row, QStringLiteral("category")),
            textOf(row, QStringLiteral("description")),
            CsvCell::numeral(amountText(amount)),
            isClaimable ? QStringLiteral("Yes") : QStringLiteral("No"),
            CsvCell::numeral(amountText(vat)),
        });
    }

    CsvWriter writer(CsvWriter::LineEnds::CrLfBetween);
    writer.addRow({QStringLiteral("Kestrel SA SARS Financial Year Export")});
    writer.addRow({QStringLiteral("Product Owner"), BuildSettings::makerName()});
    writer.addRow({QStringLiteral("Support"),
                   BuildSettings::supportEmail() + QStringLiteral(" | ") + BuildSettings::websiteUrl()});
    writer.addRow({QStringLiteral("Company"), companyName});
    writer.addRow({QStringLiteral("Financial Year Start"), year.startDay.toString(Qt::ISODate)});
    writer.addRow({QStringLiteral("Financial Year End"), year.endDay.toString(Qt::ISODate)});
    writer.addRow({QStringLiteral("Total Invoiced"), CsvCell::numeral(amountText(invoiced))});
    writer.addRow({QStringLiteral("Total Recognized Revenue"), CsvCell::numeral(amountText(recognized))});
    writer.addRow({QStringLiteral("Total Expenses"), CsvCell::numeral(amountText(expenseTotal))});
    writer.addRow({QStringLiteral("VAT Claimable"), CsvCell::numeral(amountText(vatClaimable))});
    writer.addRow({});
    writer.addRow({QStringLiteral("[invoices]")});
    writer.addRow({"Invoice No", "Invoice Date", "Client", "Status", "Subtotal Excl VAT", "VAT Amount",
                   "Total Incl VAT", "Amount Paid", "Recognized Revenue", "Payment Method", "Paid At",
                   "Source Deal ID", "Source Project ID"});
    for (const QList<CsvCell> &row : std::as_const(invoiceRows))
        writer.addRow(row);
    writer.addRow({});
    writer.addRow({QStringLiteral("[expenses]")});
    writer.addRow({"Expense Date", "Category", "Description", "Amount", "VAT Claimable", "VAT Amount"});
    for (const QList<CsvCell> &row : std::as_const(expenseRows))
        writer.addRow(row);
    return writer.bytes();
}

} // namespace kestrel

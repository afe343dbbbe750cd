/*
 * Builds two CSV files from backend rows: an export of the business tables and a financial-year
 * report. rowsOf and singleRowOf turn an answer's bytes into rows and throw on an unexpected
 * shape. allData moves embedded children into sections of their own, marks converted deals and
 * projects, then writes the sections through appendSection, which derives the columns from the
 * rows. sarsYear works out the bounds of a year, and sarsYearCsv formats invoices and expenses
 * under fixed headings with totals above them.
 */
#include "app/back_office/data_export/csv_export_rows.h"

#include "app/back_office/data_export/backup_file.h"
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/sales/invoice_payment_state.h"
#include "app/settings/company_settings.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace kestrel {

namespace {

using csv::CsvCell;
using csv::CsvWriter;

// The position in this list is the column's rank in headerLess, so reordering it reorders the
// columns of the exported sections.
const QStringList kLeadingColumns = {
    QStringLiteral("id"),         QStringLiteral("company_id"), QStringLiteral("client_id"),
    QStringLiteral("quote_id"),   QStringLiteral("invoice_id"), QStringLiteral("project_id"),
    QStringLiteral("created_at"), QStringLiteral("updated_at"),
};

// Shifts the moment to UTC before formatting, since the "Z" is appended as plain text. Midnight on
// 1 March 2025 at UTC+2 becomes "2025-02-28T22:00:00Z"; fractions of a second are dropped.
QString utcInstant(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

const QString kUnreadable = QStringLiteral("The backend sent an answer that could not be read.");

// One shared node for members a row lacks, which lets memberOf return a reference in both cases.
const JsonNode kMissing;

// The reference points into the row, or to kMissing, so it must not be used after the row has been
// changed.
const JsonNode &memberOf(const JsonNode &row, QStringView name)
{
    const JsonNode *value = row.find(name);
    return value ? *value : kMissing;
}

// Moves the child rows out of their parents, which lose the member.
CsvRows extractChildren(CsvRows &parents, QStringView member)
{
    CsvRows children;
    for (JsonNode &parent : parents) {
        if (!parent.isObject())
            continue;
        JsonNode::Members &members = parent.members();
        const auto found =
            std::find_if(members.begin(), members.end(), [member](const auto &entry) { return entry.first == member; });
        if (found == members.end())
            continue;
        // Taken out before the erase, which destroys the entry.
        JsonNode rows = std::move(found->second);
        members.erase(found);
        // A value that is no array yields no children, but the member is already gone and will not
        // become a column.
        if (!rows.isArray())
            continue;
        for (JsonNode &row : rows.elements())
            children.push_back(std::move(row));
    }
    return children;
}

// Ids are collected as valueText(), the same form mark() looks up, so a numeric 7 in one table
// matches a numeric 7 in the other.
QSet<QString> sourceIds(const BusinessTables &tables, QStringView member)
{
    QSet<QString> ids;
    for (const CsvRows *rows : {&tables.quotes, &tables.invoices}) {
        for (const JsonNode &row : *rows) {
            const JsonNode &source = memberOf(row, member);
            if (!source.isNull())
                ids.insert(CsvExportRows::valueText(source));
        }
    }
    return ids;
}

void mark(CsvRows &rows, const QSet<QString> &convertedIds)
{
    for (JsonNode &row : rows) {
        if (!row.isObject())
            continue;
        const JsonNode &id = memberOf(row, u"id");
        // Worked out before row.set(), because `id` refers into the row that set() changes. A row
        // with a null id is marked false.
        const bool converted = !id.isNull() && convertedIds.contains(CsvExportRows::valueText(id));
        row.set(QStringLiteral("is_converted"), JsonNode::boolean(converted));
    }
}

// Anything but an object gives an empty list, which appendSection reports as "No records".
CsvRows optionalRow(const JsonNode &row)
{
    return row.isObject() ? CsvRows{row} : CsvRows{};
}

// Null counts as 0, but text, a boolean or a nested value stops the export, so that a total never
// silently leaves out an amount.
double amountOf(const JsonNode &row, QStringView column)
{
    const JsonNode &value = memberOf(row, column);
    switch (value.kind()) {
    case JsonNode::Kind::Null:
        return 0;
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Real:
        return value.toReal();
    default:
        throw AppException(QStringLiteral("Unexpected value in %1").arg(column));
    }
}

QString textOf(const JsonNode &row, QStringView column)
{
    return CsvExportRows::valueText(memberOf(row, column));
}

// Null means not claimable; any other value that is not a boolean throws.
bool claimable(const JsonNode &row)
{
    const JsonNode &value = memberOf(row, u"vat_claimable");
    if (value.isNull())
        return false;
    if (value.kind() != JsonNode::Kind::Bool)
        throw AppException(QStringLiteral("Unexpected value in vat_claimable"));
    return value.toBool();
}

} // namespace

// allData pairs these names with its table list by index, so the two must be changed together.
const QStringList CsvExportRows::kSectionOrder = {
    QStringLiteral("companies"),     QStringLiteral("app_settings"), QStringLiteral("clients"),
    QStringLiteral("client_interactions"), QStringLiteral("deals"), QStringLiteral("products"),
    QStringLiteral("quotes"),        QStringLiteral("quote_items"),  QStringLiteral("invoices"),
    QStringLiteral("invoice_items"), QStringLiteral("expenses"),     QStringLiteral("projects"),
    QStringLiteral("tasks"),         QStringLiteral("shareholders"), QStringLiteral("documents"),
    QStringLiteral("tickets"),       QStringLiteral("team_members"),
};

// A blank body and a JSON null both mean no rows. Otherwise the answer must be an array holding
// nothing but objects, which the later steps rely on when they read members.
CsvRows CsvExportRows::rowsOf(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    std::optional<JsonNode> parsed = OrderedJson::parse(body);
    if (!parsed)
        throw AppException(kUnreadable);
    if (parsed->isNull())
        return {};
    if (!parsed->isArray())
        throw AppException(kUnreadable);
    CsvRows rows = std::move(parsed->elements());
    for (const JsonNode &row : rows)
        if (!row.isObject())
            throw AppException(kUnreadable);
    return rows;
}

// No row gives a default node, which optionalRow turns into an empty section; two or more rows are
// an error, not a choice of the first.
JsonNode CsvExportRows::singleRowOf(const QByteArray &body)
{
    CsvRows rows = rowsOf(body);
    if (rows.size() > 1)
        throw AppException(kUnreadable);
    return rows.empty() ? JsonNode() : std::move(rows.front());
}

// The one text form for cells and for comparing ids. Null becomes empty, and a nested array or
// object becomes compact JSON within a single cell.
QString CsvExportRows::valueText(const JsonNode &value)
{
    switch (value.kind()) {
    case JsonNode::Kind::Null:
        return {};
    case JsonNode::Kind::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Real:
        return QString::fromLatin1(OrderedJson::number(value));
    case JsonNode::Kind::Text:
        return value.toText();
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object:
        return QString::fromUtf8(OrderedJson::compact(value));
    }
    return {};
}

QString SarsYear::startInstant() const
{
    return utcInstant(start);
}

// The first moment after the year, so a query has to use "less than" with it, not "up to and
// including".
QString SarsYear::endExclusiveInstant() const
{
    return utcInstant(endExclusive);
}

QString SarsYear::fileName() const
{
    return QStringLiteral("kestrel_sars_financial_year_") + endDay.toString(Qt::ISODate) + QStringLiteral(".csv");
}

// Ranked columns come first in list order, the rest follow by name: "created_at" precedes
// "amount", and "invoice_id" (rank 4) precedes "created_at" (rank 6). It must stay a strict
// ordering, as std::sort requires.
bool CsvExportRows::headerLess(const QString &left, const QString &right)
{
    const qsizetype leftRank = kLeadingColumns.indexOf(left);
    const qsizetype rightRank = kLeadingColumns.indexOf(right);
    if (leftRank >= 0 || rightRank >= 0) {
        // From here at least one name is ranked; if only one is, that one goes first.
        if (leftRank < 0)
            return false;
        if (rightRank < 0)
            return true;
        return leftRank < rightRank;
    }
    return left < right; // UTF-16 code units: upper case and "_" before lower case
}

// The header is the union of the names in all rows, so a column found in a single row still
// appears. The set has no fixed order; the sort makes the result repeatable.
QStringList CsvExportRows::headerOf(const CsvRows &rows)
{
    QSet<QString> names;
    const JsonNode::Members *previous = nullptr;
    for (const JsonNode &row : rows) {
        const JsonNode::Members &members = row.members();
        // Rows of one table mostly repeat the same names in the same order.
        if (previous && std::equal(members.begin(), members.end(), previous->begin(), previous->end(),
                                   [](const auto &left, const auto &right) { return left.first == right.first; }))
            continue;
        for (const auto &member : members)
            names.insert(member.first);
        previous = &members;
    }
    QStringList header(names.begin(), names.end());
    std::sort(header.begin(), header.end(), &CsvExportRows::headerLess);
    return header;
}

// Numbers and booleans are built through numeral(), the other kinds through the plain text
// constructor.
CsvCell CsvExportRows::cellOf(const JsonNode &value)
{
    switch (value.kind()) {
    case JsonNode::Kind::Null:
        return CsvCell(QString());
    case JsonNode::Kind::Bool:
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Real:
        return CsvCell::numeral(CsvExportRows::valueText(value));
    case JsonNode::Kind::Text:
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object:
        break;
    }
    return CsvCell(CsvExportRows::valueText(value));
}

// Writes the table name in brackets, the header, the rows and a blank row that separates it from
// the next section. Without rows, "No records" replaces the header.
void CsvExportRows::appendSection(CsvWriter &writer, const QString &table, const CsvRows &rows)
{
    writer.addRow({u'[' + table + u']'});
    if (rows.empty()) {
        writer.addRow({QStringLiteral("No records")});
    } else {
        const QStringList header = headerOf(rows);
        writer.addRow(QList<CsvCell>(header.begin(), header.end()));
        // Each row's members go straight to their column; a member a row lacks stays empty.
        QHash<QString, qsizetype> columnOf;
        columnOf.reserve(header.size());
        for (qsizetype i = 0; i < header.size(); ++i)
            columnOf.insert(header[i], i);
        const QList<CsvCell> emptyRow(header.size(), CsvCell(QString()));
        QList<CsvCell> cells;
        for (const JsonNode &row : rows) {
            // Starts each row from blanks; otherwise a member missing here would show the previous
            // row's value.
            cells = emptyRow;
            // Each name is found because the header was built from these same rows; for an unknown
            // name value() would return 0 and overwrite the first column.
            for (const auto &[name, value] : row.members())
                cells[columnOf.value(name)] = cellOf(value);
            writer.addRow(cells);
        }
    }
    writer.addRow({});
}

// Quotes and invoices supply the ids, deals and projects receive the mark. It has to run before
// the sections are written, as it adds a column to both.
void CsvExportRows::markConverted(BusinessTables &tables)
{
    const QSet<QString> deals = sourceIds(tables, u"source_deal_id");
    const QSet<QString> projects = sourceIds(tables, u"source_project_id");
    mark(tables.deals, deals);
    mark(tables.projects, projects);
}

// Takes the tables by value because it rearranges them: children are moved out and marks are added
// without touching the caller's data.
QByteArray CsvExportRows::allData(BusinessTables tables, const QString &companyId, const QDateTime &generatedAt)
{
    // The children leave first; left in place, quote_items would become a column of JSON text in
    // the quotes section.
    const CsvRows quoteItems = extractChildren(tables.quotes, u"quote_items");
    const CsvRows invoiceItems = extractChildren(tables.invoices, u"invoice_items");
    const CsvRows tasks = extractChildren(tables.projects, u"tasks");
    markConverted(tables);

    CsvWriter writer(CsvWriter::LineEnds::CrLfBetween);
    writer.addRow({QStringLiteral("Kestrel SA Data Export")});
    // createdAt() prints no zone, so the moment is brought to the local one beforehand.
    writer.addRow({QStringLiteral("Generated At"), BackupFile::createdAt(generatedAt.toTimeZone(Clock::localZone()))});
    writer.addRow({QStringLiteral("Company ID"), companyId});
    writer.addRow({});
    // The two nulls keep the indexes in step with kSectionOrder: company and settings are single
    // nodes, written separately, and the loop starts at 2.
    const QList<const CsvRows *> sections = {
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

// The year starts on the day after the previous one ended, so neighbouring years leave no gap and
// no overlap. With a year end on the last day of February, 2025 runs from 2024-03-01 to
// 2025-02-28, and endExclusive is midnight on 2025-03-01.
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
    // A tiny negative such as -0.001 rounds to "-0.00"; the sign is removed so that it reads as
    // zero.
    const QString text = QString::number(amount, 'f', 2);
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

QString CsvExportRows::dateCell(const JsonNode &value)
{
    if (value.isNull())
        return {};
    const QString text = CsvExportRows::valueText(value);
    const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (stamp.isValid()) {
        // A stamp with a zone is shown by its local day, in the zone that also bounds the
        // financial year: 23:30 UTC on 28 February is 1 March at UTC+2. One without a zone keeps
        // its written day.
        const QDateTime day = stamp.timeSpec() == Qt::LocalTime ? stamp : stamp.toTimeZone(Clock::localZone());
        return day.date().toString(Qt::ISODate);
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date.toString(Qt::ISODate);
    // Text that is no valid date is kept up to its first "T": "2025-02-30T10:00" gives
    // "2025-02-30".
    return text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T'));
}

// Takes the rows as given: `year` only fills the heading lines, so the caller must pass rows
// already limited to that year. The cells are collected before anything is written because the
// totals stand above them.
QByteArray CsvExportRows::sarsYearCsv(const SarsYear &year, const QString &companyName,
                                      const CsvRows &invoices, const CsvRows &expenses)
{
    double invoiced = 0;
    double recognized = 0;
    double expenseTotal = 0;
    double vatClaimable = 0;
    QList<QList<CsvCell>> invoiceRows;
    invoiceRows.reserve(invoices.size());
    for (const JsonNode &row : invoices) {
        const double total = amountOf(row, u"total");
        const double revenue = InvoicePaymentState::recognizedRevenue(row.toQJson().toObject());
        // Totals add the unrounded amounts and are rounded once when written: three rows of 0.333
        // each show 0.33, but their total shows 1.00.
        invoiced += total;
        recognized += revenue;
        // The order of these thirteen cells must match the [invoices] headings written below.
        invoiceRows.append({
            textOf(row, u"invoice_number"),
            dateCell(memberOf(row, u"created_at")),
            textOf(row, u"client_name"),
            textOf(row, u"status"),
            CsvCell::numeral(amountText(amountOf(row, u"subtotal"))),
            CsvCell::numeral(amountText(amountOf(row, u"vat_amount"))),
            CsvCell::numeral(amountText(total)),
            CsvCell::numeral(amountText(amountOf(row, u"amount_paid"))),
            CsvCell::numeral(amountText(revenue)),
            textOf(row, u"payment_method"),
            dateCell(memberOf(row, u"paid_at")),
            textOf(row, u"source_deal_id"),
            textOf(row, u"source_project_id"),
        });
    }
    QList<QList<CsvCell>> expenseRows;
    expenseRows.reserve(expenses.size());
    for (const JsonNode &row : expenses) {
        const double amount = amountOf(row, u"amount");
        const double vat = amountOf(row, u"vat_amount");
        const bool isClaimable = claimable(row);
        expenseTotal += amount;
        // Only claimable VAT enters the total, while the row shows its VAT either way: 15
        // claimable and 30 not claimable give a total of 15.
        if (isClaimable)
            vatClaimable += vat;
        // Six cells, in the order of the [expenses] headings.
        expenseRows.append({
            dateCell(memberOf(row, u"date")),
            textOf(row, u"category"),
            textOf(row, u"description"),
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
    // The headings here are fixed, so with no invoices the section still shows its heading row and
    // no "No records" line.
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

/*
 * Turns business records into three finished PDFs: a monthly statement, a financial year report
 * and a full business report. Each report first collects table rows as plain strings, then appends
 * blocks to a flow document in reading order and finally renders it to bytes. The monthly
 * statement relies on sums made beforehand by fromRows, while the other two add up their figures
 * as they build their rows. The monthly one has a branded band and a footer on its pages and
 * leaves out empty sections; the other two share plain margins and a table helper that prints a
 * sentence for an empty list. Dates pass through a fixed English locale or an ISO form, so the
 * system language does not change them.
 */
#include "app/rendering/statement_layout.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/core/money_format.h"
#include "app/sales/invoice_payment_state.h"

#include "platform/pdf/flow_document.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace kestrel {

namespace {

using namespace pdf;

// Used for the sides of the body blocks, for the monthly band and footer, and for the top and
// bottom of the plain reports, so one change moves them all.
constexpr double kMargin = 40;

// The locale is fixed so that month names stay English on a machine set to another language. It is
// built on first use and lives until the program ends, which makes the returned reference good to
// keep.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Channels run from 0 to 1, so 0.5 is about 128 of 255. The casts are there because QColor takes
// floats in this call.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QColor grey(double level)
{
    return rgb(level, level, level);
}

// These colours are built by calling rgb during static initialisation, so that helper must not
// come to depend on globals that are set up later.
const QColor kBandBlue = rgb(0.008, 0.243, 0.541);
const QColor kFooterSlate = rgb(0.122, 0.161, 0.216);
const QColor kSummaryFill = rgb(0.96, 0.98, 1.0);
const QColor kSummaryBorder = rgb(0.85, 0.9, 0.95);
const QColor kShadedRow = rgb(0.949, 0.973, 1.0);
const QColor kSectionFill = rgb(0.96, 0.96, 0.98);
const QColor kSectionText = rgb(0.15, 0.15, 0.2);
const QColor kTitleBlue = rgb(0.051, 0.278, 0.631);
const QColor kTextTableHeader = rgb(0.08, 0.24, 0.54);

TextStyle style(double size, bool bold = false, const QColor &color = Qt::black,
                Qt::Alignment align = Qt::AlignLeft)
{
    TextStyle result;
    result.size = size;
    result.bold = bold;
    result.color = color;
    result.align = align;
    return result;
}

// The side margins of every block; `top` and `bottom` are the gaps around it.
Insets sides(double top = 0, double bottom = 0)
{
    return {kMargin, top, kMargin, bottom};
}

NodePtr sectionTitle(const QString &title)
{
    BoxStyle band;
    band.padding = Insets::symmetric(10, 6);
    band.fill = kSectionFill;
    band.corners = Corners::all(4);
    return box(text(title, style(11, true, kSectionText)), band);
}

// The figure is already formatted text, so counts and money amounts can share one row.
struct SummaryItem {
    QString label;
    QString figure;
    QColor colour;
};

NodePtr summaryItem(const SummaryItem &item)
{
    return column({text(item.label, style(8, false, grey(0.38), Qt::AlignHCenter)), vspace(3),
                   text(item.figure, style(11, true, item.colour, Qt::AlignHCenter))},
                  CrossAlign::Center);
}

// Items in one row: `around` gives each equal space on both sides, otherwise they run edge to edge.
NodePtr summaryRow(const QList<SummaryItem> &items, bool around)
{
    // Every item gets a flexible empty cell on each side, and these cells share the spare width.
    // Five items have ten such cells: with 100 points to spare each takes 10, which leaves 10 at
    // both edges and 20 between neighbours.
    QList<RowItem> cells;
    for (const SummaryItem &item : items) {
        if (around)
            cells.append(flexItem(hspace(0)));
        cells.append(RowItem(summaryItem(item)));
        if (around)
            cells.append(flexItem(hspace(0)));
    }
    // With the spacers in place no width is left to distribute, so the row starts at the left.
    // Without them the alignment itself spreads the items.
    return row(cells, VAlign::Top, around ? MainAlign::Start : MainAlign::SpaceBetween);
}

NodePtr cell(const QString &content, const TextStyle &textStyle)
{
    return text(content, textStyle);
}

// The monthly statement's table: columns as wide as their content (long cells wrap inside the
// page), a centred header on the page band's blue, every second row shaded, lines around and
// between all cells.
std::shared_ptr<const Table> statementTable(const QStringList &headers, const QList<QStringList> &rows)
{
    // The headers alone decide the number of columns, so each row must hold as many values as
    // there are headers, in the same order.
    QList<TableColumn> columns;
    TableRow header;
    header.fill = kBandBlue;
    for (const QString &title : headers) {
        columns.append(TableColumn::content());
        header.cells.append(cell(title, style(9, true, Qt::white, Qt::AlignHCenter)));
    }
    QList<TableRow> body;
    for (int index = 0; index < rows.size(); ++index) {
        TableRow line;
        for (const QString &value : rows.at(index))
            line.cells.append(cell(value, style(9)));
        // The index starts at 0, so the second, fourth and sixth rows are shaded and the first
        // stays plain under the blue header.
        if (index % 2 == 1)
            line.fill = kShadedRow;
        body.append(line);
    }
    // Frame, row lines and column lines are set separately but alike, which gives an even black
    // grid of 0.5 points.
    TableStyle tableStyle;
    tableStyle.cellPadding = Insets::all(5);
    tableStyle.headerPadding = Insets::all(5);
    tableStyle.headerFill = kBandBlue;
    tableStyle.headerAlign = Qt::AlignHCenter;
    tableStyle.borderColor = Qt::black;
    tableStyle.borderWidth = 0.5;
    tableStyle.dividerColor = Qt::black;
    tableStyle.dividerWidth = 0.5;
    tableStyle.columnDividerColor = Qt::black;
    tableStyle.columnDividerWidth = 0.5;
    return std::make_shared<Table>(columns, header, body, tableStyle);
}

// The text table of the yearly and full reports: left-aligned cells, a light grey line under every
// row, lines around and between the cells. Columns take their content's width and share what is
// left, so document numbers and dates are not broken mid-word.
std::shared_ptr<const Table> textTable(const QStringList &headers, const QList<QStringList> &rows)
{
    // As in the monthly table, the column count comes from the headers and the rows have to match
    // it.
    QList<TableColumn> columns;
    TableRow header;
    for (const QString &title : headers) {
        columns.append(TableColumn::content());
        header.cells.append(cell(title, style(9, true, Qt::white)));
    }
    QList<TableRow> body;
    for (const QStringList &values : rows) {
        TableRow line;
        for (const QString &value : values)
            line.cells.append(cell(value, style(9)));
        body.append(line);
    }
    // Frame and column lines are thin and black, while the row lines are grey and twice as thick.
    // The three are separate settings, so one can change without the others.
    TableStyle tableStyle;
    tableStyle.cellPadding = Insets::symmetric(8, 6);
    tableStyle.headerPadding = Insets::symmetric(8, 6);
    tableStyle.headerFill = kTextTableHeader;
    tableStyle.borderColor = Qt::black;
    tableStyle.borderWidth = 0.5;
    tableStyle.dividerColor = grey(0.878);
    tableStyle.dividerWidth = 1;
    tableStyle.columnDividerColor = Qt::black;
    tableStyle.columnDividerWidth = 0.5;
    return std::make_shared<Table>(columns, header, body, tableStyle);
}

// The section title is drawn in either case, so a reader can tell an empty list from a section
// that was left out.
void addTextTable(FlowDocument &document, const QString &title, const QStringList &headers,
                  const QList<QStringList> &rows, double gapAbove)
{
    document.addBlock(sectionTitle(title), sides(gapAbove, 8), true);
    if (rows.isEmpty())
        document.addBlock(text(QStringLiteral("No records available."), style(10, false, grey(0.46))), sides(10, 10));
    else
        document.addTable(textTable(headers, rows), sides());
}

// The yearly and full reports: no header or footer, 40 points of margin all round.
void plainPages(FlowDocument &document)
{
    // The top and bottom margins are made of an empty running header and footer, since the blocks
    // themselves bring only their side margins. Dropping these calls would take away that space at
    // the page edges.
    document.setHeader([](const PageContext &) { return vspace(kMargin); });
    document.setFooter([](const PageContext &) { return vspace(kMargin); });
}

// All amounts in the three reports go through here, so they share one format.
QString money(double amount)
{
    return MoneyFormat::document(amount);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// An expense without a valid date gets an empty cell; the row itself is kept, so the listed rows
// still agree with the totals.
QString dayText(const Expense &expense)
{
    return expense.date.isValid() ? Expense::dayText(expense.date) : QString();
}

// The flag adds a sixth value to each row. The caller's headers must agree with it: six headers
// with true for the year report, five with false for the full report.
QList<QStringList> expenseTableRows(const QList<Expense> &expenses, bool withVatAmount)
{
    QList<QStringList> rows;
    for (const Expense &expense : expenses) {
        QStringList values{dayText(expense), expense.category, expense.description, money(expense.amount),
                           yesNo(expense.vatClaimable)};
        if (withVatAmount)
            values << money(expense.vatAmount);
        rows.append(values);
    }
    return rows;
}

} // namespace

// Sums the lists and takes them over. They come in by value, so a caller can move its lists in and
// avoid a copy.
StatementData StatementData::fromRows(QList<QJsonObject> invoices, QList<QJsonObject> quotes, QList<Expense> expenses)
{
    StatementData data;
    // The const view keeps the loop from detaching a list that shares its data with another copy.
    for (const QJsonObject &row : std::as_const(invoices)) {
        const JsonFieldReader reader(row);
        reader.text(QStringLiteral("status"));
        data.invoiced += reader.real(QStringLiteral("total"), 0);
        // The paid sum follows the revenue rule in InvoicePaymentState and not the amount_paid
        // field, in line with the year report's recognized revenue.
        data.paid += InvoicePaymentState::recognizedRevenue(row);
    }
    // Quotes add nothing to the sums, so the invoiced figure covers invoices alone.
    for (const QJsonObject &row : std::as_const(quotes)) {
        const JsonFieldReader reader(row);
        reader.text(QStringLiteral("status"));
        reader.real(QStringLiteral("total"), 0);
    }
    for (const Expense &expense : std::as_const(expenses)) {
        data.expenseTotal += expense.amount;
        // Every expense counts towards the total, but only claimable ones add VAT. An expense of
        // 115 with 15 claimable VAT and one of 230 with 30 not claimable give a total of 345 and a
        // claim of 15.
        if (expense.vatClaimable)
            data.vatClaim += expense.vatAmount;
    }
    // The moves come last because they empty the parameters, and the loops above still need them.
    data.invoices = std::move(invoices);
    data.quotes = std::move(quotes);
    data.expenses = std::move(expenses);
    return data;
}

// Months count from 1, so 2024 and 3 give "March 2024". A month outside 1 to 12 makes an invalid
// date and an empty label.
QString StatementLayout::monthLabel(int year, int month)
{
    return english().toString(QDate(year, month, 1), QStringLiteral("MMMM yyyy"));
}

// Both ends are written in full, as in "1 Mar 2024 – 28 Feb 2025", even when they fall in the same
// year.
QString StatementLayout::periodLabel(const QDate &start, const QDate &end)
{
    const QString pattern = QStringLiteral("d MMM yyyy");
    return english().toString(start, pattern) + QStringLiteral(" \u2013 ") + english().toString(end, pattern);
}

// Reduces a stored date or timestamp to its calendar day in the local zone, as ISO text. It tries
// a bare date, then a timestamp, and last falls back to cutting the text, so an odd value is still
// shown and does not fail the report.
QString StatementLayout::dateOnly(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    // A value that is not a string is turned into text first, so the steps below have one type to
    // handle.
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    // Qt's ISO date parser can also accept text that goes on after the day. The check for a T
    // keeps timestamps out of this branch, where they would lose their zone and might show the
    // wrong day.
    const QDate bare = QDate::fromString(text, Qt::ISODate);
    if (bare.isValid() && !text.contains(QLatin1Char('T')))
        return bare.toString(Qt::ISODate);
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) {
        // A value without a zone is already a local reading.
        if (moment.timeSpec() == Qt::LocalTime)
            return moment.date().toString(Qt::ISODate);
        // The zone is applied before the day is taken: 2024-03-01T23:30:00Z read in a zone two
        // hours ahead of UTC gives 2024-03-02.
        return moment.toTimeZone(Clock::localZone()).date().toString(Qt::ISODate);
    }
    // Text that is neither form is cut at its first T, or returned whole if it has none.
    return text.section(QLatin1Char('T'), 0, 0);
}

// What is still owed, kept between 0 and the total. For a total of 100, paid 30 gives 70, paid 120
// gives 0 and paid -20 gives 100.
double StatementLayout::dueAmount(double total, double paid)
{
    // A zero or negative total owes nothing. This return also keeps the clamp valid, as its upper
    // bound must not be below its lower one.
    if (total <= 0)
        return 0;
    return std::clamp(total - paid, 0.0, total);
}

// The year and month are used for the label only. Nothing is filtered here, so the data must
// already be limited to that month.
QByteArray StatementLayout::monthlyStatement(const StatementData &data, int year, int month,
                                             const CompanySettings &settings, const QDate &today)
{
    const QString label = monthLabel(year, month);
    // Bytes that do not decode as an image give a null image, and the band is then built without a
    // logo.
    const QImage logo = QImage::fromData(settings.logoBytes());
    const QString companyName = settings.companyName;
    // The date comes from the caller and not from the clock, so the same input prints the same
    // line.
    const QString generated = QStringLiteral("Generated ") + english().toString(today, QStringLiteral("d MMM yyyy"));

    QList<NodePtr> nameLines{text(companyName, style(16, true, Qt::white))};
    if (!settings.regNumber.isEmpty())
        nameLines.append(text(QStringLiteral("Reg: ") + settings.regNumber, style(8, false, Qt::white)));
    QList<RowItem> bandItems;
    if (!logo.isNull()) {
        bandItems.append(RowItem(image(logo, QSizeF(40, 40))));
        bandItems.append(RowItem(hspace(12)));
    }
    // The flexible name column fills the middle and pushes the statement title to the right end of
    // the band.
    bandItems.append(flexItem(column(nameLines, CrossAlign::Start)));
    bandItems.append(RowItem(column({text(QStringLiteral("MONTHLY STATEMENT"), style(14, true, Qt::white, Qt::AlignRight)),
                                     text(label, style(10, false, Qt::white, Qt::AlignRight))},
                                    CrossAlign::End)));
    BoxStyle bandStyle;
    bandStyle.padding = Insets::all(20);
    bandStyle.fill = kBandBlue;
    // The band carries the page margins itself: 40 points above and at the sides, and 20 below to
    // part it from the content.
    const NodePtr band = padded(box(row(bandItems, VAlign::Center), bandStyle), Insets{kMargin, kMargin, kMargin, 20});

    FlowDocument document;
    // The band is the same on every page, so one node is built and handed out each time. The
    // footer is rebuilt for each page because it shows the page number.
    document.setHeader([band](const PageContext &) { return band; });
    document.setFooter([companyName, generated](const PageContext &page) {
        BoxStyle footerStyle;
        footerStyle.padding = Insets{20, 10, 20, 10};
        footerStyle.fill = kFooterSlate;
        const TextStyle small = style(8, false, Qt::white);
        const QString pageText = QStringLiteral("Page %1 of %2").arg(page.pageNumber).arg(page.pageCount);
        return padded(box(row({RowItem(text(companyName, small)), RowItem(text(generated, small)),
                               RowItem(text(pageText, small))},
                              VAlign::Center, MainAlign::SpaceBetween),
                          footerStyle),
                      Insets{kMargin, 12, kMargin, kMargin});
    });

    // Net is taken from what was invoiced, not from what was paid: 1000 invoiced, 400 paid and 600
    // of expenses give 400. The VAT claim is not part of it, and a net of exactly 0 is shown in
    // green.
    const double net = data.invoiced - data.expenseTotal;
    const QList<SummaryItem> summary{
        {QStringLiteral("Invoiced"), money(data.invoiced), rgb(0.0, 0.4, 0.8)},
        {QStringLiteral("Paid"), money(data.paid), rgb(0.0, 0.6, 0.3)},
        {QStringLiteral("Expenses"), money(data.expenseTotal), rgb(0.8, 0.2, 0.2)},
        {QStringLiteral("Net"), money(net), net >= 0 ? rgb(0.0, 0.6, 0.3) : rgb(0.8, 0.2, 0.2)},
        {QStringLiteral("VAT Claim"), money(data.vatClaim), rgb(0.0, 0.706, 0.847)},
    };
    BoxStyle summaryStyle;
    summaryStyle.padding = Insets::all(16);
    summaryStyle.fill = kSummaryFill;
    summaryStyle.borderColor = kSummaryBorder;
    summaryStyle.borderWidth = 1;
    summaryStyle.corners = Corners::all(8);
    document.addBlock(box(summaryRow(summary, true), summaryStyle), sides(0, 20));

    // It captures the document by reference, which holds because it is called only inside this
    // function. The caller checks for an empty list first, as a title with a bare header row would
    // be drawn otherwise.
    const auto section = [&](const QString &title, const QStringList &headers, const QList<QStringList> &rows) {
        document.addBlock(sectionTitle(title), sides(0, 6), true);
        document.addTable(statementTable(headers, rows), sides(0, 20));
    };
    // Invoices and quotes differ only in the key of their number, so one builder serves both. The
    // status is put in capitals here, while the other two reports print it as stored.
    const auto documentRows = [](const QList<QJsonObject> &documents, const QString &numberKey) {
        QList<QStringList> rows;
        for (const QJsonObject &line : documents) {
            const JsonFieldReader reader(line);
            rows.append({reader.text(numberKey), reader.text(QStringLiteral("client_name")),
                         reader.text(QStringLiteral("status")).toUpper(),
                         money(reader.real(QStringLiteral("total"), 0))});
        }
        return rows;
    };
    // An empty list drops its whole section, title included.
    if (!data.invoices.isEmpty())
        section(QStringLiteral("Invoices"),
                {QStringLiteral("Invoice #"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total")},
                documentRows(data.invoices, QStringLiteral("invoice_number")));
    if (!data.quotes.isEmpty())
        section(QStringLiteral("Quotes"),
                {QStringLiteral("Quote #"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total")},
                documentRows(data.quotes, QStringLiteral("quote_number")));
    if (!data.expenses.isEmpty()) {
        QList<QStringList> rows;
        // The date is moved to the local zone before the day is read: 23:30 UTC on 31 March prints
        // as "1 Apr" two hours further east. The year is left out because the band already names
        // it.
        for (const Expense &expense : data.expenses)
            rows.append({english().toString(expense.date.toTimeZone(Clock::localZone()).date(), QStringLiteral("d MMM")),
                         expense.description, expense.category, money(expense.amount),
                         expense.vatClaimable ? QStringLiteral("Yes") : QStringLiteral("\u2014")});
        section(QStringLiteral("Expenses"),
                {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Category"),
                 QStringLiteral("Amount"), QStringLiteral("VAT")},
                rows);
    }
    // Shown only when all three lists are empty, below the summary box, which is drawn in any
    // case.
    if (data.invoices.isEmpty() && data.quotes.isEmpty() && data.expenses.isEmpty())
        document.addBlock(text(QStringLiteral("No activity recorded for ") + label + QLatin1Char('.'),
                               style(12, false, grey(0.46), Qt::AlignHCenter)),
                          sides(40, 40));

    PdfInfo info;
    info.title = QStringLiteral("Monthly Statement ") + label;
    info.creator = QStringLiteral("Kestrel SA");
    // Rendering comes last, as it works on the blocks, header and footer set up to this point.
    return document.toPdf(info);
}

// Sums and table rows are made in the same pass over the lists, so the headline figures cover
// exactly the rows printed below them. The lists must already be limited to the period, which is
// only printed here.
QByteArray StatementLayout::financialYearReport(const FinancialYearData &data)
{
    double invoiced = 0;
    double revenue = 0;
    QList<QStringList> invoiceRows;
    for (const QJsonObject &line : data.invoices) {
        const JsonFieldReader reader(line);
        const double total = reader.real(QStringLiteral("total"), 0);
        // This is the stored amount for the Paid and Due columns. The revenue figure follows its
        // own rule below, so it need not equal the sum of the Paid column.
        const double paid = reader.real(QStringLiteral("amount_paid"), 0);
        invoiced += total;
        revenue += InvoicePaymentState::recognizedRevenue(line);
        // The values stand in the order of the seven headers given to the invoice table further
        // down. A change to one needs the same change to the other.
        invoiceRows.append({reader.text(QStringLiteral("invoice_number")), reader.text(QStringLiteral("client_name")),
                            reader.text(QStringLiteral("status")), money(total), money(paid),
                            money(dueAmount(total, paid)), dateOnly(line.value(QStringLiteral("paid_at")))});
    }
    double expenses = 0;
    for (const Expense &expense : data.expenses)
        expenses += expense.amount;

    FlowDocument document;
    plainPages(document);
    document.addBlock(text(QStringLiteral("Financial Year Report"), style(20, true, kTitleBlue)), sides(0, 10));
    document.addBlock(text(QStringLiteral("Period: ") + periodLabel(data.start, data.end), style(12)), sides(0, 18));
    // Passing false runs the four items edge to edge, in line with the tables below, which have
    // the same side margins.
    document.addBlock(summaryRow({{QStringLiteral("Invoices"), QString::number(data.invoices.size()), rgb(0.0, 0.42, 0.29)},
                                  {QStringLiteral("Amount Invoiced"), money(invoiced), rgb(0.0, 0.21, 0.47)},
                                  {QStringLiteral("Recognized Revenue"), money(revenue), rgb(0.0, 0.49, 0.74)},
                                  {QStringLiteral("Expenses"), money(expenses), rgb(0.63, 0.16, 0.38)}},
                                 false),
                      sides());
    addTextTable(document, QStringLiteral("Invoices"),
                 {QStringLiteral("Invoice"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Paid"), QStringLiteral("Due"), QStringLiteral("Paid At")},
                 invoiceRows, 20);
    addTextTable(document, QStringLiteral("Expenses"),
                 {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                  QStringLiteral("Amount"), QStringLiteral("VAT Claimable"), QStringLiteral("VAT Amount")},
                 expenseTableRows(data.expenses, true), 20);
    PdfInfo info;
    info.title = QStringLiteral("Financial Year Report");
    info.creator = QStringLiteral("Kestrel SA");
    return document.toPdf(info);
}

// Covers the lists as they are given, with no period. The date passed in serves only the line that
// says when the report was generated.
QByteArray StatementLayout::fullBusinessReport(const FullBusinessData &data, const QDate &today)
{
    double invoiced = 0;
    double paid = 0;
    QList<QStringList> invoiceRows;
    for (const QJsonObject &line : data.invoices) {
        const JsonFieldReader reader(line);
        const double total = reader.real(QStringLiteral("total"), 0);
        const double amountPaid = reader.real(QStringLiteral("amount_paid"), 0);
        invoiced += total;
        // Here the paid total is the plain sum of the amount_paid fields. It can therefore differ
        // from the paid and revenue figures of the other two reports for the same invoices.
        paid += amountPaid;
        invoiceRows.append({reader.text(QStringLiteral("invoice_number")), reader.text(QStringLiteral("client_name")),
                            reader.text(QStringLiteral("status")), money(total), money(amountPaid),
                            dateOnly(line.value(QStringLiteral("created_at")))});
    }
    // Quotes are listed and counted but never enter the invoiced total.
    QList<QStringList> quoteRows;
    for (const QJsonObject &line : data.quotes) {
        const JsonFieldReader reader(line);
        quoteRows.append({reader.text(QStringLiteral("quote_number")), reader.text(QStringLiteral("client_name")),
                          reader.text(QStringLiteral("status")), money(reader.real(QStringLiteral("total"), 0)),
                          dateOnly(line.value(QStringLiteral("created_at")))});
    }
    double expenses = 0;
    for (const Expense &expense : data.expenses)
        expenses += expense.amount;
    // The four values follow the order of the client table's headers below.
    QList<QStringList> clientRows;
    for (const ClientListRow &client : data.clients)
        clientRows.append({client.name, client.email, client.phone, client.city});

    FlowDocument document;
    plainPages(document);
    document.addBlock(text(QStringLiteral("Full Business Report"), style(20, true, kTitleBlue)), sides(0, 10));
    document.addBlock(text(QStringLiteral("Generated: ") + english().toString(today, QStringLiteral("d MMM yyyy")),
                           style(11)),
                      sides(0, 18));
    // The first row holds counts and the second holds money. The first has no money formatting for
    // that reason, and its 18 points below keep the two apart.
    document.addBlock(summaryRow({{QStringLiteral("Clients"), QString::number(data.clients.size()), rgb(0.0, 0.42, 0.29)},
                                  {QStringLiteral("Invoices"), QString::number(data.invoices.size()), rgb(0.0, 0.21, 0.47)},
                                  {QStringLiteral("Quotes"), QString::number(data.quotes.size()), rgb(0.0, 0.49, 0.74)},
                                  {QStringLiteral("Expenses"), QString::number(data.expenses.size()),
                                   rgb(0.63, 0.16, 0.38)}},
                                 false),
                      sides(0, 18));
    document.addBlock(summaryRow({{QStringLiteral("Total Invoiced"), money(invoiced), rgb(0.05, 0.32, 0.6)},
                                  {QStringLiteral("Total Paid"), money(paid), rgb(0.0, 0.48, 0.22)},
                                  {QStringLiteral("Total Expenses"), money(expenses), rgb(0.71, 0.15, 0.32)}},
                                 false),
                      sides());
    // The wider gap of 24 sets the first table off from the summary; the tables after it use 18.
    addTextTable(document, QStringLiteral("Clients"),
                 {QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone"), QStringLiteral("City")},
                 clientRows, 24);
    addTextTable(document, QStringLiteral("Invoices"),
                 {QStringLiteral("Invoice"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Paid"), QStringLiteral("Created")},
                 invoiceRows, 18);
    addTextTable(document, QStringLiteral("Quotes"),
                 {QStringLiteral("Quote"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Created")},
                 quoteRows, 18);
    // There is no VAT amount column in this report, so the rows are built with false to match the
    // five headers.
    addTextTable(document, QStringLiteral("Expenses"),
                 {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                  QStringLiteral("Amount"), QStringLiteral("VAT Claimable")},
                 expenseTableRows(data.expenses, false), 18);
    PdfInfo info;
    info.title = QStringLiteral("Full Business Report");
    info.creator = QStringLiteral("Kestrel SA");
    return document.toPdf(info);
}

} // namespace kestrel

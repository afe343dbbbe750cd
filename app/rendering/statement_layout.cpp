#include "app/rendering/statement_layout.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/core/money_format.h"
#include "app/sales/invoice_payment_state.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace kestrel {

namespace {

constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 40;
constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QColor grey(qreal level)
{
    return rgb(level, level, level);
}

const QColor kBandBlue = rgb(0.008, 0.243, 0.541);
const QColor kFooterSlate = rgb(0.122, 0.161, 0.216);
const QColor kSummaryFill = rgb(0.96, 0.98, 1.0);
const QColor kSummaryBorder = rgb(0.85, 0.9, 0.95);
const QColor kShadedRow = rgb(0.949, 0.973, 1.0);
const QColor kSectionFill = rgb(0.96, 0.96, 0.98);
const QColor kSectionText = rgb(0.15, 0.15, 0.2);
const QColor kTitleBlue = rgb(0.051, 0.278, 0.631);
const QColor kTextTableHeader = rgb(0.08, 0.24, 0.54);

QFont font(qreal size, bool bold = false)
{
    QFont result(QStringLiteral("Liberation Sans"));
    result.setStyleHint(QFont::Helvetica);
    result.setPointSizeF(size);
    result.setBold(bold);
    return result;
}

QTextOption wrapping(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

using Paint = std::function<void(QPainter &, const QRectF &)>;

struct Placed {
    QRectF box;
    Paint paint;
};

// Blocks stacked down the body of each page; a block that does not fit starts the next page.
class Flow {
public:
    Flow(qreal top, qreal bottom)
        : m_top(top)
        , m_bottom(bottom)
        , m_y(top)
    {
        m_pages.append(QList<Placed>());
    }

    bool atTop() const { return m_y <= m_top; }
    qreal remaining() const { return m_bottom - m_y; }
    void newPage()
    {
        m_pages.append(QList<Placed>());
        m_y = m_top;
    }
    // Starts a new page unless `height` still fits here.
    bool ensure(qreal height)
    {
        if (height > remaining() && !atTop()) {
            newPage();
            return true;
        }
        return false;
    }
    void gap(qreal height)
    {
        if (!atTop())
            m_y = std::min(m_y + height, m_bottom);
    }
    void place(qreal height, Paint paint)
    {
        ensure(height);
        m_pages.last().append({QRectF(kMargin, m_y, kContentWidth, height), std::move(paint)});
        m_y += height;
    }
    const QList<QList<Placed>> &pages() const { return m_pages; }

private:
    qreal m_top;
    qreal m_bottom;
    qreal m_y;
    QList<QList<Placed>> m_pages;
};

// One PDF of 72 units to the inch, so layout sizes are points.
class ReportWriter {
public:
    explicit ReportWriter(const QString &title)
        : m_writer(&m_buffer)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer.setResolution(72);
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer.setTitle(title);
        m_writer.setCreator(QStringLiteral("Kestrel SA"));
    }

    QPaintDevice *device() { return &m_writer; }

    qreal textHeight(const QFont &textFont, qreal width, const QString &text)
    {
        if (text.isEmpty())
            return QFontMetricsF(textFont, device()).height();
        QTextLayout layout(text, textFont, device());
        layout.setTextOption(wrapping(Qt::AlignLeft));
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(width, 1));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
    qreal lineWidth(const QFont &textFont, const QString &text)
    {
        return QFontMetricsF(textFont, device()).horizontalAdvance(text);
    }
    qreal lineHeight(const QFont &textFont) { return QFontMetricsF(textFont, device()).height(); }

    using Decoration = std::function<void(QPainter &, int page, int pageCount)>;

    QByteArray finish(const Flow &flow, const Decoration &decoration = {})
    {
        QPainter painter(&m_writer);
        const int count = int(flow.pages().size());
        for (int page = 0; page < count; ++page) {
            if (page > 0)
                m_writer.newPage();
            if (decoration)
                decoration(painter, page + 1, count);
            for (const Placed &placed : flow.pages().at(page)) {
                painter.save();
                placed.paint(painter, placed.box);
                painter.restore();
            }
        }
        painter.end();
        m_buffer.close();
        return m_buffer.data();
    }

private:
    QBuffer m_buffer;
    QPdfWriter m_writer;
};

void drawWrapped(QPainter &painter, const QRectF &box, const QFont &textFont, const QColor &colour,
                 const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
{
    painter.setFont(textFont);
    painter.setPen(colour);
    painter.drawText(box, text, wrapping(alignment));
}

struct TableStyle {
    QFont headerFont;
    QFont bodyFont;
    QColor headerFill;
    Qt::Alignment headerAlignment = Qt::AlignLeft;
    qreal padX = 5;
    qreal padY = 5;
    bool shadeEveryOtherRow = false;
    bool ruleUnderRows = false;
    bool equalColumns = false;
};

// Content-sized columns; when they do not fit, columns narrower than their fair share keep their
// width and the rest share what is left in proportion, their text wrapping inside.
QList<qreal> columnWidths(ReportWriter &writer, const TableStyle &style, const QStringList &headers,
                          const QList<QStringList> &rows)
{
    const int count = int(headers.size());
    if (style.equalColumns)
        return QList<qreal>(count, kContentWidth / count);
    QList<qreal> natural(count, 0);
    for (int column = 0; column < count; ++column) {
        natural[column] = writer.lineWidth(style.headerFont, headers.at(column));
        for (const QStringList &row : rows)
            natural[column] = std::max(natural[column], writer.lineWidth(style.bodyFont, row.value(column)));
        natural[column] = std::ceil(natural[column] + 2 * style.padX + 1);
    }
    if (std::accumulate(natural.begin(), natural.end(), 0.0) <= kContentWidth)
        return natural;
    QList<qreal> widths(count, -1);
    qreal left = kContentWidth;
    int open = count;
    for (bool fixedOne = true; fixedOne && open > 0;) {
        fixedOne = false;
        const qreal share = left / open;
        for (int column = 0; column < count; ++column) {
            if (widths[column] < 0 && natural[column] <= share) {
                widths[column] = natural[column];
                left -= natural[column];
                --open;
                fixedOne = true;
            }
        }
    }
    qreal openNatural = 0;
    for (int column = 0; column < count; ++column)
        if (widths[column] < 0)
            openNatural += natural[column];
    for (int column = 0; column < count; ++column)
        if (widths[column] < 0)
            widths[column] = left * natural[column] / openNatural;
    return widths;
}

// A table flowing down the pages; rows are never split and the header row opens every page.
// `leadHeight` is what must stay on the page with the header and the first row (a section title).
void addTable(Flow &flow, ReportWriter &writer, const TableStyle &style, const QStringList &headers,
              const QList<QStringList> &rows, const std::function<void()> &lead = {}, qreal leadHeight = 0)
{
    const QList<qreal> widths = columnWidths(writer, style, headers, rows);
    const auto rowHeight = [&](const QStringList &cells, const QFont &textFont) {
        qreal height = 0;
        for (int column = 0; column < widths.size(); ++column)
            height = std::max(height,
                              writer.textHeight(textFont, widths[column] - 2 * style.padX, cells.value(column)));
        return height + 2 * style.padY;
    };
    const auto painter = [widths, style](QStringList cells, bool header, bool shaded) -> Paint {
        return [widths, style, cells = std::move(cells), header, shaded](QPainter &p, const QRectF &box) {
            const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
            const QRectF row(box.left(), box.top(), tableWidth, box.height());
            if (header)
                p.fillRect(row, style.headerFill);
            else if (shaded)
                p.fillRect(row, kShadedRow);
            const QFont &textFont = header ? style.headerFont : style.bodyFont;
            const QColor colour = header ? QColor(Qt::white) : QColor(Qt::black);
            qreal x = row.left();
            for (int column = 0; column < widths.size(); ++column) {
                const QRectF cell(x, row.top(), widths[column], row.height());
                const QRectF inner = cell.adjusted(style.padX, style.padY, -style.padX, -style.padY);
                QTextLayout measure(cells.value(column), textFont, p.device());
                measure.setTextOption(wrapping(Qt::AlignLeft));
                measure.beginLayout();
                qreal textHeight = 0;
                for (QTextLine line = measure.createLine(); line.isValid(); line = measure.createLine()) {
                    line.setLineWidth(std::max<qreal>(inner.width(), 1));
                    textHeight += line.height();
                }
                measure.endLayout();
                const QRectF text(inner.left(), inner.top() + (inner.height() - textHeight) / 2, inner.width(),
                                  textHeight + 1);
                drawWrapped(p, text, textFont, colour, cells.value(column),
                            header ? style.headerAlignment : Qt::AlignLeft);
                x += widths[column];
            }
            if (style.ruleUnderRows && !header) {
                p.setPen(QPen(grey(0.878), 1));
                p.drawLine(QPointF(row.left(), row.bottom() - 0.5), QPointF(row.right(), row.bottom() - 0.5));
            }
            p.setPen(QPen(Qt::black, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(row);
            x = row.left();
            for (int column = 0; column + 1 < widths.size(); ++column) {
                x += widths[column];
                p.drawLine(QPointF(x, row.top()), QPointF(x, row.bottom()));
            }
        };
    };

    const qreal headerHeight = rowHeight(headers, style.headerFont);
    const qreal firstHeight = rows.isEmpty() ? 0 : rowHeight(rows.first(), style.bodyFont);
    flow.ensure(leadHeight + headerHeight + firstHeight);
    if (lead)
        lead();
    flow.place(headerHeight, painter(headers, true, false));
    for (int index = 0; index < rows.size(); ++index) {
        const qreal height = index == 0 ? firstHeight : rowHeight(rows.at(index), style.bodyFont);
        if (flow.ensure(height))
            flow.place(headerHeight, painter(headers, true, false));
        flow.place(height, painter(rows.at(index), false, style.shadeEveryOtherRow && index % 2 == 1));
    }
}

// The title in a pale band.
qreal sectionTitleHeight(ReportWriter &writer)
{
    return writer.lineHeight(font(11, true)) + 12;
}

void addSectionTitle(Flow &flow, ReportWriter &writer, const QString &title)
{
    flow.place(sectionTitleHeight(writer), [title](QPainter &p, const QRectF &box) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kSectionFill);
        p.drawRoundedRect(box, 4, 4);
        p.setFont(font(11, true));
        p.setPen(kSectionText);
        p.drawText(box.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::AlignVCenter, title);
    });
}

struct SummaryItem {
    QString label;
    QString figure;
    QColor colour;
};

qreal summaryItemHeight(ReportWriter &writer)
{
    return writer.lineHeight(font(8)) + 3 + writer.lineHeight(font(11, true));
}

// Items in one row: `around` gives each equal space on both sides, otherwise they run edge to edge.
void paintSummaryRow(QPainter &p, const QRectF &box, const QList<SummaryItem> &items, bool around)
{
    const QFont labelFont = font(8);
    const QFont figureFont = font(11, true);
    const QFontMetricsF labels(labelFont, p.device());
    const QFontMetricsF figures(figureFont, p.device());
    QList<qreal> widths;
    for (const SummaryItem &item : items)
        widths.append(std::max(labels.horizontalAdvance(item.label), figures.horizontalAdvance(item.figure)));
    const qreal used = std::accumulate(widths.begin(), widths.end(), 0.0);
    const qreal free = std::max<qreal>(0, box.width() - used);
    const int n = int(items.size());
    const qreal before = around ? free / (2 * n) : 0;
    const qreal between = around ? free / n : (n > 1 ? free / (n - 1) : 0);
    qreal x = box.left() + before;
    for (int index = 0; index < n; ++index) {
        const SummaryItem &item = items.at(index);
        const QRectF label(x, box.top(), widths[index], labels.height());
        p.setFont(labelFont);
        p.setPen(grey(0.38));
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, item.label);
        const QRectF figure(x, label.bottom() + 3, widths[index], figures.height());
        p.setFont(figureFont);
        p.setPen(item.colour);
        p.drawText(figure, Qt::AlignHCenter | Qt::AlignTop, item.figure);
        x += widths[index] + between;
    }
}

void addSummaryRow(Flow &flow, ReportWriter &writer, QList<SummaryItem> items)
{
    flow.place(summaryItemHeight(writer), [items = std::move(items)](QPainter &p, const QRectF &box) {
        paintSummaryRow(p, box, items, false);
    });
}

void addLine(Flow &flow, ReportWriter &writer, const QString &text, const QFont &textFont, const QColor &colour,
             Qt::Alignment alignment = Qt::AlignLeft)
{
    flow.place(writer.textHeight(textFont, kContentWidth, text),
               [text, textFont, colour, alignment](QPainter &p, const QRectF &box) {
                   drawWrapped(p, box, textFont, colour, text, alignment);
               });
}

// The text table of the yearly and full reports; "No records available." when it has no rows.
void addTextTable(Flow &flow, ReportWriter &writer, const QString &title, const QStringList &headers,
                  const QList<QStringList> &rows)
{
    const qreal titleHeight = sectionTitleHeight(writer);
    if (rows.isEmpty()) {
        const QFont noteFont = font(10);
        flow.ensure(titleHeight + 8 + 20 + writer.lineHeight(noteFont));
        addSectionTitle(flow, writer, title);
        flow.gap(8 + 10);
        addLine(flow, writer, QStringLiteral("No records available."), noteFont, grey(0.46));
        flow.gap(10);
        return;
    }
    TableStyle style;
    style.headerFont = font(9, true);
    style.bodyFont = font(9);
    style.headerFill = kTextTableHeader;
    style.padX = 8;
    style.padY = 6;
    style.ruleUnderRows = true;
    style.equalColumns = true;
    addTable(flow, writer, style, headers, rows,
             [&] {
                 addSectionTitle(flow, writer, title);
                 flow.gap(8);
             },
             titleHeight + 8);
}

QString money(double amount)
{
    return MoneyFormat::document(amount);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString dayText(const Expense &expense)
{
    return expense.date.isValid() ? Expense::dayText(expense.date) : QString();
}

QList<QStringList> expenseTableRows(const QList<Expense> &expenses, bool withVatAmount)
{
    QList<QStringList> rows;
    for (const Expense &expense : expenses) {
        QStringList row{dayText(expense), expense.category, expense.description, money(expense.amount),
                        yesNo(expense.vatClaimable)};
        if (withVatAmount)
            row << money(expense.vatAmount);
        rows.append(row);
    }
    return rows;
}

} // namespace

StatementData StatementData::fromRows(QList<QJsonObject> invoices, QList<QJsonObject> quotes, QList<Expense> expenses)
{
    StatementData data;
    for (const QJsonObject &row : std::as_const(invoices)) {
        const JsonFieldReader reader(row);
        reader.text(QStringLiteral("status"));
        data.invoiced += reader.real(QStringLiteral("total"), 0);
        data.paid += InvoicePaymentState::recognizedRevenue(row);
    }
    for (const QJsonObject &row : std::as_const(quotes)) {
        const JsonFieldReader reader(row);
        reader.text(QStringLiteral("status"));
        reader.real(QStringLiteral("total"), 0);
    }
    for (const Expense &expense : std::as_const(expenses)) {
        data.expenseTotal += expense.amount;
        if (expense.vatClaimable)
            data.vatClaim += expense.vatAmount;
    }
    data.invoices = std::move(invoices);
    data.quotes = std::move(quotes);
    data.expenses = std::move(expenses);
    return data;
}

QString StatementLayout::monthLabel(int year, int month)
{
    return english().toString(QDate(year, month, 1), QStringLiteral("MMMM yyyy"));
}

QString StatementLayout::periodLabel(const QDate &start, const QDate &end)
{
    const QString pattern = QStringLiteral("d MMM yyyy");
    return english().toString(start, pattern) + QStringLiteral(" \u2013 ") + english().toString(end, pattern);
}

QString StatementLayout::dateOnly(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    const QDate bare = QDate::fromString(text, Qt::ISODate);
    if (bare.isValid() && !text.contains(QLatin1Char('T')))
        return bare.toString(Qt::ISODate);
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) {
        // A value without a zone is already a local reading.
        if (moment.timeSpec() == Qt::LocalTime)
            return moment.date().toString(Qt::ISODate);
        return moment.toTimeZone(Clock::localZone()).date().toString(Qt::ISODate);
    }
    return text.section(QLatin1Char('T'), 0, 0);
}

double StatementLayout::dueAmount(double total, double paid)
{
    if (total <= 0)
        return 0;
    return std::clamp(total - paid, 0.0, total);
}

QByteArray StatementLayout::monthlyStatement(const StatementData &data, int year, int month,
                                             const CompanySettings &settings, const QDate &today)
{
    const QString label = monthLabel(year, month);
    ReportWriter writer(QStringLiteral("Monthly Statement ") + label);

    const QImage logo = QImage::fromData(settings.logoBytes());
    const QString companyName = settings.companyName;
    const QString regLine = settings.regNumber.isEmpty() ? QString() : QStringLiteral("Reg: ") + settings.regNumber;
    const qreal leftHeight = std::max<qreal>(logo.isNull() ? 0 : 40,
                                             writer.lineHeight(font(16, true)) +
                                                 (regLine.isEmpty() ? 0 : writer.lineHeight(font(8))));
    const qreal rightHeight = writer.lineHeight(font(14, true)) + writer.lineHeight(font(10));
    const qreal headerHeight = 20 + std::max(leftHeight, rightHeight) + 20;
    const qreal footerHeight = 10 + writer.lineHeight(font(8)) + 10;
    const QString generated = QStringLiteral("Generated ") + english().toString(today, QStringLiteral("d MMM yyyy"));

    Flow flow(kMargin + headerHeight + 20, kPageHeight - kMargin - footerHeight - 12);

    // Summary box.
    const QList<SummaryItem> summary{
        {QStringLiteral("Invoiced"), money(data.invoiced), rgb(0.0, 0.4, 0.8)},
        {QStringLiteral("Paid"), money(data.paid), rgb(0.0, 0.6, 0.3)},
        {QStringLiteral("Expenses"), money(data.expenseTotal), rgb(0.8, 0.2, 0.2)},
        {QStringLiteral("Net"), money(data.invoiced - data.expenseTotal),
         data.invoiced - data.expenseTotal >= 0 ? rgb(0.0, 0.6, 0.3) : rgb(0.8, 0.2, 0.2)},
        {QStringLiteral("VAT Claim"), money(data.vatClaim), rgb(0.0, 0.706, 0.847)},
    };
    flow.place(16 + summaryItemHeight(writer) + 16, [summary](QPainter &p, const QRectF &box) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kSummaryBorder, 1));
        p.setBrush(kSummaryFill);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        paintSummaryRow(p, box.adjusted(16, 16, -16, -16), summary, true);
    });
    flow.gap(20);

    TableStyle style;
    style.headerFont = font(9, true);
    style.bodyFont = font(9);
    style.headerFill = kBandBlue;
    style.headerAlignment = Qt::AlignHCenter;
    style.shadeEveryOtherRow = true;
    const qreal titleLead = sectionTitleHeight(writer) + 6;
    const auto section = [&](const QString &title, const QStringList &headers, const QList<QStringList> &rows) {
        addTable(flow, writer, style, headers, rows,
                 [&] {
                     addSectionTitle(flow, writer, title);
                     flow.gap(6);
                 },
                 titleLead);
        flow.gap(20);
    };

    const auto documentRows = [](const QList<QJsonObject> &documents, const QString &numberKey) {
        QList<QStringList> rows;
        for (const QJsonObject &row : documents) {
            const JsonFieldReader reader(row);
            rows.append({reader.text(numberKey), reader.text(QStringLiteral("client_name")),
                         reader.text(QStringLiteral("status")).toUpper(),
                         money(reader.real(QStringLiteral("total"), 0))});
        }
        return rows;
    };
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
        for (const Expense &expense : data.expenses)
            rows.append({english().toString(expense.date.toTimeZone(Clock::localZone()).date(), QStringLiteral("d MMM")), expense.description,
                         expense.category, money(expense.amount),
                         expense.vatClaimable ? QStringLiteral("Yes") : QStringLiteral("\u2014")});
        section(QStringLiteral("Expenses"),
                {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Category"),
                 QStringLiteral("Amount"), QStringLiteral("VAT")},
                rows);
    }
    if (data.invoices.isEmpty() && data.quotes.isEmpty() && data.expenses.isEmpty()) {
        flow.gap(40);
        addLine(flow, writer, QStringLiteral("No activity recorded for ") + label + QLatin1Char('.'), font(12),
                grey(0.46), Qt::AlignHCenter);
        flow.gap(40);
    }

    const ReportWriter::Decoration decoration = [&](QPainter &p, int page, int pageCount) {
        p.save();
        const QRectF band(kMargin, kMargin, kContentWidth, headerHeight);
        p.fillRect(band, kBandBlue);
        const QRectF inner = band.adjusted(20, 20, -20, -20);
        qreal textLeft = inner.left();
        if (!logo.isNull()) {
            const QSizeF fitted = QSizeF(logo.size()).scaled(40, 40, Qt::KeepAspectRatio);
            const QRectF logoBox(inner.left() + (40 - fitted.width()) / 2,
                                 inner.top() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(logoBox, logo);
            textLeft += 40 + 12;
        }
        const qreal nameHeight = QFontMetricsF(font(16, true), p.device()).height();
        const qreal regHeight = regLine.isEmpty() ? 0 : QFontMetricsF(font(8), p.device()).height();
        const qreal leftTop = inner.top() + (inner.height() - nameHeight - regHeight) / 2;
        p.setPen(Qt::white);
        p.setFont(font(16, true));
        p.drawText(QRectF(textLeft, leftTop, inner.right() - textLeft - 160, nameHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font(16, true), p.device()).elidedText(
                                                         companyName, Qt::ElideRight, inner.right() - textLeft - 160));
        if (!regLine.isEmpty()) {
            p.setFont(font(8));
            p.drawText(QRectF(textLeft, leftTop + nameHeight, inner.right() - textLeft, regHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, regLine);
        }
        const qreal titleHeight = QFontMetricsF(font(14, true), p.device()).height();
        const qreal monthHeight = QFontMetricsF(font(10), p.device()).height();
        const qreal rightTop = inner.top() + (inner.height() - titleHeight - monthHeight) / 2;
        p.setFont(font(14, true));
        p.drawText(QRectF(inner.left(), rightTop, inner.width(), titleHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("MONTHLY STATEMENT"));
        p.setFont(font(10));
        p.drawText(QRectF(inner.left(), rightTop + titleHeight, inner.width(), monthHeight),
                   Qt::AlignRight | Qt::AlignVCenter, label);

        const QRectF footer(kMargin, kPageHeight - kMargin - footerHeight, kContentWidth, footerHeight);
        p.fillRect(footer, kFooterSlate);
        const QRectF footerText = footer.adjusted(20, 10, -20, -10);
        p.setFont(font(8));
        p.setPen(Qt::white);
        const QString pageText = QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
        const QFontMetricsF small(font(8), p.device());
        const qreal used = small.horizontalAdvance(companyName) + small.horizontalAdvance(generated) +
                           small.horizontalAdvance(pageText);
        const qreal spread = std::max<qreal>(8, (footerText.width() - used) / 2);
        qreal x = footerText.left();
        for (const QString &text : {companyName, generated, pageText}) {
            const qreal width = small.horizontalAdvance(text);
            p.drawText(QRectF(x, footerText.top(), width + 1, footerText.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text);
            x += width + spread;
        }
        p.restore();
    };
    return writer.finish(flow, decoration);
}

QByteArray StatementLayout::financialYearReport(const FinancialYearData &data)
{
    ReportWriter writer(QStringLiteral("Financial Year Report"));
    Flow flow(kMargin, kPageHeight - kMargin);

    double invoiced = 0;
    double revenue = 0;
    QList<QStringList> invoiceRows;
    for (const QJsonObject &row : data.invoices) {
        const JsonFieldReader reader(row);
        const double total = reader.real(QStringLiteral("total"), 0);
        const double paid = reader.real(QStringLiteral("amount_paid"), 0);
        invoiced += total;
        revenue += InvoicePaymentState::recognizedRevenue(row);
        invoiceRows.append({reader.text(QStringLiteral("invoice_number")), reader.text(QStringLiteral("client_name")),
                            reader.text(QStringLiteral("status")), money(total), money(paid),
                            money(dueAmount(total, paid)), dateOnly(row.value(QStringLiteral("paid_at")))});
    }
    double expenses = 0;
    for (const Expense &expense : data.expenses)
        expenses += expense.amount;

    addLine(flow, writer, QStringLiteral("Financial Year Report"), font(20, true), kTitleBlue);
    flow.gap(10);
    addLine(flow, writer, QStringLiteral("Period: ") + periodLabel(data.start, data.end), font(12), Qt::black);
    flow.gap(18);
    addSummaryRow(flow, writer,
                  {{QStringLiteral("Invoices"), QString::number(data.invoices.size()), rgb(0.0, 0.42, 0.29)},
                   {QStringLiteral("Amount Invoiced"), money(invoiced), rgb(0.0, 0.21, 0.47)},
                   {QStringLiteral("Recognized Revenue"), money(revenue), rgb(0.0, 0.49, 0.74)},
                   {QStringLiteral("Expenses"), money(expenses), rgb(0.63, 0.16, 0.38)}});
    flow.gap(20);
    addTextTable(flow, writer, QStringLiteral("Invoices"),
                 {QStringLiteral("Invoice"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Paid"), QStringLiteral("Due"), QStringLiteral("Paid At")},
                 invoiceRows);
    flow.gap(20);
    addTextTable(flow, writer, QStringLiteral("Expenses"),
                 {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                  QStringLiteral("Amount"), QStringLiteral("VAT Claimable"), QStringLiteral("VAT Amount")},
                 expenseTableRows(data.expenses, true));
    return writer.finish(flow);
}

QByteArray StatementLayout::fullBusinessReport(const FullBusinessData &data, const QDate &today)
{
    ReportWriter writer(QStringLiteral("Full Business Report"));
    Flow flow(kMargin, kPageHeight - kMargin);

    double invoiced = 0;
    double paid = 0;
    QList<QStringList> invoiceRows;
    for (const QJsonObject &row : data.invoices) {
        const JsonFieldReader reader(row);
        const double total = reader.real(QStringLiteral("total"), 0);
        const double amountPaid = reader.real(QStringLiteral("amount_paid"), 0);
        invoiced += total;
        paid += amountPaid;
        invoiceRows.append({reader.text(QStringLiteral("invoice_number")), reader.text(QStringLiteral("client_name")),
                            reader.text(QStringLiteral("status")), money(total), money(amountPaid),
                            dateOnly(row.value(QStringLiteral("created_at")))});
    }
    QList<QStringList> quoteRows;
    for (const QJsonObject &row : data.quotes) {
        const JsonFieldReader reader(row);
        quoteRows.append({reader.text(QStringLiteral("quote_number")), reader.text(QStringLiteral("client_name")),
                          reader.text(QStringLiteral("status")), money(reader.real(QStringLiteral("total"), 0)),
                          dateOnly(row.value(QStringLiteral("created_at")))});
    }
    double expenses = 0;
    for (const Expense &expense : data.expenses)
        expenses += expense.amount;
    QList<QStringList> clientRows;
    for (const ClientListRow &client : data.clients)
        clientRows.append({client.name, client.email, client.phone, client.city});

    addLine(flow, writer, QStringLiteral("Full Business Report"), font(20, true), kTitleBlue);
    flow.gap(10);
    addLine(flow, writer,
            QStringLiteral("Generated: ") + english().toString(today, QStringLiteral("d MMM yyyy")), font(11),
            Qt::black);
    flow.gap(18);
    addSummaryRow(flow, writer,
                  {{QStringLiteral("Clients"), QString::number(data.clients.size()), rgb(0.0, 0.42, 0.29)},
                   {QStringLiteral("Invoices"), QString::number(data.invoices.size()), rgb(0.0, 0.21, 0.47)},
                   {QStringLiteral("Quotes"), QString::number(data.quotes.size()), rgb(0.0, 0.49, 0.74)},
                   {QStringLiteral("Expenses"), QString::number(data.expenses.size()), rgb(0.63, 0.16, 0.38)}});
    flow.gap(18);
    addSummaryRow(flow, writer,
                  {{QStringLiteral("Total Invoiced"), money(invoiced), rgb(0.05, 0.32, 0.6)},
                   {QStringLiteral("Total Paid"), money(paid), rgb(0.0, 0.48, 0.22)},
                   {QStringLiteral("Total Expenses"), money(expenses), rgb(0.71, 0.15, 0.32)}});
    flow.gap(24);
    addTextTable(flow, writer, QStringLiteral("Clients"),
                 {QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone"), QStringLiteral("City")},
                 clientRows);
    flow.gap(18);
    addTextTable(flow, writer, QStringLiteral("Invoices"),
                 {QStringLiteral("Invoice"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Paid"), QStringLiteral("Created")},
                 invoiceRows);
    flow.gap(18);
    addTextTable(flow, writer, QStringLiteral("Quotes"),
                 {QStringLiteral("Quote"), QStringLiteral("Client"), QStringLiteral("Status"), QStringLiteral("Total"),
                  QStringLiteral("Created")},
                 quoteRows);
    flow.gap(18);
    addTextTable(flow, writer, QStringLiteral("Expenses"),
                 {QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Description"),
                  QStringLiteral("Amount"), QStringLiteral("VAT Claimable")},
                 expenseTableRows(data.expenses, false));
    return writer.finish(flow);
}

} // namespace kestrel

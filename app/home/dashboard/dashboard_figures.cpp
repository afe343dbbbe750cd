/*
 * Reduces what one dashboard load read to the totals and short lists the home page shows. The fold
 * walks each source in turn and adds to one result, reading JSON leniently so that an odd row adds
 * zero or counts as unlinked instead of stopping the sum. Links from quotes and invoices are
 * gathered before deals and projects are added, since the pipeline total depends on them. Nothing
 * is kept between calls, so the same sources give the same figures.
 */
#include "app/home/dashboard/dashboard_figures.h"

#include "app/sales/invoice_payment_state.h"

#include <QJsonDocument>
#include <QSet>

namespace kestrel {

namespace {

// Only a JSON number counts: a total stored as text, such as "12.50", adds 0, as does a null or
// missing key.
double numberOr0(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

// A link column as text; uuids arrive as text, anything else is read as no link.
QString linkOf(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isString() ? value.toString() : QString();
}

// Adds to the sets without clearing them, so quotes and invoices can be collected in two calls and
// a link found in both is held once. One row may give a deal and a project.
void collectLinks(const QJsonArray &rows, QSet<QString> &deals, QSet<QString> &projects)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString deal = linkOf(row, QStringLiteral("source_deal_id"));
        if (!deal.isEmpty())
            deals.insert(deal);
        const QString project = linkOf(row, QStringLiteral("source_project_id"));
        if (!project.isEmpty())
            projects.insert(project);
    }
}

QList<QJsonObject> firstRows(const QJsonArray &rows, int count)
{
    QList<QJsonObject> first;
    // Stops at whichever comes first, the end of the rows or the count, so a short list is
    // returned whole.
    for (qsizetype i = 0; i < rows.size() && i < count; ++i)
        first.append(rows.at(i).toObject());
    return first;
}

} // namespace

std::optional<double> DashboardFigures::taxableDeposit(const QJsonValue &payload)
{
    QJsonObject map;
    if (payload.isObject()) {
        map = payload.toObject();
    } else if (payload.isString()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(payload.toString().toUtf8(), &error);
        // Text that parses to an array is refused too, because the keys below need a map.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        map = document.object();
    } else {
        return std::nullopt;
    }
    const QJsonValue include = map.value(QStringLiteral("include_in_tax"));
    // The flag must be a real boolean; 1 or the text "true" leaves the deposit out.
    if (!include.isBool() || !include.toBool())
        return std::nullopt;
    const QJsonValue amount = map.value(QStringLiteral("amount"));
    return amount.isDouble() ? amount.toDouble() : 0.0;
}

DashboardFigures DashboardFigures::fold(const DashboardSources &sources)
{
    DashboardFigures figures;
    const QString cancelled = QStringLiteral("cancelled");
    const QString paid = QStringLiteral("paid");
    for (const QJsonValue &value : sources.invoices) {
        const QJsonObject row = value.toObject();
        const InvoicePaymentState state = InvoicePaymentState::fromRow(row);
        figures.revenue += state.recognizedRevenue();
        // An open invoice with a total of 500 and 200 paid adds 300 here. Recognized revenue was
        // already added above, whatever the status.
        if (state.status() != cancelled && state.status() != paid)
            figures.outstanding += state.total() - state.amountPaid();
    }
    for (const QJsonValue &value : sources.depositNotices) {
        if (const std::optional<double> amount = taxableDeposit(value.toObject().value(QStringLiteral("payload"))))
            figures.revenue += *amount;
    }

    for (const Expense &expense : sources.expenses)
        figures.expenses += expense.amount;
    figures.expenses += sources.fuelTotal;

    // A deal or project that became a document counts once, through the document.
    QSet<QString> convertedDeals;
    QSet<QString> convertedProjects;
    // Both sets must be full before the loops below test against them. An open deal of 1000 linked
    // from a draft quote of 1200 adds 1200 to the pipeline, not 2200.
    collectLinks(sources.quotes, convertedDeals, convertedProjects);
    collectLinks(sources.invoices, convertedDeals, convertedProjects);
    for (const Deal &deal : sources.deals) {
        if (deal.stage != QLatin1String("lost") && deal.stage != QLatin1String("won") && !convertedDeals.contains(deal.id))
            figures.pipeline += deal.value;
    }
    for (const QJsonValue &value : sources.quotes) {
        const QJsonObject row = value.toObject();
        const QJsonValue statusValue = row.value(QStringLiteral("status"));
        // A quote without a readable status is taken as a draft, so it still counts towards the
        // pipeline.
        const QString status = statusValue.isString() ? statusValue.toString() : QStringLiteral("draft");
        if (status != QLatin1String("declined") && status != QLatin1String("invoiced"))
            figures.pipeline += numberOr0(row, QStringLiteral("total"));
    }
    for (const Project &project : sources.projects) {
        if (project.status == QLatin1String("active") || project.status == QLatin1String("planning"))
            ++figures.activeProjects;
        // Separate from the active count above: a converted project in planning still counts as
        // active but adds no budget, and one without a budget adds 0.
        if (project.status != QLatin1String("completed") && project.status != QLatin1String("cancelled")
            && !convertedProjects.contains(project.id))
            figures.pipeline += project.budget.value_or(0);
    }

    // A status with no entry in the map counts as 0, and clients with other statuses are left out.
    for (const char *status : {"active", "lead", "prospect"})
        figures.activeClients += sources.clientStatusCounts.value(QLatin1String(status), 0);
    figures.unreadCount = sources.unreadCount;
    figures.recentQuotes = firstRows(sources.quotes, kRecentRows);
    figures.recentInvoices = firstRows(sources.invoices, kRecentRows);
    return figures;
}

QString DashboardFigures::greeting(const QTime &time)
{
    // An invalid time has hour -1 and so gets the morning greeting.
    const int hour = time.hour();
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString DashboardFigures::badgeText(int unread)
{
    if (unread <= 0)
        return {};
    // The unread read limit of 10 is just enough to get here; a limit of 9 could never show "9+".
    if (unread > 9)
        return QStringLiteral("9+");
    return QString::number(unread);
}

} // namespace kestrel

// invoice_load_bench: the invoice list's load of a large company — InvoiceService::getAll, the
// rows and lines of every invoice parsed into Invoice models, and the shown payment status of every
// row — next to the raw HTTP fetch of the same requests (bytes only, through the same HttpGateway).
//
//   invoice_load_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_invoice_load.sh starts a private stack, creates the owner and the invoices, and runs it.
// Each step runs N times (default 3) and the fastest is printed. Memory: the growth of the peak
// resident size (ru_maxrss) over the step, and the heap still held by the step's result.

#include "app/sales/invoice_payment_state.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "bench/bench_owner.h"
#include "app/core/json_rows.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::medianMs;
using kestrel::test::runTask;

namespace {


long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Measure {
    double bestMs = 0;
    long peakGrowthKb = 0;
    double heldMb = 0;
};

// Runs `step` `runs` times; `step` returns what it keeps alive, measured before it is dropped.
template<typename Result>
Measure measure(int runs, const std::function<Result()> &step)
{
    Measure result;
    result.bestMs = 1e300;
    for (int run = 0; run < runs; ++run) {
        malloc_trim(0);
        const long peakBefore = peakRssKb();
        const size_t heapBefore = heapInUse();
        QElapsedTimer timer;
        timer.start();
        Result kept = step();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        result.bestMs = std::min(result.bestMs, ms);
        result.peakGrowthKb = std::max(result.peakGrowthKb, peakRssKb() - peakBefore);
        result.heldMb = std::max(result.heldMb, double(heapInUse() - heapBefore) / (1024.0 * 1024.0));
    }
    return result;
}

void print(const char *name, const Measure &m, const QString &extra = {})
{
    std::printf("%-46s %9.1f ms   peak +%7.1f MB   held %7.1f MB   %s\n", name, m.bestMs,
                double(m.peakGrowthKb) / 1024.0, m.heldMb, qPrintable(extra));
}

// The lines of every invoice the owner can see, in one request; row-level security keeps them to
// the owner's company.
supabase::PostgrestFilterBuilder itemsQuery(supabase::SupabaseClient &client)
{
    return client.from(QStringLiteral("invoice_items"))
        .select()
        .order(QStringLiteral("invoice_id"), true)
        .order(QStringLiteral("sort_order"), true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(args, "invoice_load_bench", 3);
    if (!owner)
        return 2;
    const int runs = owner->runs;

    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "invoice_load_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();

        // The very request getAll sends, and the items request, as bytes only.
        const supabase::HttpCall rowsCall = client.from(QStringLiteral("invoices"))
                                                .select()
                                                .eq(QStringLiteral("company_id"), *companyId)
                                                .order(QStringLiteral("created_at"), false)
                                                .httpCall();
        const supabase::HttpCall itemsCall = itemsQuery(client).httpCall();
        qsizetype rowBytes = 0;
        qsizetype itemBytes = 0;
        const Measure rawRows = measure<QByteArray>(runs, [&] {
            QByteArray body = runTask(client.gateway().send(rowsCall), kLimit).body;
            rowBytes = body.size();
            return body;
        });
        const Measure rawItems = measure<QByteArray>(runs, [&] {
            QByteArray body = runTask(client.gateway().send(itemsCall), kLimit).body;
            itemBytes = body.size();
            return body;
        });

        qsizetype rowCount = 0;
        const Measure getAll = measure<QList<InvoiceSummary>>(runs, [&] {
            QList<InvoiceSummary> summaries = runTask(InvoiceService::getAll(), kLimit);
            rowCount = summaries.size();
            return summaries;
        });
        // The same request as getAll, kept as rows for the steps below.
        const supabase::PostgrestFilterBuilder rowsQuery = client.from(QStringLiteral("invoices"))
                                                                .select()
                                                                .eq(QStringLiteral("company_id"), *companyId)
                                                                .order(QStringLiteral("created_at"), false);
        const QList<QJsonObject> rows = JsonRows::objects(runTask(rowsQuery.execute(), kLimit).rows());

        QHash<QString, qsizetype> shown;
        const Measure status = measure<QStringList>(runs, [&] {
            QStringList statuses;
            statuses.reserve(rows.size());
            for (const QJsonObject &row : rows)
                statuses.append(InvoicePaymentState::fromRow(row).status());
            return statuses;
        });
        for (const QJsonObject &row : rows)
            ++shown[InvoicePaymentState::fromRow(row).status()];

        qsizetype itemCount = 0;
        const Measure itemsFetch = measure<QList<QJsonObject>>(runs, [&] {
            QList<QJsonObject> items = JsonRows::objects(runTask(itemsQuery(client).execute(), kLimit).rows());
            itemCount = items.size();
            return items;
        });
        const QList<QJsonObject> itemRows = JsonRows::objects(runTask(itemsQuery(client).execute(), kLimit).rows());

        const Measure models = measure<QList<Invoice>>(runs, [&] {
            const Clock::ZoneHold zone;
            QHash<QString, QList<QJsonObject>> byInvoice;
            byInvoice.reserve(rows.size());
            for (const QJsonObject &item : itemRows)
                byInvoice[item.value(QLatin1String("invoice_id")).toString()].append(item);
            QList<Invoice> invoices;
            invoices.reserve(rows.size());
            for (const QJsonObject &row : rows) {
                Invoice invoice = Invoice::fromRow(row);
                for (const QJsonObject &item : byInvoice.value(invoice.id))
                    invoice.items.append(LineItem::fromRow(item));
                invoices.append(invoice);
            }
            return invoices;
        });

        std::printf("invoice_load_bench: %lld invoices, %lld items, best of %d runs\n", qlonglong(rowCount),
                    qlonglong(itemCount), runs);
        print("raw fetch, invoices (getAll's request)", rawRows, QStringLiteral("%1 MB").arg(double(rowBytes) / 1e6, 0, 'f', 1));
        print("raw fetch, invoice_items", rawItems, QStringLiteral("%1 MB").arg(double(itemBytes) / 1e6, 0, 'f', 1));
        print("InvoiceService::getAll (fetch + summaries)", getAll);
        print("InvoicePaymentState::fromRow, every row", status);
        print("items fetch + rows (client)", itemsFetch);
        print("Invoice models (fromRow with items)", models);

        const double fetchMs = rawRows.bestMs + rawItems.bestMs;
        // getAll's summaries already carry the shown status, so the status step is not added again.
        const double parseMs = (getAll.bestMs - rawRows.bestMs) + (itemsFetch.bestMs - rawItems.bestMs) +
                               models.bestMs;
        std::printf("\nraw fetch %.1f ms; parsing added %.1f ms (%.0f%% of the fetch): %s\n", fetchMs, parseMs,
                    100.0 * parseMs / fetchMs, parseMs < fetchMs ? "within the aim" : "ABOVE the aim");
        QStringList statusLine;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            statusLine << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        statusLine.sort();
        std::printf("shown statuses: %s\n", qPrintable(statusLine.join(QStringLiteral(", "))));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "invoice_load_bench: %s\n", error.what());
        SupabaseService::resetForTesting();
        return 1;
    }
    SupabaseService::resetForTesting();
    return 0;
}

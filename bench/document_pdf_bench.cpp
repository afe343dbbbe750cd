// document_pdf_bench: the quote and invoice PDF build (layout, pages, fonts embedded) beside
// QPdfWriter writing one empty page, which is the floor any PDF we write pays. Offscreen, no backend.
//
//   document_pdf_bench [--benchmark_filter=...]
//
// Each document benchmark runs once per template (the argument is the template's index, the
// label its id). Targets per template: one-page invoice under 20 ms, a batch at 50 documents a
// second or more, the 60-line invoice under 100 ms.

#include "app/rendering/document_pdf.h"
#include "platform/pdf/flow_document.h"
#include "platform/pdf/pdf_fonts.h"
#include "tools/render_samples/sample_fixtures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

void BM_EmptyPage(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.end();
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMillisecond);

DocTemplate templ(const benchmark::State &state)
{
    return DocTemplate(state.range(0));
}

void label(benchmark::State &state)
{
    state.SetLabel(DocTemplates::info(templ(state)).id.toStdString());
}

// One run per template.
void everyTemplate(benchmark::internal::Benchmark *bench)
{
    for (const DocTemplateInfo &info : DocTemplates::all())
        bench->Arg(int(info.value));
}

void BM_OnePageInvoice(benchmark::State &state)
{
    label(state);
    const DocumentPageInput page = samples::samplePage(samples::sampleInvoice(), templ(state));
    qint64 size = 0;
    for (auto _ : state)
        size = DocumentPdf::build(page).size();
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_OnePageInvoice)->Apply(everyTemplate)->Unit(benchmark::kMillisecond);

// Quotes and invoices in turn, as a run of sends would build them; documents per second.
void BM_Batch(benchmark::State &state)
{
    label(state);
    const QList<DocumentPageInput> pages = {samples::samplePage(samples::sampleQuote(), templ(state)),
                                            samples::samplePage(samples::sampleInvoice(), templ(state))};
    constexpr int kBatch = 50;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(DocumentPdf::build(pages[i % 2]).size());
    }
    state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)->Apply(everyTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SixtyLineInvoice(benchmark::State &state)
{
    label(state);
    const DocumentPageInput page = samples::samplePage(samples::sampleLongInvoice(), templ(state));
    int pages = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentPdf::build(page).size());
    pages = DocumentPdf::pageCount(page);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_SixtyLineInvoice)->Apply(everyTemplate)->Unit(benchmark::kMillisecond);

// The engine alone: a 500-row table of content-sized columns, header repeated on each page.
void BM_Table500Rows(benchmark::State &state)
{
    using namespace pdf;
    for (auto _ : state) {
        QList<TableRow> rows;
        for (int i = 0; i < 500; ++i) {
            rows.append(TableRow{{text(QStringLiteral("2024-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))),
                                  text(QStringLiteral("Invoice INV-2024-%1 Mokoena Plumbing (Pty) Ltd").arg(i)),
                                  text(QStringLiteral("R %1.00").arg(100 + i), TextStyle{.align = Qt::AlignRight})},
                                 i % 2 ? QColor(0xF8, 0xF7, 0xF4) : QColor(Qt::white)});
        }
        TableRow header{{text(QStringLiteral("DATE")), text(QStringLiteral("DETAIL")), text(QStringLiteral("AMOUNT"))},
                        QColor(0xE5, 0xE2, 0xDC)};
        auto table = std::make_shared<Table>(
            QList<TableColumn>{TableColumn::content(), TableColumn::flex(), TableColumn::content(Qt::AlignRight)},
            header, rows, TableStyle{.cellPadding = Insets::symmetric(6, 4), .headerPadding = Insets::symmetric(6, 4)});
        FlowDocument doc;
        doc.setFooter([](const PageContext &ctx) {
            return padded(text(QStringLiteral("Page %1 of %2").arg(ctx.pageNumber).arg(ctx.pageCount)),
                          Insets{40, 6, 40, 14});
        });
        doc.addTable(table, Insets{40, 40, 40, 0});
        benchmark::DoNotOptimize(doc.toPdf().size());
        state.counters["pages"] = doc.pageCount();
    }
}
BENCHMARK(BM_Table500Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pdf::registerPdfFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// job_card_pdf_bench: one full job card page with a 1001 x 600 signature (header, cards, tiles, a
// long description, notes, the signature and the bank box) beside QPdfWriter writing one empty page
// in the same run. Offscreen, no backend.
//
//   job_card_pdf_bench [--benchmark_filter=...]
//
// Target: the job card's median under 30 ms.

#include "app/core/clock.h"
#include "app/rendering/job_card_pdf_service.h"
#include "platform/pdf/pdf_fonts.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <QCoroTask>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

// The strokes are drawn at run time, encoded as PNG and returned as bare base64 text, the form
// card() stores in signatureBase64, so the bench needs no picture file.
QString signature()
{
    QImage image(1001, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.8, Qt::SolidLine, Qt::RoundCap));
    // Every stroke stays inside the 1001 x 600 image: the last one runs from x = 60 + 119 * 7.3 =
    // 928.7 to 934.7, and y lies between 260 - 6 * 21.5 = 131 and 300 + 10 * 14.2 = 442. The
    // periods 11 and 7 make the pattern repeat only after 77 strokes.
    for (int i = 0; i < 120; ++i)
        painter.drawLine(QPointF(60 + i * 7.3, 300 + (i % 11) * 14.2), QPointF(66 + i * 7.3, 260 - (i % 7) * 21.5));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

JobCard card()
{
    JobCard c;
    c.id = QStringLiteral("7d0c2a51-1f7e-4c35-9a55-3c2f0c9b1e42");
    c.projectName = QStringLiteral("Office move and network");
    c.projectClientName = QStringLiteral("Ubuntu Traders");
    c.workerName = QStringLiteral("Sipho Dlamini");
    for (int i = 1; i <= 20; ++i)
        c.workDescription += QStringLiteral("Step %1: pulled cabling to the desk points and tested each. ").arg(i);
    c.jobDate = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    c.startTime = QStringLiteral("07:30");
    c.endTime = QStringLiteral("16:45");
    c.notes = QStringLiteral("Rack needs a second power feed.");
    c.signatureBase64 = signature();
    c.createdAt = QDateTime(QDate(2025, 3, 5), QTime(14, 30));
    return c;
}

CompanySettings company()
{
    CompanySettings s;
    s.companyName = QStringLiteral("Kestrel IT");
    s.tradingName = QStringLiteral("Kestrel IT Services");
    s.regNumber = QStringLiteral("2019/123456/07");
    s.vatNumber = QStringLiteral("4123456789");
    s.address = QStringLiteral("12 Long Street");
    s.city = QStringLiteral("Cape Town");
    s.email = QStringLiteral("info@kestrel.test");
    s.phone = QStringLiteral("021 555 0101");
    s.bankName = QStringLiteral("First National Bank");
    s.bankAccount = QStringLiteral("62000000001");
    return s;
}

void BM_EmptyPage(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // end() makes the writer finish the document into the buffer, so the size is read only
        // after it. Buffer, writer and painter are new in each pass, which makes a pass cover the
        // whole life of one document.
        painter.end();
        benchmark::DoNotOptimize(bytes.size());
    }
}
// Ten repetitions with aggregates only: the report shows mean, median and spread instead of ten
// single results, and the median is the figure the target refers to.
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_JobCardFullPage(benchmark::State &state)
{
    // Settings and card are built before the loop, so drawing the signature and encoding it as PNG
    // stay out of the measured time.
    const CompanySettings settings = company();
    const JobCard jobCard = card();
    qint64 size = 0;
    for (auto _ : state)
        // The build runs straight through; nothing in it waits.
        size = QCoro::waitFor(JobCardPdfService::buildBytes(settings, jobCard)).size();
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_JobCardFullPage)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same page without its signature: what the picture costs.
void BM_JobCardNoSignature(benchmark::State &state)
{
    const CompanySettings settings = company();
    JobCard jobCard = card();
    jobCard.signatureBase64.clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(JobCardPdfService::buildBytes(settings, jobCard)).size());
}
BENCHMARK(BM_JobCardNoSignature)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks the platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pdf::registerPdfFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The job card PDF read back as text over a table of cards and companies, the signature kept
// lossless, a long description flowing onto page 2 with the signature and bank box after it, and
// pictures of both pages.
#include "app/core/clock.h"
#include "app/rendering/job_card_pdf_service.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/pdf_text.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Reduces any run of white space to one space, so a phrase is found even where the extraction
// broke the line.
QString flat(const QString &text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Draws the same strokes on each call, which lets a test compare the picture inside the PDF with a
// fresh one. The size of 1001 by 600 is looked up in the PDF later.
QString signaturePng()
{
    QImage image(1001, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Smoothing adds greys between black and white, so a lossy encoding would show up in the pixel
    // comparison.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.8, Qt::SolidLine, Qt::RoundCap));
    // Forty short strokes from left to right: the first runs from (100, 300) to (120, 280), the
    // last from (880, 400) to (900, 160), all inside the image.
    for (int i = 0; i < 40; ++i)
        painter.drawLine(QPointF(100 + i * 20, 300 + (i % 7) * 25), QPointF(120 + i * 20, 280 - (i % 5) * 30));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// A card with its text fields, times and signature filled in; tests change single fields to reach
// the other cases. 08:00 to 17:30 is the 9h 30m expected on the page.
JobCard fullCard()
{
    JobCard card;
    card.id = "7d0c2a51-1f7e-4c35-9a55-3c2f0c9b1e42";
    card.companyId = "co";
    card.projectId = "p1";
    card.projectName = "Geyser replacement";
    card.projectClientName = "Acme Holdings";
    card.workerName = "Thabo Mokoena";
    card.workDescription = "Removed the old geyser and fitted a 150 litre unit with a new drip tray.";
    card.jobDate = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    card.startTime = "08:00";
    card.endTime = "17:30";
    card.notes = "Client asked for a follow-up visit.";
    card.signatureBase64 = signaturePng();
    // Stored in UTC and printed in the local zone set by the fixture: 12:30 becomes 14:30.
    card.createdAt = QDateTime(QDate(2025, 3, 5), QTime(12, 30), QTimeZone::utc());
    return card;
}

// The registration number has spaces around it to show that it is trimmed before printing. The
// country isn't set here, so the South Africa expected in the address line is the default of
// CompanySettings.
CompanySettings fullCompany()
{
    CompanySettings s;
    s.companyName = "Kestrel Plumbing";
    s.tradingName = "Kestrel Plumbing & Gas";
    s.regNumber = " 2019/123456/07 ";
    s.vatNumber = "4123456789";
    s.address = "12 Long Street";
    s.city = "Cape Town";
    s.email = "info@kestrel.test";
    s.phone = "021 555 0101";
    s.bankName = "First National Bank";
    s.bankAccount = "62000000001";
    return s;
}

QStringList pagesOf(const QByteArray &pdf)
{
    QStringList pages;
    for (const QString &page : test::pdfPageTexts(pdf))
        pages << flat(page);
    return pages;
}

// Fixes time and zone so that the dates on the page don't depend on the machine: 07:45 UTC on 6
// March is 09:45 in Johannesburg, two hours ahead. The clock is global, so TearDown has to reset
// it for later tests.
class JobCardPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setNow([] { return QDateTime(QDate(2025, 3, 6), QTime(7, 45), QTimeZone::utc()); });
        Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    }
    void TearDown() override { Clock::reset(); }
};

TEST_F(JobCardPdfTest, TextOfTheCardForEachKindOfCardAndCompany)
{
    JobCard bare = fullCard();
    // From here the optional fields are emptied in different ways: no value, spaces and an empty
    // string must all count as missing. An end time equal to the start drops the duration.
    bare.projectName.reset();
    bare.projectClientName = "   ";
    bare.endTime = "08:00";
    bare.notes = "  ";
    bare.signatureBase64 = "";
    CompanySettings blank;
    blank.companyName = "   ";
    // Emptied because the default country would otherwise print an address line. With no parts
    // left to join, the separator bar must not appear either.
    blank.country = "";

    struct Case {
        const char *name;
        CompanySettings company;
        JobCard card;
        QStringList present;
        QStringList absent;
        int autoProject;
    };
    const QList<Case> cases = {
        {"full", fullCompany(), fullCard(),
         {"Kestrel Plumbing", "Kestrel Plumbing & Gas", "12 Long Street | Cape Town | South Africa",
          "info@kestrel.test | 021 555 0101", "Reg: 2019/123456/07 | VAT: 4123456789", "JOB CARD", "Reference 7d0c2a51-",
          "Job date 05 Mar 2025", "Generated 06 Mar 2025 09:45",
          "Project / Client", "Project Geyser replacement", "Client Acme Holdings", "Worker Thabo Mokoena",
          "Job Summary", "Time 08:00 - 17:30", "Duration 9h 30m", "Created 05 Mar 2025 14:30", "Date 05 Mar 2025",
          "Work Description", "Removed the old geyser", "Additional Notes", "Client asked for a follow-up visit.",
          "Digital Signature", "First National Bank"},
         {"No digital signature captured", "Auto-created project"},
         0},
        {"bare", blank, bare,
         {"Company", "Auto-created project", "Time 08:00 - 08:00", "No digital signature captured", "Client"},
         {"Duration", "Additional Notes", "Reg:", "VAT:", "|", "Client Acme"},
         2},
    };
    for (const Case &c : cases) {
        const QByteArray pdf = test::runTask(JobCardPdfService::buildBytes(c.company, c.card));
        const QStringList pages = pagesOf(pdf);
        // A failed check leaves the test before first() is called on an empty list.
        ASSERT_EQ(pages.size(), 1) << c.name;
        const QString text = pages.first();
        for (const QString &want : c.present)
            EXPECT_TRUE(text.contains(want)) << c.name << ": " << want.toStdString() << "\n" << text.toStdString();
        for (const QString &unwanted : c.absent)
            EXPECT_FALSE(text.contains(unwanted)) << c.name << ": " << unwanted.toStdString();
        EXPECT_EQ(text.count("Auto-created project"), c.autoProject) << c.name;
        // The id wraps inside the narrow job card box, but all of it is there.
        EXPECT_TRUE(QString(text).remove(' ').contains(c.card.id)) << c.name;
    }
    // The registration line shows in the header and again in the bottom box.
    const QString full = pagesOf(test::runTask(JobCardPdfService::buildBytes(fullCompany(), fullCard()))).first();
    // An exact count, so losing one of the two places fails even though the text is still found
    // once.
    EXPECT_EQ(full.count("Reg: 2019/123456/07"), 2);
}

TEST_F(JobCardPdfTest, SignatureIsEmbeddedLosslesslyAndABrokenOneFails)
{
    const QByteArray pdf = test::runTask(JobCardPdfService::buildBytes(fullCompany(), fullCard()));
    // DCTDecode is the PDF filter for JPEG data, which would alter the strokes.
    EXPECT_FALSE(pdf.contains("/DCTDecode"));
    EXPECT_TRUE(pdf.contains("/Image"));
    // At its own pixels, not resampled to the box.
    EXPECT_TRUE(pdf.contains("/Width 1001")) << "signature resampled";
    EXPECT_TRUE(pdf.contains("/Height 600"));
    // Every pixel as drawn: a grey signature comes back as its one grey channel.
    const QImage drawn = QImage::fromData(QByteArray::fromBase64(signaturePng().toLatin1()));
    // One byte for each pixel, row by row from the top: 1001 times 600 gives 600,600 bytes to
    // match the single grey channel.
    QByteArray greys;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            greys.append(char(qGray(drawn.pixel(x, y))));
    const QList<test::PdfPicture> pictures = test::pdfPictures(pdf);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_TRUE(pictures[0].pixels == greys) << "signature changed";
    EXPECT_EQ(test::pdfMisplacedObjects(pdf), QStringList());

    JobCard broken = fullCard();
    // Valid Base64, but no image inside. Unlike an empty signature, which prints a note, this must
    // stop the build, so a damaged signature can't pass as a missing one.
    broken.signatureBase64 = QString::fromLatin1(QByteArray("not a picture").toBase64());
    EXPECT_ANY_THROW(test::runTask(JobCardPdfService::buildBytes(fullCompany(), broken)));
    EXPECT_EQ(JobCardPdfService::fileName(fullCard()), "Job_Card_7d0c2a51-1f7e-4c35-9a55-3c2f0c9b1e42.pdf");
}

TEST_F(JobCardPdfTest, LongDescriptionFlowsOntoPageTwoWithTheSignatureAndBankBoxAfterIt)
{
    JobCard card = fullCard();
    QString description;
    // Adds numbered sentences until the text reaches 6000 characters, which takes 106 steps,
    // enough to overflow the first page.
    for (int i = 1; description.size() < 6000; ++i)
        description += QStringLiteral("Step %1: checked the pressure valve and the pipe joints. ").arg(i);
    // Marks the very end, so its page tells where the description finishes.
    description += QStringLiteral("FINAL-STEP");
    card.workDescription = description;
    const QByteArray pdf = test::runTask(JobCardPdfService::buildBytes(fullCompany(), card));
    const QStringList pages = pagesOf(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Work Description"));
    EXPECT_TRUE(pages[0].contains("Step 1: checked"));
    EXPECT_FALSE(pages[0].contains("FINAL-STEP"));
    EXPECT_TRUE(pages[1].contains("FINAL-STEP"));
    EXPECT_TRUE(pages[1].contains("Additional Notes"));
    EXPECT_TRUE(pages[1].contains("Digital Signature"));
    EXPECT_TRUE(pages[1].contains("First National Bank"));
    // Nothing of the description is lost between the pages.
    const QString both = flat(pages.join(' '));
    // Runs until the description has no step with that number. The colon keeps step 1 from being
    // found in step 10.
    for (int i = 1; description.contains(QStringLiteral("Step %1:").arg(i)); ++i)
        ASSERT_TRUE(both.contains(QStringLiteral("Step %1: checked").arg(i))) << i;

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(pdf);
    // The document is loaded by file name, so the buffered bytes have to be on disk first.
    file.flush();
    QPdfDocument document;
    ASSERT_EQ(document.load(file.fileName()), QPdfDocument::Error::None);
    const QDir dir(QStringLiteral(KESTREL_TEST_ARTIFACTS));
    for (int i = 0; i < document.pageCount(); ++i) {
        const QImage page = document.render(i, (document.pagePointSize(i) * 1.5).toSize());
        EXPECT_TRUE(page.save(dir.filePath(QStringLiteral("job_card_long_page%1.png").arg(i + 1))));
    }
    QTemporaryFile single;
    ASSERT_TRUE(single.open());
    single.write(test::runTask(JobCardPdfService::buildBytes(fullCompany(), fullCard())));
    single.flush();
    // Loads the one-page card into the same QPdfDocument, replacing the long one whose pictures
    // are already saved.
    ASSERT_EQ(document.load(single.fileName()), QPdfDocument::Error::None);
    EXPECT_TRUE(document.render(0, (document.pagePointSize(0) * 1.5).toSize())
                    .save(dir.filePath(QStringLiteral("job_card_page1.png"))));
}

} // namespace
} // namespace kestrel

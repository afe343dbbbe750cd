// The preview dialog offscreen with its share and print seams: template menu, acceptance toggle,
// share with the print dialog as fallback, a preview closed while building, the automatic share,
// keys and size.
#include "app/desktop/file_share_service.h"
#include "app/rendering/doc_style.h"
#include "app/rendering/document_pdf.h"
#include "app/rendering/document_preview_dialog.h"
#include "tests/support/pdf_text.h"
#include "tests/support/run_task.h"
#include "tools/render_samples/sample_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QCoroSignal>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Makes a small A4 document whose pages read "<text> page <n>", so a test can tell from the
// extracted text which build it is looking at and whether later pages came along.
QByteArray pdfSaying(const QString &text, int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, and with no margins the origin is the
        // sheet's corner; the 595 wide band therefore spans the A4 width.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            // The writer already stands on its first page, so a call for page 1 would leave a
            // blank sheet in front.
            if (page > 1)
                writer.newPage();
            painter.fillRect(QRectF(0, 0, 595, 90), QColor(0x1e, 0x3a, 0x5f));
            painter.setPen(Qt::black);
            painter.setFont(QFont(QStringLiteral("Liberation Sans"), 14));
            painter.drawText(QPointF(40, 140), QStringLiteral("%1 page %2").arg(text).arg(page));
        }
    }
    // Read after the inner block because the PDF is completed when the painter ends; before that
    // the buffer would hold an unfinished file.
    return buffer.data();
}

// Two builds of one document differ only in their creation stamp when a second passes between them.
QByteArray withoutCreationStamp(QByteArray pdf)
{
    // The 14 characters after this mark are year, month, day, hour, minute and second. Zeros of
    // the same length replace them, so byte offsets in the file stay valid. A file without the
    // mark comes back unchanged.
    const QByteArray mark("/CreationDate (D:");
    const qsizetype at = pdf.indexOf(mark);
    if (at >= 0)
        pdf.replace(at + mark.size(), 14, QByteArray(14, '0'));
    return pdf;
}

QString templateName(DocTemplate docTemplate)
{
    return DocTemplates::info(docTemplate).displayName;
}

class DocumentPreviewDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(1440, 900);
        host.show();
        QApplication::setActiveWindow(&host);
        // The focus and key tests depend on an active window, so setup stops here if the platform
        // doesn't grant it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // The share sheet is set statically and the lambda holds this fixture, so TearDown has to
        // take it out again before the fixture dies.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            if (shareFails)
                throw std::runtime_error("no share sheet here");
            // The file is read while the request is being handled, so the checks don't depend on
            // it still existing afterwards. sharedBytes and shared grow together and match by
            // index.
            QFile file(request.filePath);
            file.open(QIODevice::ReadOnly);
            sharedBytes.append(file.readAll());
            shared.append(request);
            co_return;
        });
        // Stands in for the print dialog, which would otherwise wait for a user. PDF and job name
        // are kept at matching indexes.
        DocumentPreviewDialog::setPrintPresenter([this](QWidget *, QByteArray pdf, QString jobName) -> QCoro::Task<> {
            printedBytes.append(pdf);
            printJobs.append(jobName);
            co_return;
        });
    }
    void TearDown() override
    {
        // The seams are put back first, so closing a leftover preview can't reach lambdas of this
        // fixture. The QPointer is null if the dialog has already gone.
        FileShareService::setShareSheet({});
        DocumentPreviewDialog::restorePrintPresenter();
        if (dialog)
            dialog->closePreview();
    }

    // Describes a quote whose company template is Emerald Brief. Its build function produces two
    // pages naming the template and the acceptance state, so the text of the preview shows which
    // arguments reached the build.
    DocumentPreviewSetup setup(const QString &number = QStringLiteral("Q2025-0007"))
    {
        DocumentPreviewSetup result;
        result.docType = QStringLiteral("Quote");
        result.number = number;
        result.companyTemplate = DocTemplate::EmeraldBrief;
        result.build = [this](DocTemplate docTemplate, bool acceptance) -> QCoro::Task<QByteArray> {
            // Noted before the hold and failure checks, so the list also contains builds that are
            // still waiting or end in an exception.
            builds.append({docTemplate, acceptance});
            // Held until the test lets go (a timer's own signal cannot be awaited cleanly).
            while (holdBuilds)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Tested after the hold, so a build can be kept waiting and then made to fail.
            if (failBuilds)
                throw std::runtime_error("Logo server unreachable");
            co_return pdfSaying(templateName(docTemplate) + (acceptance ? " with acceptance" : " without acceptance"),
                                2);
        };
        return result;
    }

    // The host becomes the parent and owner; dialog merely watches. A second call points it at the
    // new preview.
    DocumentPreviewDialog *open(DocumentPreviewSetup given)
    {
        dialog = new DocumentPreviewDialog(std::move(given), &host);
        return dialog;
    }
    // Waits for a finished build and a loaded document. Tests call it straight after a click, so
    // it relies on isBuilding turning true within that click; otherwise the old page would satisfy
    // it at once. After a failed first build no page is loaded and it would run into the timeout.
    bool waitForPreview()
    {
        // Generous: under the sanitizers on a busy machine a page takes seconds to build and load.
        return QTest::qWaitFor([this] { return dialog && !dialog->isBuilding() && dialog->document()->pageCount() > 0; },
                               20000);
    }
    // Reads the first page alone; tests that care about page 2 look at the shared bytes.
    QString previewText() const
    {
        return dialog->document()->getAllText(0).text();
    }
    // Finds a control by its object name and gives null for an unknown one. The names are
    // therefore a contract: renaming a control in the dialog makes the tests here dereference
    // null.
    template<typename T>
    T *child(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    // Matches the full visible label and returns null when no entry has it.
    QAction *menuEntry(const QString &label) const
    {
        for (QAction *action : dialog->templateMenu()->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }
    // Grabs the host and not the dialog, so the picture shows the backdrop over the window behind
    // it.
    void savePicture(const QString &name)
    {
        host.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    QWidget host;
    // A QPointer turns null when the dialog is deleted, which lets tests check that a closed
    // preview is really gone.
    QPointer<DocumentPreviewDialog> dialog;
    QList<std::pair<DocTemplate, bool>> builds;
    QList<ShareRequest> shared;
    QList<QByteArray> sharedBytes;
    QList<QByteArray> printedBytes;
    QStringList printJobs;
    bool shareFails = false;
    bool failBuilds = false;
    bool holdBuilds = false;
};

TEST_F(DocumentPreviewDialogTest, OpensOnTheCompanyTemplateOverADimmedWindow)
{
    open(setup());
    ASSERT_TRUE(waitForPreview());
    EXPECT_EQ(dialog->currentTemplate(), DocTemplate::EmeraldBrief);
    EXPECT_EQ(child<QLabel>("documentPreviewTitle")->text(), QStringLiteral("QUOTE Q2025-0007"));
    EXPECT_EQ(dialog->document()->pageCount(), 2);
    EXPECT_TRUE(previewText().contains(QStringLiteral("Emerald Brief with acceptance")));
    EXPECT_EQ(dialog->geometry(), host.rect());
    EXPECT_EQ(dialog->panel()->width(), 860);
    QTest::qWait(300);
    savePicture(QStringLiteral("document_preview_dialog.png"));
    // The backdrop is black at 54 % over the window's own ground.
    const QImage picture = host.grab().toImage();
    const QColor corner = picture.pixelColor(4, 4);
    // Black at 54 % leaves 46 % of the ground: even pure white, 255, comes out near 117. The point
    // (4, 4) lies well outside the panel, which is 860 wide in a window of 1440.
    EXPECT_LT(corner.lightness(), 130);

    host.resize(860, 700);
    // The panel takes the window width less 32, held between 320 and 860: 860 gives 828, 300 would
    // give 268 and is raised to 320, and 2000 is cut to 860.
    EXPECT_EQ(dialog->panel()->width(), 828);
    host.resize(300, 600);
    EXPECT_EQ(dialog->panel()->width(), 320);
    EXPECT_EQ(DocumentPreviewDialog::panelWidth(2000), 860);
    EXPECT_EQ(shared.size(), 0); // nothing leaves without asking
}

TEST_F(DocumentPreviewDialogTest, MenuAndAcceptanceRebuildAndKeepEachOther)
{
    open(setup());
    ASSERT_TRUE(waitForPreview());
    EXPECT_TRUE(menuEntry(QStringLiteral("Emerald Brief"))->isChecked());
    ASSERT_EQ(dialog->templateMenu()->actions().size(), 8);
    EXPECT_EQ(child<QToolButton>("documentPreviewTemplates")->toolTip(), QStringLiteral("Switch template"));

    auto *acceptance = child<QPushButton>("documentPreviewAcceptance");
    // The tip names what the next click will do, and it flips at the click itself, before the
    // rebuilt page arrives.
    EXPECT_EQ(acceptance->toolTip(), QStringLiteral("Hide client acceptance"));
    acceptance->click();
    EXPECT_EQ(acceptance->toolTip(), QStringLiteral("Show client acceptance"));
    ASSERT_TRUE(waitForPreview());
    EXPECT_TRUE(previewText().contains(QStringLiteral("Emerald Brief without acceptance")));

    menuEntry(QStringLiteral("Corporate Elite"))->trigger();
    ASSERT_TRUE(waitForPreview());
    EXPECT_TRUE(previewText().contains(QStringLiteral("Corporate Elite without acceptance")));
    EXPECT_TRUE(menuEntry(QStringLiteral("Corporate Elite"))->isChecked());
    EXPECT_FALSE(menuEntry(QStringLiteral("Emerald Brief"))->isChecked());
    // The last build must carry both choices: the new template and the acceptance state set
    // earlier.
    EXPECT_EQ(builds.last(), std::make_pair(DocTemplate::Corporate, false));
    QTest::qWait(300); // pages render on their own thread
    savePicture(QStringLiteral("document_preview_dialog_corporate.png"));
}

TEST_F(DocumentPreviewDialogTest, TemplateMenuWorksByKeyboard)
{
    DocumentPreviewSetup given = setup();
    // A requested template goes before the company's own, so this preview starts on Corporate
    // although setup names Emerald Brief.
    given.requestedTemplate = DocTemplate::Corporate;
    open(given);
    ASSERT_TRUE(waitForPreview());
    auto *button = child<QToolButton>("documentPreviewTemplates");
    button->setFocus();
    // Scheduled before the key press because an open menu can hold the caller in its own event
    // loop; the keys for the menu then have to come from inside that loop.
    QTimer::singleShot(50, [this] {
        QMenu *menu = dialog->templateMenu();
        menu->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath("document_preview_template_menu.png"));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->currentTemplate() != DocTemplate::Corporate; }));
    EXPECT_EQ(dialog->currentTemplate(), DocTemplate::ExecutiveNavy);

    // Tab stays inside the preview: past the close button it comes round to the template menu.
    auto *close = child<QPushButton>("documentPreviewClose");
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), close);
}

TEST_F(DocumentPreviewDialogTest, SharesTheShownBytesUnderTheDocumentsName)
{
    open(setup());
    ASSERT_TRUE(waitForPreview());
    child<QPushButton>("documentPreviewShare")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.size() == 1; }));
    EXPECT_EQ(shared[0].displayName, QStringLiteral("Quote_Q2025-0007.pdf"));
    EXPECT_EQ(shared[0].subject, QStringLiteral("Quote Q2025-0007"));
    // Looks for page 2, so a share cut off after the first page would fail.
    EXPECT_TRUE(PdfText(sharedBytes[0]).all().contains(QStringLiteral("Emerald Brief with acceptance page 2")));
    EXPECT_TRUE(printJobs.isEmpty());

    // The shortcuts are sent to the panel, not to a button, so they have to work without a
    // particular control being pressed.
    QTest::keyClick(dialog->panel(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.size() == 2; }));
    QTest::keyClick(dialog->panel(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return printJobs.size() == 1; }));
    EXPECT_EQ(printJobs[0], QStringLiteral("Quote_Q2025-0007.pdf"));
    EXPECT_EQ(PdfText(printedBytes[0]).pageCount(), 2);
}

TEST_F(DocumentPreviewDialogTest, FailedShareOpensThePrintDialogWithTheSameDocument)
{
    shareFails = true;
    open(setup());
    ASSERT_TRUE(waitForPreview());
    child<QPushButton>("documentPreviewShare")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return printJobs.size() == 1; }));
    EXPECT_EQ(printJobs[0], QStringLiteral("Quote_Q2025-0007.pdf"));
    EXPECT_TRUE(PdfText(printedBytes[0]).all().contains(QStringLiteral("Emerald Brief with acceptance")));
    // Falling back to printing must leave the preview open.
    EXPECT_TRUE(dialog);
}

TEST_F(DocumentPreviewDialogTest, ClosingWhileAShareBuildsSharesAndPrintsNothing)
{
    open(setup());
    ASSERT_TRUE(waitForPreview());
    // Set once the first preview is up, so it is the build started by the share that hangs.
    holdBuilds = true;
    QPointer<DocumentPreviewDialog> watched = dialog;
    child<QPushButton>("documentPreviewShare")->click();
    QTest::keyClick(dialog->panel(), Qt::Key_Escape);
    // The preview counts as closed at once, while the object still exists; its deletion is checked
    // further down, after the event loop has run.
    EXPECT_TRUE(watched->isClosed());
    holdBuilds = false;
    // The held build looks at the flag about every 5 ms, so 100 ms is enough for it to finish and
    // for a wrong share or print to show up.
    QTest::qWait(100);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_TRUE(printJobs.isEmpty());
    EXPECT_FALSE(watched); // gone once closed

    // The same with a share that would fail: no print dialog for a closed preview.
    shareFails = true;
    open(setup());
    holdBuilds = true;
    child<QPushButton>("documentPreviewShare")->click();
    child<QPushButton>("documentPreviewClose")->click();
    holdBuilds = false;
    QTest::qWait(100);
    EXPECT_TRUE(printJobs.isEmpty());
}

TEST_F(DocumentPreviewDialogTest, AutoShareSharesOnceByItself)
{
    DocumentPreviewSetup given = setup(QStringLiteral("Preview"));
    given.autoShare = true;
    open(given);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.size() == 1; }));
    EXPECT_EQ(shared[0].displayName, QStringLiteral("Quote_Preview.pdf"));
    EXPECT_EQ(child<QLabel>("documentPreviewTitle")->text(), QStringLiteral("QUOTE Preview"));
    // The wait gives a second automatic share time to appear before the count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(shared.size(), 1);
}

TEST_F(DocumentPreviewDialogTest, ShowDocumentPreviewCompletesWhenTheBackdropIsPressed)
{
    bool done = false;
    // The flag is passed as a pointer and not captured: parameters are kept in the coroutine's own
    // frame, while captures live in the lambda object.
    const auto waitForClose = [](QWidget *window, DocumentPreviewSetup given, bool *closed) -> QCoro::Task<> {
        co_await showDocumentPreview(window, std::move(given));
        *closed = true;
    };
    QCoro::Task<> waiting = waitForClose(&host, setup(), &done);
    // No event loop has run yet, so showDocumentPreview must create the dialog before it first
    // suspends.
    dialog = host.findChild<DocumentPreviewDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitForPreview());
    // With a panel of 860 centred in 1440, about 290 pixels are free on either side, so this click
    // lands on the backdrop.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
}

TEST_F(DocumentPreviewDialogTest, FailedBuildShowsItsReasonInPlaceOfThePage)
{
    failBuilds = true;
    open(setup());
    // waitForPreview would be wrong here, as it also asks for a loaded page and a failed build
    // brings none.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->isBuilding(); }));
    auto *failure = child<QLabel>("documentPreviewFailure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), QStringLiteral("Logo server unreachable"));
    // With no document built, export must do nothing; in particular it must not hand an empty job
    // to the print presenter.
    child<QPushButton>("documentPreviewExport")->click();
    QTest::qWait(50);
    EXPECT_TRUE(printJobs.isEmpty());
    EXPECT_FALSE(dialog->isClosed());
}

// The whole road: the caller's arguments become the laid-out quote, shown, printed and shared alike.
TEST_F(DocumentPreviewDialogTest, PicturesOfAQuoteFromTheCallersArguments)
{
    DocumentInputs quote = samples::sampleQuote();
    for (DocPreviewItem &item : quote.items)
        item.imagePath.reset(); // no storage behind this test
    // Carries the values that showDocumentPreview doesn't take as separate arguments.
    DocumentPreviewOptions options;
    options.clientVatNumber = quote.clientVatNumber;
    options.depositMode = quote.depositMode;
    options.depositAmount = quote.depositAmount;
    options.templ = DocTemplate::Corporate;
    const auto open = [](QWidget *window, DocumentInputs inputs, DocumentPreviewOptions given) -> QCoro::Task<> {
        // These go by position, so the checks for the number and the client's name on the page
        // also guard against arguments in the wrong order.
        co_await showDocumentPreview(window, inputs.clientAddress, inputs.clientEmail, inputs.clientName,
                                     inputs.issueDate, inputs.number, inputs.depositPercent, inputs.discountPercent,
                                     inputs.docType, inputs.items, inputs.notes, inputs.termDate, given);
    };
    QCoro::Task<> waiting = open(&host, quote, options);
    dialog = host.findChild<DocumentPreviewDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitForPreview());
    const QString shown = previewText();
    EXPECT_TRUE(shown.contains(quote.number)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(quote.clientName));
    QTest::qWait(400);
    savePicture(QStringLiteral("document_preview_quote.png"));

    child<QPushButton>("documentPreviewExport")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return printJobs.size() == 1; }, 20000));
    EXPECT_EQ(printJobs[0], QStringLiteral("Quote_QUO-2026-0017.pdf"));
    child<QPushButton>("documentPreviewShare")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shared.size() == 1; }, 20000));
    // Print and share may come from separate builds, so the stamps are blanked before the bytes
    // are compared. The last check rules out two files that are equal but lack the content.
    EXPECT_EQ(withoutCreationStamp(sharedBytes[0]), withoutCreationStamp(printedBytes[0]));
    EXPECT_EQ(PdfText(sharedBytes[0]).all(), PdfText(printedBytes[0]).all());
    EXPECT_TRUE(PdfText(sharedBytes[0]).all().contains(quote.clientName));
}

// Every template from the menu: the real page in the template, the dialog's own controls in its accent.
TEST_F(DocumentPreviewDialogTest, PicturesOfEveryTemplateFromTheMenu)
{
    DocumentPreviewSetup given = setup(QStringLiteral("QUO-2026-0017"));
    // Replaces the fixture's build with the real renderer, so the hold and failure flags have no
    // effect and builds stays empty in this test.
    given.build = [](DocTemplate docTemplate, bool acceptance) -> QCoro::Task<QByteArray> {
        DocumentPageInput page = samples::samplePage(samples::sampleQuote(), docTemplate);
        page.showAcceptance = acceptance;
        co_return DocumentPdf::build(page);
    };
    open(given);
    ASSERT_TRUE(waitForPreview());
    // Wording that marks four of the templates; the others are checked for the quote number alone.
    const QMap<DocTemplate, QString> marks = {{DocTemplate::EmeraldBrief, QStringLiteral("We appreciate your trust.")},
                                              {DocTemplate::BurgundyCounsel, QStringLiteral("VALID UNTIL")},
                                              {DocTemplate::MidnightBlueprint, QStringLiteral("ITEM / SERVICE")},
                                              {DocTemplate::SlateMinimal, QStringLiteral("ESTIMATE")}};
    for (const DocTemplateInfo &info : DocTemplates::all()) {
        SCOPED_TRACE(info.id.toStdString());
        menuEntry(info.displayName)->trigger();
        // Waiting for the switch first keeps waitForPreview from accepting the page of the
        // previous template.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->currentTemplate() == info.value; }));
        ASSERT_TRUE(waitForPreview());
        EXPECT_TRUE(menuEntry(info.displayName)->isChecked());
        const QString shown = previewText().simplified();
        EXPECT_TRUE(shown.contains(QStringLiteral("QUO-2026-0017")));
        if (marks.contains(info.value)) {
            EXPECT_TRUE(shown.contains(marks.value(info.value))) << shown.toStdString();
        }
        // The switch button is drawn in the template's accent.
        const QImage icon = child<QToolButton>("documentPreviewTemplates")->icon().pixmap(22, 22).toImage();
        // One fully opaque pixel of the exact colour is enough. Smoothed edges are blended, so
        // they are skipped by the alpha test, and the loops stop at the first hit.
        bool accentSeen = false;
        for (int y = 0; y < icon.height() && !accentSeen; ++y)
            for (int x = 0; x < icon.width() && !accentSeen; ++x)
                accentSeen = icon.pixelColor(x, y).alpha() == 255 &&
                             icon.pixelColor(x, y).rgb() == DocStyle::of(info.value).accent.rgb();
        EXPECT_TRUE(accentSeen);
        QTest::qWait(300); // pages render on their own thread
        savePicture(QStringLiteral("document_preview_template_%1.png").arg(info.id));
    }
}

TEST(DocumentPreviewNames, FileNamesTitlesAndSamples)
{
    // In file names each forbidden or control character becomes one underscore: INV/2025:01*?
    // turns into INV_2025_01__. Spaces in the type are replaced too, those in the number stay.
    // Titles keep the characters as given, but " preview " is trimmed and written Preview, and an
    // empty number leaves no trailing space.
    const struct {
        QString docType, number, fileName, title;
    } cases[] = {
        {"Quote", "Q2025-0007", "Quote_Q2025-0007.pdf", "QUOTE Q2025-0007"},
        {"Invoice", "INV/2025:01*?", "Invoice_INV_2025_01__.pdf", "INVOICE INV/2025:01*?"},
        {"Tax Invoice", "A\"<b>|\\c\x01", "Tax_Invoice_A__b___c_.pdf", "TAX INVOICE A\"<b>|\\c\x01"},
        {"Quote", " preview ", "Quote_ preview .pdf", "QUOTE Preview"},
        {"Quote", "", "Quote_.pdf", "QUOTE"},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(DocumentPreviewDialog::shareFileName(entry.docType, entry.number), entry.fileName);
        EXPECT_EQ(DocumentPreviewDialog::previewTitle(entry.docType, entry.number), entry.title);
    }
}

} // namespace

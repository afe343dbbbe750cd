// The job card form, page and list, and the project page that files them, against the shared
// stack: the stored rows are checked after what the owner does on each screen.
#include "app/core/app_exception.h"
#include "app/core/supabase_service.h"
#include "app/customers/jobcards/job_cards_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/work/add_job_card_screen.h"
#include "app/customers/work/job_card_detail_screen.h"
#include "app/customers/work/job_cards_screen.h"
#include "app/customers/work/project_detail_screen.h"
#include "app/desktop/file_share_service.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/signature_pad.h"
#include "tests/app/customers/work/work_screens_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace kestrel::test {
namespace {

// Drives the job card form, page and list and the project page through their widgets, then reads
// the rows back with SQL, so a screen that only looks right still fails. A test usually seeds rows
// through the services, opens a route, takes the screen with shown() and acts on it. Saves,
// exports and deletes finish later on the event loop, so a test waits for a message, a location or
// a changed list before it queries. The share sheet and the next dialog answer are set statically,
// outside the screens, and have to be in place before the action that uses them.
class JobCardScreensTest : public WorkScreensTest {
protected:
    void TearDown() override
    {
        // The sheets set in these tests capture local variables by reference. Clearing the sheet
        // before the base teardown keeps later work from calling one whose variables are gone.
        FileShareService::setShareSheet({});
        WorkScreensTest::TearDown();
    }

    // Signs on the full-screen page with two mouse strokes and saves it; gives the drawing box.
    static QSizeF sign(SignaturePad *pad)
    {
        // The size is filled in by the inner lambda and read as soon as openFullScreen() returns,
        // so the strokes and the save have to run inside that call. The shared pointer keeps the
        // value alive for every copy of the two lambdas.
        auto box = std::make_shared<QSizeF>();
        pad->setDialogHook([box](SignatureCaptureDialog *dialog) {
            // A zero timer puts the drawing off until the event loop runs again, after the hook
            // has returned. Passing the dialog as context drops the call if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [dialog, box] {
                *box = dialog->canvas()->canvasSize();
                SignatureCanvas *canvas = dialog->canvas();
                const int w = canvas->width();
                const int h = canvas->height();
                // Positions are fractions of the canvas, so the strokes fit whatever size the page
                // gets: on a canvas 400 wide, 0.15 is x = 60.
                auto at = [w, h](double x, double y) { return QPoint(int(w * x), int(h * y)); };
                QTest::mousePress(canvas, Qt::LeftButton, {}, at(0.15, 0.5));
                // Twelve moves zigzag from x 0.20 to 0.75, with y at 0.30 on odd steps and 0.65 on
                // even ones.
                for (int step = 1; step <= 12; ++step)
                    QTest::mouseMove(canvas, at(0.15 + step * 0.05, 0.5 + ((step % 2) ? -0.2 : 0.15)));
                QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(0.75, 0.5));
                // A second press and release makes a separate stroke, lower down and nearly flat.
                QTest::mousePress(canvas, Qt::LeftButton, {}, at(0.2, 0.8));
                QTest::mouseMove(canvas, at(0.5, 0.82));
                QTest::mouseMove(canvas, at(0.8, 0.78));
                QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(0.8, 0.78));
                dialog->save();
            });
        });
        EXPECT_TRUE(pad->openFullScreen());
        return *box;
    }
    // The owner's job cards as stored.
    QByteArray cardCount() const
    {
        // Cards carry a company and not a user, so the join through companies limits the count to
        // this owner and leaves out other rows in the shared stack. The count comes back as text,
        // hence comparisons with "0" or "1".
        return query("select count(*) from job_cards j join companies c on c.id = j.company_id where c.user_id = $1",
                     {owner.id.toUtf8()});
    }
    // Stores a card through the service without the form, always from 08:00 to 12:30, which the
    // detail test reads back as 4h 30m. Without a project id the card is filed under a project
    // named for its day, such as "Job Cards - 2025-03-14".
    static JobCard addCard(const QString &worker, const QDate &day, std::optional<QString> projectId = {})
    {
        return runTask(JobCardsService::add(worker, QStringLiteral("Serviced the pump"),
                                            day.startOfDay(Clock::localZone()), QStringLiteral("08:00"),
                                            QStringLiteral("12:30"), QString(), QString(), projectId));
    }
};

// Each click on save gets one stage further: the required texts, the new project's name, the
// times, the signature, and at last the insert. Moving a check in the form changes which message
// appears first and breaks this order.
TEST_F(JobCardScreensTest, FormChecksInOrderThenStoresTrimmedSignedCard)
{
    open(QStringLiteral("/jobcards/add"));
    auto *form = shown<AddJobCardScreen>();
    ASSERT_NE(form, nullptr);
    auto *project = static_cast<QComboBox *>(form->field(QStringLiteral("project")));
    // The offered name holds the current day, so this relies on the test clock standing at 15
    // March 2025.
    EXPECT_EQ(project->itemText(0), "Create / use Job Cards - 2025-03-15");
    EXPECT_EQ(form->projectChoice(), "auto");

    auto *save = form->findChild<QPushButton *>(QStringLiteral("saveJobCard"));
    QTest::mouseClick(save, Qt::LeftButton);
    // Both empty fields are reported by the same click, not one after the other.
    EXPECT_EQ(form->fieldError(QStringLiteral("worker")), "Required");
    EXPECT_EQ(form->fieldError(QStringLiteral("description")), "Required");

    QTest::keyClicks(form->field(QStringLiteral("worker")), QStringLiteral("  Sipho Nkosi "));
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))
        ->setPlainText(QStringLiteral("  Replaced the geyser valve \n"));
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("notes")))->setPlainText(QStringLiteral("  "));
    // QComboBox emits activated only for a pick made by the user, so the choice is also given to
    // the form directly.
    project->setCurrentIndex(project->findData(QStringLiteral("new")));
    form->setProjectChoice(QStringLiteral("new"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(form->fieldError(QStringLiteral("worker")), "");
    EXPECT_EQ(form->fieldError(QStringLiteral("newProject")), "Enter a project name");
    QTest::keyClicks(form->field(QStringLiteral("newProject")), QStringLiteral("  geyser work "));
    // Capitals are put in while typing but the outer blanks stay in the field. They go only on
    // saving, where the stored name is "Geyser Work".
    EXPECT_EQ(static_cast<QLineEdit *>(form->field(QStringLiteral("newProject")))->text(), "  Geyser Work ");

    // The times come before the signature, and neither writes anything.
    form->setTimes(QTime(9, 0), QTime(9, 0));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("End time must be after start time")));
    form->setTimes(QTime(8, 0), QTime(17, 0));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("A digital signature is required")));
    // Counted after four refused saves, so a row written before the last check would show up here.
    EXPECT_EQ(cardCount(), "0");

    const QSizeF box = sign(form->signaturePad());
    ASSERT_FALSE(form->signature().isEmpty());
    pictures(QStringLiteral("job_card_form"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Job card created")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QLatin1String("/jobcards/")); }));
    const QString id = appRouter->location().mid(QStringLiteral("/jobcards/").size());

    // The columns are joined into one text value and split again on the bar. In SQL, joining null
    // to a text gives null, so coalesce keeps empty notes from wiping out the whole row.
    const QList<QByteArray> row =
        query("select j.worker_name || '|' || j.work_description || '|' || coalesce(j.notes, '') || '|' || j.job_date"
              " || '|' || j.start_time || '|' || j.end_time || '|' || p.name from job_cards j join projects p"
              " on p.id = j.project_id where j.id = $1",
              {id.toUtf8()})
            .split('|');
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row.at(0), "Sipho Nkosi");
    EXPECT_EQ(row.at(1), "Replaced the geyser valve");
    // Notes of two blanks come back empty. Because of the coalesce, a stored null and a stored
    // empty text both pass.
    EXPECT_EQ(row.at(2), "");
    EXPECT_EQ(row.at(3), "2025-03-15");
    EXPECT_EQ(row.at(4), "08:00:00");
    EXPECT_EQ(row.at(5), "17:00:00");
    EXPECT_EQ(row.at(6), "Geyser Work");
    const QImage signature = QImage::fromData(
        QByteArray::fromBase64(query("select signature_base64 from job_cards where id = $1", {id.toUtf8()})), "PNG");
    ASSERT_FALSE(signature.isNull());
    // The picture is as large as the drawing box, with fractions rounded up: a box 300.5 high
    // needs 301 pixels, or its last part would be cut off.
    EXPECT_EQ(signature.size(), QSize(int(std::ceil(box.width())), int(std::ceil(box.height()))));

    // The page it opens shows the signature, fitted into its box.
    auto *page = shown<JobCardDetailScreen>();
    ASSERT_NE(page, nullptr);
    auto *picture = page->findChild<QLabel *>(QStringLiteral("signatureImage"));
    ASSERT_NE(picture, nullptr);
    EXPECT_LE(picture->pixmap().height(), 120);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("info_Project"))->text(), "Geyser Work");
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("notes")), nullptr); // blanks only: no notes section
    pictures(QStringLiteral("job_card_signed"));
    // The strokes stay between 15% and 80% of the width, so the corner shows bare background. It
    // must be opaque white, since QColor also compares alpha and a transparent corner would
    // differ.
    EXPECT_EQ(signature.pixelColor(0, 0), QColor(Qt::white));
}

// The form is filled in and signed before the session ends, so all its own checks pass and the
// error comes from the saving itself.
TEST_F(JobCardScreensTest, SavingSignedOutShowsTheErrorTextForm)
{
    open(QStringLiteral("/jobcards/add"));
    auto *form = shown<AddJobCardScreen>();
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->field(QStringLiteral("worker")), QStringLiteral("Thandi"));
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))->setPlainText(QStringLiteral("Tiling"));
    sign(form->signaturePad());
    runTask(SupabaseService::signOut());
    form->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Not signed in")));
    // The button has to work again after a failure, or the owner could not retry without losing
    // the typed card.
    EXPECT_TRUE(form->findChild<QPushButton *>(QStringLiteral("saveJobCard"))->isEnabled());
}

TEST_F(JobCardScreensTest, DetailShowsTheCardExportsAndDeletes)
{
    const JobCard card = addCard(QStringLiteral("Lerato"), QDate(2025, 3, 14));
    open(QStringLiteral("/jobcards/") + card.id);
    auto *page = shown<JobCardDetailScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Lerato");
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("headerSubtitle"))->text(), "14 Mar 2025 \u00b7 08:00 - 12:30");
    // From 08:00 to 12:30 is 270 minutes, shown as 4h 30m.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("info_Duration"))->text(), "4h 30m");
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("info_Project"))->text(), "Job Cards - 2025-03-14");
    EXPECT_NE(page->findChild<QLabel *>(QStringLiteral("noSignature")), nullptr);
    // A card without a client gets no client row at all, rather than an empty one.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("info_Client")), nullptr);
    pictures(QStringLiteral("job_card_detail"));

    QStringList offered;
    FileShareService::setShareSheet([&offered](ShareRequest request) -> QCoro::Task<> {
        offered.append(request.displayName);
        co_return;
    });
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    // The sheet is asked while the export is still running, so the name alone is not enough: the
    // busy flag must also have dropped before the next export starts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty() && !page->isExporting(); }));
    EXPECT_EQ(offered, QStringList({QStringLiteral("Job_Card_") + card.id + QStringLiteral(".pdf")}));

    // The next sheet waits for the test, then fails.
    DialogAnswer gate;
    int asked = 0;
    FileShareService::setShareSheet([&gate, &asked](ShareRequest) -> QCoro::Task<> {
        ++asked;
        co_await gate.wait();
        throw AppException(QStringLiteral("No share target"));
    });
    page->exportPdf(JobCardDetailScreen::Export::Share);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }));
    EXPECT_FALSE(page->sendButton()->isEnabled());
    EXPECT_FALSE(page->downloadButton()->isEnabled());
    page->exportPdf(JobCardDetailScreen::Export::Share); // a second press while one runs does nothing
    // Gives a wrongly started second export time to reach the sheet, which would raise the count
    // to 2.
    QTest::qWait(20);
    EXPECT_EQ(asked, 1);
    // The value is not used. Giving it only lets the sheet go on to its throw.
    gate.give(QVariant());
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: No share target")));
    EXPECT_TRUE(page->sendButton()->isEnabled());

    // The answer is set before the dialog is asked for. With "no" the card must still be stored
    // after a short run of the event loop.
    DialogAnswer::setNextAnswer(false);
    page->confirmDelete();
    QTest::qWait(20);
    EXPECT_EQ(cardCount(), "1");
    DialogAnswer::setNextAnswer(true);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("deleteJobCard")), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/jobcards")));
    EXPECT_EQ(cardCount(), "0");

    // Opening the deleted card's address must give a message in place of the card. The page is
    // fetched again because the old pointer belongs to the one left by the delete.
    appRouter->go(QStringLiteral("/jobcards/") + card.id);
    page = shown<JobCardDetailScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("jobCardMessage"))->text(), "Job card not found");
}

// Three cards fall in March and one in February, so the list shows 3 while the stored count is 4.
// The deletes are checked against both numbers.
TEST_F(JobCardScreensTest, ListShowsTheMonthAndDeletesFromMenuAndKeyboard)
{
    addCard(QStringLiteral("Anele"), QDate(2025, 3, 3));
    addCard(QStringLiteral("Bongani"), QDate(2025, 3, 12));
    addCard(QStringLiteral("Chris"), QDate(2025, 3, 12));
    addCard(QStringLiteral("Dineo"), QDate(2025, 2, 27));
    open(QStringLiteral("/jobcards"));
    auto *screen = shown<JobCardsScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->shownWorkers().size(), 3);
    // Later days come first, which puts the card of 3 March last. The two cards of 12 March are
    // not checked for their order.
    EXPECT_EQ(screen->shownWorkers().last(), "Anele");
    // Dots are keyed by day of the month, with one for each card: Bongani and Chris give two on
    // the 12th.
    EXPECT_EQ(screen->dotDays().value(12).size(), 2);
    screen->toggleCalendar();
    screen->tapDay(12);
    EXPECT_EQ(screen->shownWorkers().size(), 2);
    pictures(QStringLiteral("job_cards_list"));
    // A second tap on the chosen day lifts the day filter, so all three March cards return.
    screen->tapDay(12);
    EXPECT_EQ(screen->shownWorkers().size(), 3);
    screen->setMonth(QDate(2025, 2, 1));
    EXPECT_EQ(screen->shownWorkers(), QStringList({"Dineo"}));
    screen->setMonth(QDate(2025, 3, 1));

    auto rows = [&] {
        QCoreApplication::processEvents(); // rows added to a shown list appear once the loop runs
        QList<QWidget *> found;
        // findChildren also returns rows that are hidden, so only the visible ones count as
        // listed.
        for (KtListCard *row : screen->findChildren<KtListCard *>(QStringLiteral("jobCardRow")))
            if (row->isVisible())
                found.append(row);
        return found;
    };
    ASSERT_EQ(rows().size(), 3);
    QWidget *first = rows().front();
    first->setFocus();
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(first, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(cardCount(), "4");
    DialogAnswer::setNextAnswer(true);
    // The rows are looked up afresh, as the list may have been rebuilt since. The last one is
    // Anele's, the oldest in March.
    rightClickChoose(rows().back(), QStringLiteral("Delete\u2026"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownWorkers().size() == 2; }));
    EXPECT_FALSE(screen->shownWorkers().contains(QStringLiteral("Anele")));
    EXPECT_EQ(cardCount(), "3");
}

// One project goes through its page from first task to quote, then a second shows a conversion
// that fails. The budget, client and start date set here are what the page must format.
TEST_F(JobCardScreensTest, ProjectPageCyclesTasksListsCardsAndConverts)
{
    Project project;
    project.name = QStringLiteral("Office fit-out");
    project.budget = 15000;
    project.clientName = QStringLiteral("Acme");
    project.startDate = QDate(2025, 12, 16);
    project.createdAt = Clock::now();
    project = runTask(ProjectsService::add(project));
    addCard(QStringLiteral("Zola"), QDate(2025, 3, 10), project.id);

    open(QStringLiteral("/projects/") + project.id);
    auto *page = shown<ProjectDetailScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("detail_Budget"))->text(), "R15,000.00");
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("detail_Start"))->text(), "Dec 16, 2025");
    // With no tasks yet there is nothing to divide by, and the page must still show 0%.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("progressText"))->text(), "0% complete");
    EXPECT_EQ(page->findChildren<KtListCard *>(QStringLiteral("jobCardRow")).size(), 1);

    // Add Task: blanks add nothing; a title is stored trimmed.
    for (const char *typed : {"   ", "  Lay carpet "}) {
        page->addTask();
        FormDialog *dialog = nullptr;
        // The dialog is not assumed to be there when addTask() returns, so it is looked up until
        // it is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = page->findChild<FormDialog *>(QStringLiteral("addTaskDialog"));
            return dialog && dialog->isVisible();
        }));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("taskTitleField"));
        QTest::keyClicks(field, QString::fromLatin1(typed));
        QTest::keyClick(field, Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return !page->findChild<FormDialog *>(QStringLiteral("addTaskDialog")); });
    }
    // Exactly one task after both rounds shows that the blank title was dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->project() && page->project()->tasks.size() == 1; }));
    EXPECT_EQ(page->project()->tasks.front().title, "Lay carpet");

    // Click, then Space on the focused icon, then twice more: round to "todo" again.
    const QStringList expected{"in_progress", "review", "done", "todo"};
    for (int step = 0; step < expected.size(); ++step) {
        // The icon is looked up on every step, since a status change may rebuild the task row and
        // leave an old pointer dangling.
        auto *icon = page->findChild<KtIconButton *>(QStringLiteral("taskStatusIcon"));
        ASSERT_NE(icon, nullptr);
        if (step % 2 == 0) {
            QTest::mouseClick(icon, Qt::LeftButton);
        } else {
            icon->setFocus();
            QTest::keyClick(icon, Qt::Key_Space);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->project()->tasks.front().status == expected.at(step); }));
        if (expected.at(step) == QLatin1String("done")) {
            // The only task is done, so 1 of 1 gives 100%.
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("progressText"))->text(), "100% complete");
            pictures(QStringLiteral("project_detail"));
        }
    }

    page->convert(QStringLiteral("quote"));
    // Checked with no wait in between: the button must be off by the time convert() returns, or a
    // quick second choice could slip in.
    EXPECT_FALSE(page->convertButton()->isEnabled());
    page->convert(QStringLiteral("quote")); // a second choice while one runs is ignored
    EXPECT_TRUE(waitForMessage(QStringLiteral("Quote created")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QLatin1String("/quotes/")); }));
    EXPECT_TRUE(appRouter->location().endsWith(QLatin1String("/edit")));
    // Two calls were made, and a single quote linked to the project proves that the second did
    // nothing.
    EXPECT_EQ(query("select count(*) from quotes where source_project_id = $1", {project.id.toUtf8()}), "1");

    // A project gone meanwhile: the conversion says why and the menu works again.
    Project gone;
    gone.name = QStringLiteral("Short-lived");
    gone.createdAt = Clock::now();
    gone = runTask(ProjectsService::add(gone));
    appRouter->go(QStringLiteral("/projects/") + gone.id);
    page = shown<ProjectDetailScreen>();
    ASSERT_NE(page, nullptr);
    // The page must have loaded the project before it is deleted, so that the error comes from the
    // conversion and not from opening the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->project().has_value(); }));
    runTask(ProjectsService::delete_(gone.id));
    page->convert(QStringLiteral("invoice"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Project not found")));
    EXPECT_TRUE(page->convertButton()->isEnabled());
    // The failed conversion must not leave an invoice behind.
    EXPECT_EQ(query("select count(*) from invoices where source_project_id = $1", {gone.id.toUtf8()}), "0");

    // Deleting the project keeps its signed cards.
    runTask(ProjectsService::delete_(project.id));
    // Zola's card survives with its project id set to null, so the count is made on cards without
    // a project.
    EXPECT_EQ(query("select count(*) from job_cards j join companies c on c.id = j.company_id"
                    " where c.user_id = $1 and j.project_id is null",
                    {owner.id.toUtf8()}),
              "1");
}

} // namespace
} // namespace kestrel::test

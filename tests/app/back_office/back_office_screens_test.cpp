// The expense editor, the expense list and the funds screen in a router view against the shared
// stack: what the owner types lands in the tables, receipts come and go in storage, and each screen
// is saved as a picture at the desktop width and at the narrow one.
#include "app/back_office/back_office_routes.h"
#include "app/back_office/expenses/add_expense_screen.h"
#include "app/back_office/expenses/expense_list_model.h"
#include "app/back_office/expenses/expenses_screen.h"
#include "app/back_office/expenses/expenses_service.h"
#include "app/back_office/funds/deposit_dialog.h"
#include "app/back_office/funds/funds_screen.h"
#include "app/back_office/hr_service.h"
#include "app/ui/image_file_dialog.h"
#include "app/ui/labelled_field.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/settings/settings_provider.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using router::Route;
using router::RouteState;
using test::runTask;
using test::StackEnv;

// Takes the links the program opens in place of the desktop's browser.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls a URL handler by the name of its slot, so "open" must match the slot below exactly
    // and the class needs Q_OBJECT. Both schemes are taken, so it does not matter which one the
    // backend uses.
    LinkCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~LinkCatcher() override
    {
        // The handlers are registered for the whole process, so they are taken out again with the
        // object that receives the links.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> links;

public Q_SLOTS:
    void open(const QUrl &url) { links << url; }
};

// The claims of a signed link's token.
QJsonObject tokenClaims(const QUrl &link)
{
    // A signed token has three parts joined by dots, and the middle one holds the claims as JSON
    // in the URL form of base64. The signature is not checked. A link without a token gives an
    // empty object.
    const QString token = QUrlQuery(link).queryItemValue(QStringLiteral("token"));
    const QByteArray payload = token.section(QLatin1Char('.'), 1, 1).toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).object();
}

// Gives each test a new owner, a company and a temporary folder, and builds the router and its
// view when the first screen is opened. Helpers look past the app into the tables and the storage,
// so a test can compare what the screen says with what was really kept.
class BackOfficeScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        session = std::make_unique<test::AppBackendSession>(StackEnv::get().backendUrl, StackEnv::get().anonKey);
        // The owner has to be signed in before the company lookup, which works on the current
        // session.
        session->signUpOwner(QStringLiteral("bo-screens"));
        companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    }

    void TearDown() override
    {
        // The view refers to the router, so it goes before it. The settings provider is disposed
        // of while the session still exists, and the timing scale is restored because it applies
        // to the whole process.
        view.reset();
        appRouter.reset();
        disposeSettingsProvider();
        session.reset();
        UiTiming::setScale(1);
    }

    // Builds the router on the first call and navigates on later ones. It waits for the location
    // and the page type but not for the screen's data, so tests wait for isLoading themselves
    // where it matters.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = backOfficeRoutes();
            // An empty widget is enough for the dashboard, so a screen that navigates there finds
            // a route.
            options.routes.push_back(Route::path(QStringLiteral("/dashboard"), [](const RouteState &) { return new QWidget; }));
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
        } else {
            appRouter->go(location);
        }
        // Both conditions are needed: the location alone could change before the page does, and
        // the page type alone would accept an earlier page of the same type.
        EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == location && current<Screen>(); }));
        return current<Screen>();
    }

    template <typename Screen>
    Screen *current() const
    {
        // The cast gives null when another type of page is showing, which lets the same call serve
        // as a check and as a getter.
        return qobject_cast<Screen *>(view->currentPage());
    }

    QString message() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    // The view at the desktop size and at the narrow width, under `name`_wide/_narrow.png.
    void savePictures(const QString &name)
    {
        const QDir folder(QStringLiteral(KESTREL_TEST_ARTIFACTS));
        for (const auto &[suffix, width] : {std::pair{"wide", 1440}, std::pair{"narrow", 860}}) {
            view->resize(width, 920);
            // Layout after a resize is done through events, so they are handled before the grab
            // and once more after the width is restored.
            QApplication::processEvents();
            view->grab().save(folder.filePath(name + QLatin1Char('_') + QLatin1String(suffix) + ".png"));
        }
        view->resize(1440, 920);
        QApplication::processEvents();
    }

    // A small picture file the picker hands over.
    QString receiptFile(const QString &name, Qt::GlobalColor colour)
    {
        // The format is passed to save explicitly, so the file is a PNG whatever its name ends in.
        // The files live in the fixture's temporary folder, which is deleted with the fixture.
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    static bool objectExists(const QString &path)
    {
        // Asks the storage table itself as a superuser, so the answer depends neither on the
        // screen nor on the signed-in owner's access. The name is the object's path within the
        // bucket.
        return test::superuserQuery("select count(*) from storage.objects where bucket_id = 'compliance-docs' and name = $1",
                                    {path.toUtf8()})
                   .toInt()
               == 1;
    }

    QJsonObject expenseRow(const QString &id) const { return test::superuserRow(QStringLiteral("expenses"), "id", id); }

    static void setText(LabelledField *field, const QString &text)
    {
        // Clearing first matters because key clicks insert at the cursor and would otherwise
        // extend the existing text.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    std::unique_ptr<test::AppBackendSession> session;
    QString companyId;
    QTemporaryDir files;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(BackOfficeScreensTest, EditorSavesTheTypedExpenseWithTheLastPickedReceipt)
{
    auto *editor = open<AddExpenseScreen>(QStringLiteral("/finance/expenses/add"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "Add Expense");
    EXPECT_EQ(editor->saveButton()->label(), "Add Expense");

    // Field rules: nothing typed, then an amount that is no amount.
    editor->saveButton()->click();
    EXPECT_EQ(editor->descriptionField()->error(), "Required");
    EXPECT_EQ(editor->amountField()->error(), "Required");
    setText(editor->descriptionField(), QStringLiteral("Toll fees"));
    setText(editor->amountField(), QStringLiteral("abc"));
    editor->saveButton()->click();
    EXPECT_EQ(editor->amountField()->error(), "Enter a valid amount");
    EXPECT_FALSE(editor->isSaving());

    // A cancelled pick changes nothing; a second pick replaces the first upload, which goes.
    ImageFileDialog::setNextFileName(QString());
    editor->uploadButton()->click();
    EXPECT_FALSE(editor->isUploading());
    EXPECT_FALSE(editor->receiptPath());
    ImageFileDialog::setNextFileName(receiptFile(QStringLiteral("Lunch bill (1).PNG"), Qt::darkGreen));
    editor->uploadButton()->click();
    // The upload runs in the background. Waiting for the end of it and for a path tells a finished
    // upload from a failed one, which would leave no path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isUploading() && editor->receiptPath(); }, 10000));
    EXPECT_EQ(message(), "Receipt uploaded");
    const QString first = *editor->receiptPath();
    // The object's path begins with the company id. The space and both brackets of the file name
    // each become an underscore, so "Lunch bill (1).PNG" ends as "Lunch_bill__1_.PNG".
    EXPECT_TRUE(first.startsWith(companyId + '/')) << first.toStdString();
    EXPECT_TRUE(first.endsWith("-Lunch_bill__1_.PNG")) << first.toStdString();
    ImageFileDialog::setNextFileName(receiptFile(QStringLiteral("till.png"), Qt::darkBlue));
    editor->uploadButton()->click();
    // A path exists already from the first upload, so here the wait is for a different one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isUploading() && editor->receiptPath() != first; }, 10000));
    const QString second = *editor->receiptPath();
    // The old object is removed separately from the new upload, so its disappearance gets a wait
    // of its own, while the new object must be there already.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !objectExists(first); }, 5000)) << "the replaced upload is removed";
    EXPECT_TRUE(objectExists(second));

    // The spaces around the amount are ignored. With VAT claimable, 230 * 15 / 115 gives the 30
    // that is checked in the stored row.
    setText(editor->amountField(), QStringLiteral(" 230 "));
    editor->categoryBox()->setCurrentIndex(editor->categoryBox()->findData(QStringLiteral("travel")));
    editor->vatClaimableBox()->setChecked(true);
    // The date is handed over before the button is clicked and answers the date dialog. The label
    // has day before month and no leading zeros, so 9 March 2024 reads 9/3/2024.
    DialogAnswer::setNextAnswer(QDate(2024, 3, 9));
    editor->dateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->dateButton()->label() == "9/3/2024"; }));
    savePictures(QStringLiteral("expense_editor"));
    editor->saveButton()->click();
    // The editor moves to the list once the save is through. If it stays, the message bar's text
    // is printed, since that is where the reason would show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/finance/expenses"; }, 10000)) << message().toStdString();
    EXPECT_EQ(message(), "Expense added");

    // The row is read back through the service, so each check is about the stored value and not
    // about the form.
    const QList<Expense> stored = runTask(ExpensesService::getAll());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].description, "Toll fees");
    EXPECT_EQ(stored[0].category, "travel");
    EXPECT_EQ(stored[0].amount, 230.0);
    EXPECT_EQ(stored[0].vatAmount, 30.0);
    EXPECT_EQ(stored[0].date.date(), QDate(2024, 3, 9));
    EXPECT_EQ(stored[0].receiptUrl, second);
    EXPECT_TRUE(objectExists(second)) << "a saved receipt stays";
}

TEST_F(BackOfficeScreensTest, EditorEditsAStoredExpenseAndClearsARemovedReceipt)
{
    // The content does not have to be a picture: three bytes are enough to have an object in
    // storage that the expense can point to.
    const QString path = runTask(ExpensesService::uploadReceipt(QByteArray("png"), QStringLiteral("r.png")));
    const Expense stored = runTask(ExpensesService::add(QStringLiteral("office"), QDate(2025, 1, 5).startOfDay(),
                                                        QStringLiteral("Printer ink"), path, false, 1150, 0));

    auto *editor = open<AddExpenseScreen>("/finance/expenses/" + stored.id + "/edit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isLoading(); }, 10000));
    EXPECT_EQ(editor->title(), "Edit Expense");
    // The stored 1150 is shown with two decimals, and the label 5/1/2025 is 5 January, with the
    // day first.
    EXPECT_EQ(editor->amountField()->text(), "1150.00");
    EXPECT_EQ(editor->descriptionField()->text(), "Printer ink");
    EXPECT_EQ(editor->dateButton()->label(), "5/1/2025");
    EXPECT_EQ(editor->receiptPath(), path);
    savePictures(QStringLiteral("expense_editor_stored_receipt"));

    // "Download Receipt" opens a signed link to the stored object that lasts an hour.
    LinkCatcher catcher;
    KTButton *download = nullptr;
    // The button is found by its label among all buttons of the editor, so a changed label shows
    // up as a null pointer in the assertion below.
    for (KTButton *button : editor->findChildren<KTButton *>())
        if (button->label() == "Download Receipt")
            download = button;
    ASSERT_TRUE(download && download->isVisible());
    download->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.links.isEmpty(); }, 10000)) << message().toStdString();
    EXPECT_TRUE(catcher.links[0].path().endsWith(path)) << catcher.links[0].toString().toStdString();
    const QJsonObject claims = tokenClaims(catcher.links[0]);
    // The lifetime is the gap between the times of issue and expiry, 3600 seconds. Comparing the
    // two claims with each other keeps the clock of the machine out of it.
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600) << QJsonDocument(claims).toJson().toStdString();

    // An upload the expense never keeps goes when the editor is left.
    ImageFileDialog::setNextFileName(receiptFile(QStringLiteral("left.png"), Qt::red));
    editor->uploadButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isUploading() && editor->receiptPath() != path; }, 10000));
    const QString abandoned = *editor->receiptPath();
    open<ExpensesScreen>(QStringLiteral("/finance/expenses"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !objectExists(abandoned); }, 5000));
    EXPECT_EQ(expenseRow(stored.id).value("receipt_url").toString(), path);

    // The editor is opened anew, so it starts from the stored receipt and not from the upload
    // given up above.
    editor = open<AddExpenseScreen>("/finance/expenses/" + stored.id + "/edit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isLoading(); }, 10000));
    editor->removeReceipt();
    // A comma between thousands is accepted, so 1,200.50 is stored as 1200.5.
    setText(editor->amountField(), QStringLiteral("1,200.50"));
    editor->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/finance/expenses"; }, 10000)) << message().toStdString();
    EXPECT_EQ(message(), "Expense updated");
    const QJsonObject row = expenseRow(stored.id);
    EXPECT_TRUE(row.value("receipt_url").isNull()) << "Remove clears the stored receipt";
    EXPECT_EQ(row.value("amount").toDouble(), 1200.5);
    // The photo goes from storage separately from the saved row, so the test allows it some time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !objectExists(path); }, 5000)) << "and its photo";

    // An expense that cannot be read is neither overwritten nor added again.
    editor = open<AddExpenseScreen>(QStringLiteral("/finance/expenses/00000000-0000-0000-0000-000000000000/edit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isLoading(); }, 10000));
    // With the load failed, the form holds nothing that belongs to a stored expense, so both
    // saving and uploading must be switched off.
    EXPECT_EQ(editor->loadError(), "Error: Expense not found");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->uploadButton()->isEnabled());
    savePictures(QStringLiteral("expense_editor_not_found"));
}

TEST_F(BackOfficeScreensTest, ListFiltersByCategoryAndDeletesAfterTheQuestion)
{
    // The two expenses differ in category, day and VAT, so that each figure and filter below can
    // be told apart. The later one is listed first, which puts the ink from 5 January at index 1.
    const Expense ink = runTask(ExpensesService::add(QStringLiteral("office"), QDate(2025, 1, 5).startOfDay(),
                                                     QStringLiteral("Printer ink"), std::nullopt, true, 115, 15));
    runTask(ExpensesService::add(QStringLiteral("travel"), QDate(2025, 1, 7).startOfDay(), QStringLiteral("Toll fees"),
                                 std::nullopt, false, 50, 0));
    auto *list = open<ExpensesScreen>(QStringLiteral("/finance/expenses"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading(); }, 10000));
    ExpenseListModel *model = list->model();
    ASSERT_EQ(model->rowCount(), 2);
    // The total is 115 + 50 = 165. The claimable VAT counts just the 15 of the ink, as the toll
    // has none.
    EXPECT_EQ(model->total(), 165.0);
    EXPECT_EQ(model->vatClaimable(), 15.0);
    EXPECT_EQ(model->index(1).data(ExpenseListModel::SubtitleRole).toString(), "office · Jan 5, 2025 · VAT ✓");
    EXPECT_FALSE(list->salaryNotice()->isVisible());
    savePictures(QStringLiteral("expense_list"));

    list->chip(QStringLiteral("travel"))->click();
    // The count is checked right after the click without a wait, so the filter has to work on the
    // rows already loaded.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0).data().toString(), "Toll fees");
    EXPECT_TRUE(list->chip(QStringLiteral("travel"))->isChecked());
    list->chip(QStringLiteral("software"))->click();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(list->findChild<KtEmptyState *>()->isVisible());
    savePictures(QStringLiteral("expense_list_empty_filter"));
    // The filter is taken off again because the deletions below address the ink by its index in
    // the full list.
    list->chip(QStringLiteral("all"))->click();
    ASSERT_EQ(model->rowCount(), 2);

    // Delete key answered Cancel: nothing goes.
    list->listView()->setFocus();
    list->listView()->setCurrentIndex(model->index(1));
    // The answer is set before the key press, since the question takes it as soon as it is asked.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(list->listView(), Qt::Key_Delete);
    // One round of events lets a deletion wrongly set off by the key begin before the row is
    // looked up.
    QTest::qWait(0);
    EXPECT_FALSE(expenseRow(ink.id).isEmpty());

    // Right-click, Delete, answered Delete.
    const QRect row = list->listView()->visualRect(model->index(1));
    // The answer waits here until the Delete entry is triggered and the question is asked.
    DialogAnswer::setNextAnswer(true);
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(), list->listView()->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list->listView()->viewport(), &click);
    QMenu *menu = nullptr;
    // A menu is a window of its own and not a child of the view, so it is searched among the
    // top-level widgets. A hidden menu does not count. The pointer keeps the match because the
    // search returns at once.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if ((menu = qobject_cast<QMenu *>(widget)) && menu->isVisible())
                return true;
        return false;
    }));
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << action->text();
    EXPECT_EQ(labels, QStringList({"Edit", "Delete"}));
    // Triggering the action runs it without a click and leaves the menu open, so the menu is
    // closed separately.
    menu->actions().at(1)->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 1; }, 10000));
    EXPECT_EQ(model->index(0).data().toString(), "Toll fees");
    EXPECT_TRUE(expenseRow(ink.id).isEmpty());
    // The total follows the deletion: without the 115 of the ink, the 50 of the toll is left.
    EXPECT_EQ(model->total(), 50.0);

    // A salary that fell due today shows after the next load, here from F5.
    runTask(HrService::add(QStringLiteral("Ann Dube"), QStringLiteral("ann@example.com"), QStringLiteral("member"),
                           std::nullopt, std::nullopt, 9000.0, true, Clock::now().date().day(), false));
    // A keyboard shortcut is matched in the active window, so the view is made active before F5 is
    // sent.
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    QTest::keyClick(list->listView(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->salaryNotice()->isVisible(); }, 10000));
    // Only the beginning of the notice is compared, so that text after the name does not matter.
    EXPECT_TRUE(list->salaryNotice()->text().startsWith("Salary auto-logged today: Ann Dube"))
        << list->salaryNotice()->text().toStdString();
    savePictures(QStringLiteral("expense_list_salary_notice"));

    // Enter opens the row under the cursor in the editor.
    list->listView()->setCurrentIndex(model->index(0));
    QTest::keyClick(list->listView(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location().endsWith("/edit"); }));
}

TEST_F(BackOfficeScreensTest, FundsLockTheOpeningBalanceOnceAndAddDeposits)
{
    auto *funds = open<FundsScreen>(QStringLiteral("/finance/funds"));
    ASSERT_TRUE(funds);
    // Deposits stay blocked until the opening balance is locked, which is checked again after the
    // save below.
    EXPECT_FALSE(funds->depositButton()->isEnabled());
    savePictures(QStringLiteral("funds_unlocked"));

    // Neither an empty field nor a text that is no amount locks anything.
    funds->saveButton()->click();
    EXPECT_EQ(funds->openingBalanceField()->error(), "Required");
    setText(funds->openingBalanceField(), QStringLiteral("lots"));
    funds->saveButton()->click();
    EXPECT_EQ(funds->openingBalanceField()->error(), "Enter a valid amount");
    // -5 is a valid number, so it passes the field's own check and is refused when saving. The
    // reason therefore arrives in the message bar and not at the field, after a wait.
    setText(funds->openingBalanceField(), QStringLiteral("-5"));
    funds->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !funds->isSaving(); }, 10000));
    EXPECT_EQ(message(), "Error: Exception: Initial balance cannot be negative");
    // The table is asked directly. A company without a settings row, or with the flag unset, reads
    // as false here, which means not locked.
    EXPECT_FALSE(test::superuserRow(QStringLiteral("app_settings"), "company_id", companyId)
                     .value("initial_balance_locked")
                     .toBool());

    // A space between thousands is accepted: "2 500" is stored as 2500 and shown as 2500.00. The
    // enabled deposit button is the sign that the lock is in place.
    setText(funds->openingBalanceField(), QStringLiteral("2 500"));
    funds->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return funds->depositButton()->isEnabled(); }, 10000)) << message().toStdString();
    EXPECT_EQ(message(), "Initial balance saved and locked.");
    EXPECT_FALSE(funds->openingBalanceField()->lineEdit()->isEnabled());
    EXPECT_EQ(funds->openingBalanceField()->text(), "2500.00");
    EXPECT_EQ(funds->saveButton()->label(), "Opening Balance Locked");

    // The dialog is a window of its own, so it is searched among the top-level widgets. The result
    // is null when none becomes visible, and callers assert on it.
    const auto depositDialog = [] {
        DepositDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if ((dialog = qobject_cast<DepositDialog *>(widget)) && dialog->isVisible())
                    return true;
            return false;
        }));
        return dialog;
    };
    // Esc closes without a deposit; an amount of 0 keeps the dialog open; Enter adds.
    funds->depositButton()->click();
    // A QPointer turns null when its object is deleted. That lets the test wait for the closed
    // dialog to be gone without touching freed memory.
    QPointer<DepositDialog> dialog = depositDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->amountField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }));
    funds->depositButton()->click();
    dialog = depositDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->amountField()->lineEdit(), QStringLiteral("0"));
    QTest::keyClick(dialog->amountField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog && dialog->isVisible());
    // The refused 0 is still in the field, and without clearing it the next keys would be added to
    // it.
    dialog->amountField()->lineEdit()->clear();
    QTest::keyClicks(dialog->amountField()->lineEdit(), QStringLiteral("150.5"));
    dialog->methodBox()->setCurrentIndex(2);
    dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("funds_deposit_dialog.png")));
    QTest::keyClick(dialog->amountField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }));
    // The label changes after the deposit is stored and the figures are refreshed. The total is
    // the opening 2500 plus 150.50.
    ASSERT_TRUE(QTest::qWaitFor([&] { return funds->depositedLabel()->text() == "R150.50"; }, 10000));
    EXPECT_EQ(funds->totalLabel()->text(), "R2,650.50");

    // Opening balance and deposits are kept in separate columns, so a deposit must leave the
    // locked 2500 as it was.
    const QJsonObject settings = test::superuserRow(QStringLiteral("app_settings"), "company_id", companyId);
    EXPECT_EQ(settings.value("starting_balance").toDouble(), 2500.0);
    EXPECT_EQ(settings.value("cash_deposit").toDouble(), 150.5);
    EXPECT_TRUE(settings.value("initial_balance_locked").toBool());
    savePictures(QStringLiteral("funds_locked"));
}

} // namespace
} // namespace kestrel

#include "back_office_screens_test.moc"

// The team screens and the ownership register in a router view against the shared stack: what the
// owner types reaches the tables, and what the tables hold reaches the screen.
#include "app/back_office/back_office_routes.h"
#include "app/back_office/compliance/bo_register_screen.h"
#include "app/back_office/compliance/shareholders_service.h"
#include "app/back_office/hr_service.h"
#include "app/back_office/team/add_member_screen.h"
#include "app/back_office/team/companion_code.h"
#include "app/back_office/team/team_screen.h"
#include "app/ui/form_dialog.h"
#include "app/core/supabase_service.h"
#include "app/settings/documents_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;

// Every log line written while it lives, so a test can show a secret never reached one.
class LogCapture {
public:
    // Installing a handler returns the one before it, which is kept so that the destructor can put
    // it back. Messages are recorded and not passed on in the meantime.
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // The list is static because a Qt message handler is a plain function pointer and gets no
    // object to write to.
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    QtMessageHandler m_previous;
};

// Gives each test its own signed-in owner and company on the backend, and one router with its view
// that open builds on first use. Tests drive the widgets as a user would and then read the tables
// through the services to compare.
class BackOfficeScreensTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the sign-up and the company lookup are
    // done by the time the theme is applied.
    BackOfficeScreensTest() { AppTheme::apply(ThemePreset::all().front()); UiTiming::setScale(0); }
    ~BackOfficeScreensTest() override
    {
        // The view was built on a reference to the router, so it goes first. Both go here, while
        // the session member is still alive, because members are destroyed after this body.
        view.reset();
        appRouter.reset();
        // The picker and the timing scale are set through static calls, so they are put back here
        // to keep one test from changing the next.
        BORegisterScreen::setFilePickerForTesting({});
        UiTiming::setScale(1);
    }

    // The first call builds the router with the location as its starting point; later calls
    // navigate within the same router, so a test can move between screens. The result is null when
    // the page is of another type, and since the EXPECT in here does not stop the caller, tests
    // assert on the pointer.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = backOfficeRoutes();
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
        } else {
            appRouter->go(location);
        }
        // Having the right page is not enough, because a screen loads its data after it appears.
        // Waiting until loading ends lets callers check figures and fields at once.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }, 10000)) << location.toStdString();
        return qobject_cast<Screen *>(view->currentPage());
    }

    // Dialogs open some time after the click that asks for them, so they are looked up by object
    // name until one is visible. On a timeout the result can be null or a dialog that is not
    // visible.
    template <typename Dialog = FormDialog>
    Dialog *waitForDialog(const QString &name)
    {
        Dialog *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            found = view->findChild<Dialog *>(name);
            return found && found->isVisible();
        }, 10000)) << name.toStdString();
        return found;
    }

    bool waitForLocation(const QString &location)
    {
        return QTest::qWaitFor([&] { return appRouter->location() == location; }, 10000);
    }

    QString messageBarText() const
    {
        // Without a current message bar the text is empty, so a wait for a message simply goes on
        // until one comes up.
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] { return messageBarText() == text; }, 10000);
    }

    // The screen at the desktop size and at the narrowest width the shell gives it.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            // A resize is laid out through events, so they are handled before the grab; otherwise
            // the picture could show the layout of the previous width.
            QCoreApplication::processEvents();
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        view->resize(1440, 920);
    }

    static void saveDialog(QWidget *dialog, const QString &name)
    {
        QCoreApplication::processEvents();
        dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    static void type(QLineEdit *field, const QString &text)
    {
        // The old text is removed first because key clicks insert at the cursor. Typing by key
        // events takes the same path as a user's input, which setText would bypass.
        field->clear();
        QTest::keyClicks(field, text);
    }

    static QPushButton *button(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

    // The declaration order matters: the session must exist before the owner signs up through it,
    // and the company lookup needs the signed-in owner. Router and view come last and start empty.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("screens"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(BackOfficeScreensTest, MemberEditorRefusesBadInputShowsANewCodeOnceAndClearsEmptiedFields)
{
    LogCapture logs;
    auto *editor = open<AddMemberScreen>(QStringLiteral("/hr/add"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Add Member");
    // The entries are "Not set" and the days 1 to 31, which makes 32, so a day's index equals its
    // number. The test relies on this when it picks index 25 for the 25th and index 0 to clear the
    // day.
    ASSERT_EQ(editor->payDayBox()->count(), 32);
    EXPECT_EQ(editor->payDayBox()->itemText(0), "Not set");
    EXPECT_EQ(editor->payDayBox()->itemText(12), "12th");
    EXPECT_EQ(editor->payDayBox()->itemText(22), "22nd");

    type(editor->fullNameField(), "Thabo Nkosi");
    type(editor->emailField(), "thabo.example.com");
    type(editor->phoneField(), "082 555 0101");
    // The last two characters are capital letters O and not zeros, so the text looks like 12 500
    // but is no number.
    type(editor->salaryField(), "12 5OO");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(editor->fieldError(editor->emailField()), "Valid email required");
    EXPECT_EQ(editor->fieldError(editor->salaryField()), "Enter a valid amount");
    // A field with valid input stays without an error even though the save as a whole is refused.
    EXPECT_EQ(editor->fieldError(editor->fullNameField()), "");
    EXPECT_FALSE(editor->isSaving());
    savePictures("member_editor_errors");

    type(editor->emailField(), "thabo@example.com");
    // A currency sign, a space between thousands and a decimal comma are all accepted; the stored
    // value checked below is 12500.5.
    type(editor->salaryField(), "R 12 500,50");
    editor->payDayBox()->setCurrentIndex(25);
    editor->companionSwitch()->setChecked(true);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    // The new code shows once; Copy puts it on the clipboard and leaves the dialog open.
    FormDialog *dialog = waitForDialog(QStringLiteral("companionCodeDialog"));
    ASSERT_NE(dialog, nullptr);
    // The code is read from the dialog so that the clipboard, the stored row and the edit form can
    // all be compared with what the user saw.
    const QString code = dialog->findChild<QLabel *>(QStringLiteral("companionCode"))->text();
    EXPECT_EQ(code.size(), CompanionCode::kLength);
    for (const QChar c : code)
        EXPECT_TRUE(CompanionCode::alphabet().contains(c));
    saveDialog(dialog, QStringLiteral("member_editor_code_dialog.png"));
    QTest::mouseClick(button(dialog, "copyCode"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(button(dialog, "doneButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForLocation("/hr"));

    // The list is read back through the service and not from the screen, so the checks cover what
    // was stored. The company is new, so exactly one member is expected.
    const QList<TeamMember> stored = runTask(HrService::getAll());
    ASSERT_EQ(stored.size(), 1);
    TeamMember added = stored.front();
    EXPECT_EQ(added.salary, 12500.5);
    EXPECT_EQ(added.payDate, 25);
    EXPECT_EQ(added.companionRef, code);
    EXPECT_TRUE(added.companionAccess);

    // Editing: the stored code shows in the form; emptied fields are cleared, access off keeps the
    // code, and no code dialog comes up.
    editor = open<AddMemberScreen>("/hr/" + added.id + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Edit Member");
    // The form shows whole amounts, so 12500.5 appears as 12501. The salary is left alone from
    // here on, to check that saving does not write the rounded figure back.
    EXPECT_EQ(editor->salaryField()->text(), "12501");
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("companionCode"))->text(), code);
    savePictures("member_editor_edit");
    editor->phoneField()->clear();
    editor->payDayBox()->setCurrentIndex(0);
    editor->companionSwitch()->setChecked(false);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForLocation("/hr"));
    EXPECT_EQ(messageBarText(), "Member updated");
    // Switching access off creates no new code, so a dialog at this point would mean the stored
    // one had been replaced.
    EXPECT_EQ(view->findChild<FormDialog *>(QStringLiteral("companionCodeDialog")), nullptr);
    const TeamMember updated = *runTask(HrService::getById(added.id));
    EXPECT_EQ(updated.phone, std::nullopt);
    EXPECT_EQ(updated.payDate, std::nullopt);
    EXPECT_EQ(updated.salary, 12500.5) << "an untouched salary keeps the cents the form does not show";
    EXPECT_FALSE(updated.companionAccess);
    EXPECT_EQ(updated.companionRef, code);
    // The scan comes after the code was created, shown, copied, loaded and saved again, so the
    // captured lines cover each of those steps.
    for (const QString &line : LogCapture::lines())
        EXPECT_FALSE(line.contains(code)) << "the access code reached a log line";

    // A member that cannot be loaded: the reason shows and the form cannot be saved.
    editor = open<AddMemberScreen>("/hr/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->loadError()->isHidden());
    EXPECT_EQ(editor->loadError()->text(), "Team member not found");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveButton()->label(), "Update Member");
    savePictures("member_editor_not_found");
}

TEST_F(BackOfficeScreensTest, TeamListShowsFiguresAndRowsAndDeletesAfterConfirmation)
{
    auto *screen = open<TeamScreen>(QStringLiteral("/hr"));
    ASSERT_NE(screen, nullptr);
    // The company was just created and has no members, so the figures start from zero.
    EXPECT_EQ(screen->teamSizeText(), "0");
    EXPECT_EQ(screen->payrollText(), "R0.00");
    savePictures("team_list_empty");

    // The three members differ in what the list must tell apart: no department, inactive, and
    // holding a companion code. The active salaries are 9000 and 1500.25, which add up to
    // 10500.25; the inactive 7000 is left out.
    runTask(HrService::add("Ann Dube", "ann@example.com", "admin", std::nullopt, std::nullopt, 9000.0, true, 25, false));
    runTask(HrService::add("Zola Mthembu", "zola@example.com", "member", QString("Field"), std::nullopt, 7000.0, false,
                           std::nullopt, false));
    const TeamMember coded = runTask(HrService::add("Mpho Khumalo", "mpho@example.com", "member", QString("Sales"),
                                                    std::nullopt, 1500.25, true, 1, true));
    // The members were added through the service and not on the screen, so it has to load again
    // before its figures and rows can be checked.
    runTask(screen->load());
    EXPECT_EQ(screen->teamSizeText(), "3");
    EXPECT_EQ(screen->payrollText(), "R10,500.25") << "the inactive member's salary stays out";
    QList<KtListCard *> rows = screen->rows();
    ASSERT_EQ(rows.size(), 3);
    // The rows are expected in the order Zola, Mpho, Ann, which makes Zola the first row that the
    // deletions below act on. Mpho has a department, but the code takes its place in the subtitle,
    // and a missing department reads "No dept".
    const QStringList subtitles = {QStringLiteral("member · Field"), QStringLiteral("member · Code: ") + *coded.companionRef,
                                   QStringLiteral("admin · No dept")};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList texts;
        for (QLabel *label : rows.at(i)->findChildren<QLabel *>())
            texts << (label->toolTip().isEmpty() ? label->text() : label->toolTip()); // full text of an elided line
        EXPECT_TRUE(texts.join('|').contains(subtitles.at(i))) << texts.join('|').toStdString();
    }
    savePictures("team_list");

    // The Delete key asks first; Cancel keeps the member.
    rows.first()->setFocus();
    // The answer is set before the key is pressed, because the question takes it as soon as it is
    // asked.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(rows.first(), Qt::Key_Delete);
    // Pending events are handled before counting, so a deletion wrongly set off by the key has a
    // chance to begin.
    QCoreApplication::processEvents();
    EXPECT_EQ(runTask(HrService::getAll()).size(), 3);

    // A right-click asks with the member's name; Delete removes them and the list reloads.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 20), rows.first()->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(rows.first(), &rightClick);
    // No answer is prepared this time, so the real dialog comes up and its wording can be checked
    // before its button is clicked.
    auto *confirm = waitForDialog<DeleteConfirmationDialog>(QStringLiteral("deleteConfirmationDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(QStringLiteral("deleteDialogMessage"))->text(),
              "Delete Zola Mthembu? This cannot be undone.");
    saveDialog(confirm, QStringLiteral("team_list_delete_dialog.png"));
    QTest::mouseClick(button(confirm, "deleteDialogDelete"), Qt::LeftButton);
    // Deleting and reloading run after the click returns, so the test waits for the new team size
    // before it compares the rows and the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->teamSizeText() == "2"; }, 10000));
    EXPECT_EQ(screen->rows().size(), 2);
    EXPECT_EQ(runTask(HrService::getAll()).size(), 2);
}

TEST_F(BackOfficeScreensTest, OwnershipRegisterAddsShareholdersAndUploadsTheirDocuments)
{
    auto *screen = open<BORegisterScreen>(QStringLiteral("/compliance/bo-register"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->shareholderCount(), 0);
    savePictures("bo_register_empty");

    // Fills in and confirms the dialog without checking the outcome, so the same steps serve for
    // refused and accepted shares. The lambda returns nothing, as ASSERT_NE requires, and a failed
    // assertion leaves only the lambda.
    const auto addThroughDialog = [&](const QString &name, const QString &percent) {
        QTest::mouseClick(view->findChild<KTButton *>(QStringLiteral("addShareholder")), Qt::LeftButton);
        FormDialog *dialog = waitForDialog(QStringLiteral("addShareholderDialog"));
        ASSERT_NE(dialog, nullptr);
        type(dialog->findChild<QLineEdit *>(QStringLiteral("fullName")), name);
        type(dialog->findChild<QLineEdit *>(QStringLiteral("idNumber")), "8001015009087");
        type(dialog->findChild<QLineEdit *>(QStringLiteral("percentage")), percent);
        type(dialog->findChild<QLineEdit *>(QStringLiteral("address")), "12 Long Street, Cape Town");
        // The name is used for two calls, and the second picture overwrites the first, so the
        // saved one shows the share that was accepted.
        if (name == "Lindiwe Zulu")
            saveDialog(dialog, QStringLiteral("bo_register_add_dialog.png"));
        QTest::mouseClick(button(dialog, "confirmAdd"), Qt::LeftButton);
    };

    // A share above 100 is refused with a message. That nothing was stored shows in the next step,
    // where the count becomes 1 and not 2.
    addThroughDialog("Lindiwe Zulu", "150");
    ASSERT_TRUE(waitForMessage("Ownership % must be a number between 1 and 100"));
    addThroughDialog("Lindiwe Zulu", " 60 ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shareholderCount() == 1; }, 10000));
    // The spaces around the typed 60 are dropped. The label shows one decimal, and the property
    // tells whether the shares make a whole: 60 does not, 60 + 40 does.
    EXPECT_EQ(screen->totalLabel()->text(), "60.0%");
    EXPECT_FALSE(screen->totalLabel()->property("complete").toBool());
    addThroughDialog("Pieter van Wyk", "40");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shareholderCount() == 2; }, 10000));
    EXPECT_EQ(screen->totalLabel()->text(), "100.0%");
    EXPECT_TRUE(screen->totalLabel()->property("complete").toBool()) << "green at 100 %";
    // The holder of 60 % comes first in the list. The test also takes the first card to be this
    // holder's and checks the uploaded document under this id.
    const Shareholder largest = screen->shareholders().front();
    EXPECT_EQ(largest.fullName, "Lindiwe Zulu");
    EXPECT_EQ(largest.percentage, 60.0);

    // Upload: the picked file's name is offered, the typed name is stored.
    BORegisterScreen::setFilePickerForTesting([](QWidget *) {
        return std::optional<BORegisterScreen::PickedFile>({QStringLiteral("scan-001.pdf"), QByteArray(1536, 'x')});
    });
    QWidget *card = view->findChildren<QWidget *>(QStringLiteral("shareholderCard")).front();
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("uploadDocument")), Qt::LeftButton);
    FormDialog *upload = waitForDialog(QStringLiteral("uploadDocumentDialog"));
    ASSERT_NE(upload, nullptr);
    QLineEdit *documentName = upload->findChild<QLineEdit *>(QStringLiteral("documentName"));
    EXPECT_EQ(documentName->text(), "scan-001.pdf");
    saveDialog(upload, QStringLiteral("bo_register_upload_dialog.png"));
    // The typed name replaces the one offered, and the spaces around it must be gone in the stored
    // row.
    type(documentName, "  ID copy.pdf ");
    QTest::mouseClick(button(upload, "confirmUpload"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("BO document uploaded successfully."));
    // The screen's own list is checked first and then the table through the service, so a document
    // that was shown but not stored would be noticed.
    const QList<QJsonObject> documents = screen->documentsOf(largest.id);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.front().value("name").toString(), "ID copy.pdf");
    EXPECT_EQ(documents.front().value("category").toString(), "bo_register");
    EXPECT_EQ(documents.front().value("size_bytes").toInt(), 1536);
    EXPECT_EQ(runTask(DocumentsService::getForShareholder(largest.id)).size(), 1);
    // The card is looked up again because the earlier pointer was taken before the upload, and the
    // count must come from the card now on the screen.
    card = view->findChildren<QWidget *>(QStringLiteral("shareholderCard")).front();
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("documentCount"))->text(), "1 document(s)");
    savePictures("bo_register");

    // The documents sheet lists it with its size.
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("viewDocuments")), Qt::LeftButton);
    FormDialog *sheet = waitForDialog(QStringLiteral("shareholderDocumentsDialog"));
    ASSERT_NE(sheet, nullptr);
    // The texts are gathered as a list and matched whole, so the title, the name and the size must
    // each be a label of its own.
    QStringList texts;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Lindiwe Zulu Documents"));
    EXPECT_TRUE(texts.contains("ID copy.pdf"));
    EXPECT_TRUE(texts.contains("1.5 KB"));
    saveDialog(sheet, QStringLiteral("bo_register_documents_dialog.png"));

    // Deleting from the sheet closes it and asks first; the document goes from the list and the table.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("deleteDocument")), Qt::LeftButton);
    auto *confirm = waitForDialog<DeleteConfirmationDialog>(QStringLiteral("deleteConfirmationDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(QStringLiteral("deleteDialogMessage"))->text(), "This action cannot be undone.");
    QTest::mouseClick(button(confirm, "deleteDialogDelete"), Qt::LeftButton);
    // The list on the screen empties some time after the click. Once it has, the table must hold
    // nothing for this shareholder either.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->documentsOf(largest.id).isEmpty(); }, 10000));
    EXPECT_TRUE(runTask(DocumentsService::getForShareholder(largest.id)).isEmpty());

    // A document listed without a stored file offers no download.
    test::superuserQuery("insert into public.documents (company_id, name, category, shareholder_id, storage_path) "
                         "values ($1, 'Certified copy', 'bo_register', $2, 'manual/certified-copy')",
                         {companyId.toUtf8(), largest.id.toUtf8()});
    // The screen cannot know about a row added behind its back, so it loads again before the sheet
    // is opened.
    runTask(screen->load());
    card = view->findChildren<QWidget *>(QStringLiteral("shareholderCard")).front();
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("viewDocuments")), Qt::LeftButton);
    sheet = waitForDialog(QStringLiteral("shareholderDocumentsDialog"));
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("downloadDocument")), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage("This document does not have a downloadable file."));
    // The sheet is closed here so that no dialog is left open when the fixture takes the view
    // down.
    sheet->reject();
}

} // namespace
} // namespace kestrel

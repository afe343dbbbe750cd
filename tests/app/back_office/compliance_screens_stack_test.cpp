// The compliance hub and the document vault in a router view against the shared stack: the hub's
// tiles lead where they say, and what the owner does in the vault reaches the table and storage.
#include "app/back_office/back_office_routes.h"
#include "app/back_office/compliance/compliance_vault_screen.h"
#include "app/back_office/compliance/document_vault_screen.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/settings/documents_service.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;

// Each test signs up its own owner and company on the shared stack, so the row counts below cover
// that company alone. Pages are opened through a real router and view, while the file picker and
// the share sheet are replaced by hooks that tests control.
class ComplianceScreensTest : public ::testing::Test {
protected:
    ComplianceScreensTest()
    {
        // The members are initialised before this body runs, so the owner is signed in and the
        // company exists by now. The theme and the timing scale are set before `open` builds the
        // first widget.
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        // The hook records the request in place of sharing it. It captures `this`, so the
        // destructor has to remove it before the fixture is gone.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            shared.append(request);
            co_return;
        });
    }
    ~ComplianceScreensTest() override
    {
        // The view was built on a reference to the router, so it goes first. Both go before the
        // hooks are cleared, so no page is left that could call them.
        view.reset();
        appRouter.reset();
        DocumentVaultScreen::setFilePickerForTesting({});
        FileShareService::setShareSheet({});
        UiTiming::setScale(1);
    }

    // The first call builds the router and the view at `location`; later calls navigate the same
    // router. Navigation can replace the page, so a pointer from an earlier call should not be
    // used after the next one.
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
        return waitForScreen<Screen>();
    }

    // Waits up to ten seconds for the current page to have the wanted type and to finish loading.
    // A timeout is recorded as a failure but does not stop the test, and the result may then be
    // null, so callers assert on it.
    template <typename Screen>
    Screen *waitForScreen()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }, 10000)) << Screen::staticMetaObject.className();
        // The page is read again here because the pointer inside the wait is local to the lambda.
        return qobject_cast<Screen *>(view->currentPage());
    }

    // Looks the dialog up by object name and type and waits until it is visible. After a timeout
    // the result is null or a dialog that is still hidden, with the failure already recorded.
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

    // Compares the whole text of the current message bar and only returns the outcome, so the
    // caller decides whether a timeout ends the test.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] {
            KtMessageBar *bar = KtMessageBar::current(view.get());
            return bar && bar->text() == text;
        }, 10000);
    }

    // The screen at the desktop size and at the narrowest width the shell gives it.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            // Pending layout and paint events are handled before the grab, so the picture shows
            // the new width.
            QCoreApplication::processEvents();
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // The desktop width is restored, so the steps after a picture run at the size `open` set
        // up.
        view->resize(1440, 920);
    }

    static void saveDialog(QWidget *dialog, const QString &name)
    {
        QCoreApplication::processEvents();
        dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    static QStringList labelTexts(QWidget *widget)
    {
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

    // These are the row widgets on the page. The vault's own `rows()` gives the data behind them
    // as JSON objects, and the tests check both.
    QList<QWidget *> rows() const { return view->findChildren<QWidget *>(QStringLiteral("documentRow")); }

    // Returns the first row whose name label matches exactly, or null if there is none. It relies
    // on every row widget having a `documentName` label. A reload can rebuild the rows, so the
    // tests look a row up again after changing the list.
    QWidget *rowNamed(const QString &name) const
    {
        for (QWidget *row : rows())
            if (row->findChild<QLabel *>(QStringLiteral("documentName"))->text() == name)
                return row;
        return nullptr;
    }

    // Asks the storage table directly as superuser, so the answer does not depend on the owner's
    // access rights or on what the screen shows. The count comes back as text, hence the
    // comparison with "1".
    static bool objectStored(const QString &path)
    {
        return test::superuserQuery("select count(*) from storage.objects where bucket_id = 'compliance-docs' and name = $1",
                                    {path.toUtf8()}) == "1";
    }

    // Members are initialised in the order they are declared, and the order matters: the session
    // comes first, the owner is signed up through it, and the company is then looked up for that
    // owner. `view` follows `appRouter`, so it would also be destroyed before it.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("vault"));
    // The result is dereferenced at once, so a sign-up that leaves no company id cannot go on to a
    // test.
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
    QList<ShareRequest> shared;
};

TEST_F(ComplianceScreensTest, HubTilesReplaceThePageAndTheVaultLeadsBack)
{
    auto *hub = open<ComplianceVaultScreen>(QStringLiteral("/compliance"));
    ASSERT_NE(hub, nullptr);
    const QStringList texts = labelTexts(hub);
    for (const char *text : {"Compliance Vault", "CIPC & Compliance", "Manage your company compliance documents and registers",
                             "Beneficial Ownership Register", "CIPC BO Register \u2013 shareholders & directors",
                             "Document Vault", "Upload and manage compliance documents", "SARS Reporting",
                             "Tax calculations, VAT thresholds & reporting", "Tax Calculator",
                             "Auto-calculate SARS payable & what's spendable"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    auto *vaultTile = hub->findChild<KTCard *>(QStringLiteral("documentVaultTile"));
    ASSERT_NE(vaultTile, nullptr);
    QTest::mouseMove(vaultTile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vaultTile->isHovered(); }, 2000)) << "a tile answers the pointer";
    savePictures("compliance_hub");

    // Each tile by the keyboard: Tab reaches it, Enter replaces the page (nothing to go back to).
    const struct {
        const char *tile;
        const char *location;
    } tiles[] = {
        {"boRegisterTile", "/compliance/bo-register"},
        {"documentVaultTile", "/compliance/documents"},
        {"sarsReportingTile", "/sars"},
        {"taxCalculatorTile", "/sars/calculator"},
    };
    // The hub is opened again on each pass because the previous tile replaced the page, and the
    // tile is looked up on the new hub. SCOPED_TRACE adds the tile's name to any failure in the
    // pass.
    for (const auto &t : tiles) {
        SCOPED_TRACE(t.tile);
        hub = open<ComplianceVaultScreen>(QStringLiteral("/compliance"));
        ASSERT_NE(hub, nullptr);
        auto *tile = hub->findChild<KTCard *>(QLatin1String(t.tile));
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->focusPolicy() & Qt::TabFocus);
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == t.location; }, 10000));
        // A push would have left the hub underneath and given a stack of two.
        EXPECT_EQ(appRouter->stack().size(), 1) << "go, not push";
    }

    // The vault's back arrow returns to the hub; the hub's refresh opens it again.
    auto *vault = open<DocumentVaultScreen>(QStringLiteral("/compliance/documents"));
    ASSERT_NE(vault, nullptr);
    QTest::mouseClick(vault->findChild<QAbstractButton *>(QStringLiteral("backButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/compliance"; }, 10000));
    // The location can change before the page has loaded, so the new hub is waited for separately.
    hub = waitForScreen<ComplianceVaultScreen>();
    ASSERT_NE(hub, nullptr);
    hub->refreshAction()->click();
    // `hub` is only compared here, not dereferenced, since the page it points to is being
    // replaced.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->currentPage() != hub; }, 10000)) << "a new page";
    EXPECT_EQ(appRouter->location(), "/compliance");
}

TEST_F(ComplianceScreensTest, VaultUploadsEditsWithAReplacementDownloadsAndDeletes)
{
    auto *vault = open<DocumentVaultScreen>(QStringLiteral("/compliance/documents"));
    ASSERT_NE(vault, nullptr);
    EXPECT_TRUE(labelTexts(vault).contains("Vault is empty"));
    EXPECT_TRUE(labelTexts(vault).contains("Store your compliance documents securely"));
    savePictures("document_vault_empty");

    std::optional<DocumentVaultScreen::PickedFile> next =
        DocumentVaultScreen::PickedFile{QStringLiteral("tax clearance (2025).pdf"), QByteArray(1536, 'a')};
    // The picker reads `next` through a reference, so a later assignment to `next` changes what
    // the following pick returns. The hook refers to a local variable and is removed in the
    // fixture's destructor.
    DocumentVaultScreen::setFilePickerForTesting([&next](QWidget *) { return next; });

    // Upload: the picked file's name is offered under "other"; an emptied name saves nothing.
    const auto startUpload = [&]() -> FormDialog * {
        QTest::mouseClick(vault->findChild<QPushButton *>(QStringLiteral("uploadDocumentFab")), Qt::LeftButton);
        return waitForDialog(QStringLiteral("uploadDocumentDialog"));
    };
    FormDialog *upload = startUpload();
    ASSERT_NE(upload, nullptr);
    auto *name = upload->findChild<QLineEdit *>(QStringLiteral("documentName"));
    auto *type = upload->findChild<QComboBox *>(QStringLiteral("documentType"));
    EXPECT_EQ(name->text(), "tax clearance (2025).pdf");
    EXPECT_EQ(type->currentText(), "OTHER");
    EXPECT_TRUE(labelTexts(upload).contains("Selected file: tax clearance (2025).pdf"));
    name->clear();
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !upload->isVisible(); }, 5000)) << "Enter saves";
    // Nothing signals that an upload did not start, so the test waits briefly to give an unwanted
    // one time to reach the table before the table is read.
    QTest::qWait(300);
    EXPECT_TRUE(runTask(DocumentsService::getAll()).isEmpty());

    // This is a new dialog, so the name and type fields are looked up again; the earlier pointers
    // belong to the one that was closed.
    upload = startUpload();
    ASSERT_NE(upload, nullptr);
    name = upload->findChild<QLineEdit *>(QStringLiteral("documentName"));
    type = upload->findChild<QComboBox *>(QStringLiteral("documentType"));
    // The spaces around the name must be trimmed on saving: the stored row is expected to hold
    // "Tax Clearance 2025". The type shown as "TAX CLEARANCE" is stored as `tax_clearance`.
    name->setText(QStringLiteral("  Tax Clearance 2025 "));
    type->setCurrentIndex(type->findText(QStringLiteral("TAX CLEARANCE")));
    saveDialog(upload, QStringLiteral("document_vault_upload_dialog.png"));
    QTest::mouseClick(upload->findChild<QPushButton *>(QStringLiteral("saveDocument")), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Document uploaded successfully."));
    // The message and the reloaded list are awaited separately, so the test does not depend on
    // which comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vault->rows().size() == 1; }, 10000));
    // A copy of the row is kept, because its id and old path are still needed after the edit has
    // changed the list.
    const QJsonObject stored = vault->rows().front();
    EXPECT_EQ(stored.value("name").toString(), "Tax Clearance 2025");
    EXPECT_EQ(stored.value("category").toString(), "tax_clearance");
    const QString firstPath = stored.value("storage_path").toString();
    EXPECT_TRUE(firstPath.startsWith(companyId + "/")) << firstPath.toStdString();
    EXPECT_TRUE(objectStored(firstPath));

    // A row listed without a stored file, made outside the screen.
    test::superuserQuery("insert into public.documents (company_id, name, category, storage_path, size_bytes) "
                         "values ($1, 'Certified copy', null, 'manual/certified-copy', 0)",
                         {companyId.toUtf8()});
    // The row was inserted behind the screen's back, so the list shows it only after a reload.
    vault->refreshAction()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 2; }, 10000)) << "the Refresh button reloads";
    // Row widgets are looked up after the reload. The size label follows from the upload: 1536 /
    // 1024 = 1.5 KB.
    QWidget *row = rowNamed("Tax Clearance 2025");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->findChild<QLabel *>(QStringLiteral("documentDetails"))->text().startsWith("TAX CLEARANCE  \u2022  "));
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("documentSize"))->text(), "1.5 KB");
    QWidget *manual = rowNamed("Certified copy");
    ASSERT_NE(manual, nullptr);
    // A size of 0 is shown as unknown rather than as "0 B", and the null category of the same row
    // is shown as "OTHER".
    EXPECT_EQ(manual->findChild<QLabel *>(QStringLiteral("documentSize"))->text(), "Unknown size");
    EXPECT_TRUE(manual->findChild<QLabel *>(QStringLiteral("documentDetails"))->text().startsWith("OTHER  \u2022  "));
    savePictures("document_vault");

    // Download: the stored bytes go to the share seam under the row's name.
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("downloadDocument")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.size() == 1; }, 10000));
    EXPECT_EQ(shared.front().displayName, "Tax Clearance 2025");
    EXPECT_EQ(shared.front().subject, "Document Vault download");
    // The request carries a path and not the bytes, so the file must still exist when the share
    // sheet is called. Reading it back proves that the content made the round trip through
    // storage.
    QFile sharedFile(shared.front().filePath);
    ASSERT_TRUE(sharedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sharedFile.readAll(), QByteArray(1536, 'a'));
    QTest::mouseClick(manual->findChild<QPushButton *>(QStringLiteral("downloadDocument")), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage("This document does not have a downloadable file."));
    // The count is still 1, so the document without a file never reached the share sheet.
    EXPECT_EQ(shared.size(), 1);

    // Edit with a replacement: the new file takes the row, the old object goes, the typed name wins.
    next = DocumentVaultScreen::PickedFile{QStringLiteral("clearance-v2.pdf"), QByteArray(3 * 1048576, 'b')};
    // The list has not been reloaded since `row` was looked up, so the widget can still be used
    // here.
    QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("editDocument")), Qt::LeftButton);
    FormDialog *edit = waitForDialog(QStringLiteral("editDocumentDialog"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->findChild<QLineEdit *>(QStringLiteral("documentName"))->text(), "Tax Clearance 2025");
    EXPECT_EQ(edit->findChild<QComboBox *>(QStringLiteral("documentType"))->currentText(), "TAX CLEARANCE");
    auto *replacement = edit->findChild<QLabel *>(QStringLiteral("replacementFile"));
    EXPECT_EQ(replacement->text(), "No replacement file selected");
    QTest::mouseClick(edit->findChild<QPushButton *>(QStringLiteral("chooseReplacement")), Qt::LeftButton);
    // The test picker answers at once, so the label is checked without a wait.
    EXPECT_EQ(replacement->text(), "Selected: clearance-v2.pdf");
    EXPECT_TRUE(edit->isVisible()) << "choosing a file keeps the dialog open";
    // The typed name ends in a space and differs from the picked file's name, so the row found
    // below shows both that the name is trimmed and that the replacement does not overwrite it.
    edit->findChild<QLineEdit *>(QStringLiteral("documentName"))->setText(QStringLiteral("Tax Clearance 2026 "));
    auto *editType = edit->findChild<QComboBox *>(QStringLiteral("documentType"));
    editType->setCurrentIndex(editType->findText(QStringLiteral("CIPC")));
    saveDialog(edit, QStringLiteral("document_vault_edit_dialog.png"));
    QTest::mouseClick(edit->findChild<QPushButton *>(QStringLiteral("saveDocument")), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Document updated"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed("Tax Clearance 2026") != nullptr; }, 10000));
    // The row is found by its id, as the edit changed its name, category, path and size. The
    // search relies on `rows()` giving the same list on both calls, and the iterator may be used
    // only until that list changes.
    const auto edited = std::find_if(vault->rows().cbegin(), vault->rows().cend(), [&](const QJsonObject &r) {
        return r.value("id") == stored.value("id");
    });
    ASSERT_NE(edited, vault->rows().cend());
    const QString secondPath = edited->value("storage_path").toString();
    EXPECT_NE(secondPath, firstPath);
    // The original file name survives at the end of the path, while the part before it makes the
    // path differ from the first one.
    EXPECT_TRUE(secondPath.endsWith("-clearance-v2.pdf")) << secondPath.toStdString();
    EXPECT_EQ(edited->value("category").toString(), "cipc");
    EXPECT_EQ(edited->value("size_bytes").toInt(), 3 * 1048576);
    EXPECT_TRUE(objectStored(secondPath));
    EXPECT_FALSE(objectStored(firstPath)) << "the replaced file is removed";
    EXPECT_EQ(rowNamed("Tax Clearance 2026")->findChild<QLabel *>(QStringLiteral("documentSize"))->text(), "3.0 MB");

    // Right-click offers the row's three actions.
    row = rowNamed("Tax Clearance 2026");
    // The menu is built from the row's data and not from its widget, so no right-click is needed
    // here. It must be done before the deletion below, which changes the list `edited` points
    // into.
    QMenu *menu = vault->menuFor(*edited);
    QStringList actions;
    for (QAction *action : menu->actions())
        actions << action->text();
    EXPECT_EQ(actions, QStringList({"Download document", "Edit / Replace document", "Delete"}));
    menu->close();

    // Delete by the keyboard: the confirmation first; Cancel keeps the row, Delete removes row and file.
    const auto pressDelete = [&](const char *button) {
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Delete);
        auto *confirm = waitForDialog<DeleteConfirmationDialog>(QStringLiteral("deleteConfirmationDialog"));
        // In a lambda, ASSERT_NE leaves only the lambda and not the test, and it needs a void
        // return type. After such a failure the steps that follow still run.
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->findChild<QLabel *>(QStringLiteral("deleteDialogMessage"))->text(), "This action cannot be undone.");
        QTest::mouseClick(confirm->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    };
    pressDelete("deleteDialogCancel");
    // As with the empty name, the wait gives an unwanted deletion time to show. Both rows must
    // still be in the table.
    QTest::qWait(300);
    EXPECT_EQ(runTask(DocumentsService::getAll()).size(), 2);
    // The lambda refers to `row`, and Cancel left the list alone, so the same widget takes the
    // second key press.
    pressDelete("deleteDialogDelete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return vault->rows().size() == 1; }, 10000));
    EXPECT_EQ(runTask(DocumentsService::getAll()).size(), 1);
    // The table row and the stored object are separate things to delete, so each is checked.
    EXPECT_FALSE(objectStored(secondPath));
}

TEST_F(ComplianceScreensTest, AFileDroppedOnTheVaultOpensTheUploadDialog)
{
    auto *vault = open<DocumentVaultScreen>(QStringLiteral("/compliance/documents"));
    ASSERT_NE(vault, nullptr);
    // The folder and its file are removed when this object goes out of scope, so it has to live
    // until the uploads are over.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cipc-certificate.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(512, 'c'));
    // Closing writes the buffered bytes to disk, so the drop finds all 512.
    file.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // Sends the two events straight to the vault, without a real drag. The events only borrow
    // `data`, which therefore outlives both drops.
    const auto dropFile = [&] {
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The accepted flag is cleared first, so a true value afterwards can only come from
        // handling the event. The drop below does the same.
        enter.ignore();
        QCoreApplication::sendEvent(vault, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the vault takes one file";
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(vault, &drop);
        EXPECT_TRUE(drop.isAccepted());
    };
    dropFile();
    FormDialog *upload = waitForDialog(QStringLiteral("uploadDocumentDialog"));
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->findChild<QLineEdit *>(QStringLiteral("documentName"))->text(), "cipc-certificate.pdf");
    QTest::keyClick(upload->findChild<QLineEdit *>(QStringLiteral("documentName")), Qt::Key_Return);
    ASSERT_TRUE(waitForMessage("Document uploaded successfully."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vault->rows().size() == 1; }, 10000));
    EXPECT_EQ(vault->rows().front().value("size_bytes").toInt(), 512);

    // Esc cancels: a second drop uploads nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<FormDialog *>(QStringLiteral("uploadDocumentDialog")); }, 5000));
    // The first dialog must be gone by now: `waitForDialog` searches by name and could otherwise
    // return the old one.
    dropFile();
    upload = waitForDialog(QStringLiteral("uploadDocumentDialog"));
    ASSERT_NE(upload, nullptr);
    QTest::keyClick(upload, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !upload->isVisible(); }, 5000));
    // Gives an upload that Esc failed to stop time to arrive; the table must still hold only the
    // first drop's row.
    QTest::qWait(300);
    EXPECT_EQ(runTask(DocumentsService::getAll()).size(), 1);
}

// Makes the backend refuse this company's reads of `documents` and the deletion of rows named
// "Locked record", until it goes.
class RefusingDocuments {
public:
    // Only this owner meets the faults: other tests share the stack and read these rows too.
    explicit RefusingDocuments(const QString &companyId)
    {
        test::superuserQuery("create schema if not exists vault_fault");
        // Policies and triggers run with the rights of the calling role, so that role must be able
        // to reach the functions in this schema.
        test::superuserQuery("grant usage on schema vault_fault to public");
        // The function raises an error instead of returning false, because false would merely hide
        // the rows and the screen would see an empty list. The error needs both the given company
        // and a caller who belongs to it; in any other case the function returns true and the read
        // goes on.
        test::superuserQuery(QStringLiteral("create function vault_fault.readable(company uuid) returns boolean "
                                            "language plpgsql as $$ begin if company = '%1' "
                                            "and company = any (array(select kestrel_private.caller_company_ids())) then "
                                            "raise exception 'Vault storage is offline'; end if; return true; end $$")
                                 .arg(companyId)
                                 .toUtf8());
        // An exception in a `before delete` trigger aborts the statement, so the row stays and the
        // message travels back to the client.
        test::superuserQuery("create function vault_fault.refuse_delete() returns trigger language plpgsql as $$ "
                             "begin raise exception 'Document is locked'; end $$");
        // The condition is checked for each row, so documents with other names are deleted as
        // usual.
        test::superuserQuery("create trigger vault_fault_locked before delete on public.documents for each row "
                             "when (old.name = 'Locked record') execute function vault_fault.refuse_delete()");
    }
    ~RefusingDocuments()
    {
        // The policy and the trigger sit on `public.documents` and use functions of this schema,
        // so they are taken off before the schema is dropped. `if exists` lets this work even if
        // reads were never refused.
        stopReads();
        test::superuserQuery("drop trigger if exists vault_fault_locked on public.documents");
        test::superuserQuery("drop schema vault_fault cascade");
    }
    void startReads()
    {
        // A restrictive policy is combined with the permissive ones by AND, so it can only take
        // access away. Where `readable` returns true, the existing policies decide as before.
        test::superuserQuery("create policy vault_fault_reads on public.documents as restrictive for select "
                             "using (vault_fault.readable(company_id))");
    }
    void stopReads() { test::superuserQuery("drop policy if exists vault_fault_reads on public.documents"); }
};

TEST_F(ComplianceScreensTest, VaultTellsWhyALoadOrADeletionFailed)
{
    test::superuserQuery("insert into public.documents (company_id, name, category, storage_path, size_bytes) "
                         "values ($1, 'Locked record', 'cipc', '', 0)",
                         {companyId.toUtf8()});
    // The deletion fault is active from here, but reads still work, so the vault can load its one
    // row first. The object is local, so its destructor lifts the faults even when an assertion
    // ends the test early.
    RefusingDocuments refusing(companyId);
    auto *vault = open<DocumentVaultScreen>(QStringLiteral("/compliance/documents"));
    ASSERT_NE(vault, nullptr);
    ASSERT_EQ(vault->rows().size(), 1);

    // A deletion the backend refuses says why and keeps the row.
    QWidget *row = rowNamed("Locked record");
    ASSERT_NE(row, nullptr);
    // The event carries the position both within the row and on the screen, and is sent to the row
    // directly, so the pointer need not move.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), row->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(row, &click);
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = vault->findChild<QMenu *>(QStringLiteral("documentRowMenu"));
        return menu && menu->isVisible();
    }, 5000)) << "right-click opens the row's menu";
    // Delete is the last of the three actions, and it is triggered without a click on the menu.
    menu->actions().last()->trigger();
    menu->close();
    auto *confirm = waitForDialog<DeleteConfirmationDialog>(QStringLiteral("deleteConfirmationDialog"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("deleteDialogDelete")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        // Only the start and the backend's own words are checked, since other text may stand
        // around them; `waitForMessage` would demand an exact match.
        return bar && bar->text().startsWith("Error: ") && bar->text().contains("Document is locked");
    }, 10000));
    EXPECT_EQ(vault->rows().size(), 1);

    // A failed reload says why and leaves the list as it was.
    refusing.startReads();
    // The list was loaded before the policy was added, so this reload is the first read to be
    // refused.
    vault->refreshAction()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        // The bar from the failed deletion may still be showing and also starts with "Error: ", so
        // the wait has to look for the new reason.
        return bar && bar->text().startsWith("Error: ") && bar->text().contains("Vault storage is offline");
    }, 10000));
    // This counts the row widgets, so it shows that the page still displays the old list and not
    // just that the data was kept.
    EXPECT_EQ(rows().size(), 1);
    savePictures("document_vault_load_failed");
}

} // namespace
} // namespace kestrel

// The quote and invoice editors in a router view against the shared stack: what the owner types and
// picks reaches the tables, and reopening and saving changes nothing the owner left alone.
#include "app/core/supabase_service.h"
#include "app/customers/clients/crm_service.h"
#include "app/desktop/file_share_service.h"
#include "app/rendering/document_preview_dialog.h"
#include "app/sales/editors/document_editor_screen.h"
#include "app/sales/editors/line_item_sheet.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/products/product_picker_dialog.h"
#include "app/sales/products/products_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/sales/sales_routes.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/labelled_field.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QUuid>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;

// Drives the real editor widgets with clicks and keys, then checks through the services what was
// stored. A test opens a route, fills in the editor, and saves by way of the preview and, at
// times, a question about sending; the return to the list route is its signal that the tables can
// be read. The router and its view are built by the first open and reused by later ones in the
// same test. The share sheet and the interface timing are global, so the fixture replaces them at
// the start and puts them back at the end.
class SalesEditorsTest : public ::testing::Test {
protected:
    // The member initialisers below have already run at this point, so the owner is signed in and
    // the company exists before any widget is made.
    SalesEditorsTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        // The replacement only notes the name of what would be shared. It holds a pointer to this
        // fixture, so it must be taken out before the fixture is gone.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            shared.append(request.displayName);
            co_return;
        });
    }
    ~SalesEditorsTest() override
    {
        // The view was built on a reference to the router, so it has to go first.
        view.reset();
        appRouter.reset();
        FileShareService::setShareSheet({});
        UiTiming::setScale(1);
    }

    // Returns the editor once it has finished loading, or null if another page is showing, so
    // callers must check the result before using it. The first call creates the router with this
    // location as its start; later calls navigate within it.
    DocumentEditorScreen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = salesRoutes();
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
            // Setting the focus takes effect only in the active window, and the typing in these
            // tests depends on focus.
            QApplication::setActiveWindow(view.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        } else {
            appRouter->go(location);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The cast gives null while a different page is current, so the wait covers both the
            // navigation and the loading that follows it.
            auto *screen = qobject_cast<DocumentEditorScreen *>(view->currentPage());
            return screen && !screen->isBusy();
        }, 10000)) << location.toStdString();
        return qobject_cast<DocumentEditorScreen *>(view->currentPage());
    }

    // Polls for up to ten seconds for a visible widget of the given type and name, in every
    // top-level window, because dialogs and sheets may be windows of their own. On a timeout it
    // records a failure and returns null.
    template <typename Widget>
    Widget *waitFor(const QString &name)
    {
        Widget *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Cleared on each poll, so a widget seen earlier that has since been hidden or deleted
            // is not returned.
            found = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *w = top->findChild<Widget *>(name); w && w->isVisible())
                    found = w;
                // findChild looks only below a widget and never at the widget itself, so a dialog
                // that is its own window needs this second check.
                if (auto *w = qobject_cast<Widget *>(top); w && w->objectName() == name && w->isVisible())
                    found = w;
            }
            return found != nullptr;
        }, 10000)) << name.toStdString();
        return found;
    }

    // Saves through a button, closes the preview that follows, and answers the sent question if asked.
    // The send road shares the PDF by itself before the preview is closed.
    void saveThrough(KTButton *button, std::optional<bool> confirmSent = std::nullopt, bool shares = false)
    {
        // Taken before the click, so shares from earlier saves in the same test are not counted.
        const qsizetype sharedBefore = shared.size();
        QTest::mouseClick(button, Qt::LeftButton);
        auto *preview = waitFor<DocumentPreviewDialog>(QStringLiteral("documentPreviewBackdrop"));
        // A failed ASSERT leaves this helper only, not the test that called it; the caller notices
        // through its own wait for the list route.
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isBuilding(); }, 15000));
        if (shares) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return shared.size() == sharedBefore + 1; }, 15000));
        }
        preview->closePreview();
        // The optional has three meanings: empty expects no question and answers none, true
        // confirms that the document was sent, and false keeps it as a draft.
        if (confirmSent) {
            auto *question = waitFor<FormDialog>(QStringLiteral("sentQuestion"));
            ASSERT_NE(question, nullptr);
            if (*confirmSent)
                question->accept();
            else
                question->reject();
        }
    }

    // Returns the outcome instead of asserting, so that the test can stop itself with its own
    // ASSERT.
    bool waitForLocation(const QString &location)
    {
        return QTest::qWaitFor([&] { return appRouter->location() == location; }, 15000);
    }

    // Writes one picture for each of two widths, such as quote_editor_new_1440.png and
    // quote_editor_new_860.png. They are for looking at; nothing is compared with them.
    void savePictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            // A width change can flip the editor between side by side and stacked; let every
            // layout pass that follows run before the picture.
            QTest::qWait(50);
            view->grab().save(
                QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Back to the width set in open, so the steps that follow do not run in the narrow layout.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    // Sends real key presses because QLineEdit reports them as edits by the user, which setText
    // does not do.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Encodes a real 24 by 24 PNG in memory, so that the upload and the thumbnail have something
    // they can decode.
    static QByteArray smallPng()
    {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(QColor(220, 90, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The order of these members matters: the owner is signed up through the session, and the
    // company is fetched for the owner signed in by then. The router likewise stands before the
    // view that refers to it.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("editors"));
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    QStringList shared;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(SalesEditorsTest, QuoteFromQueryWithACatalogueLineShowsTotalsSavesAndKeepsDecimalsOnReopen)
{
    const QString picture = runTask(ProductsService::uploadImage(smallPng(), QStringLiteral("tile.png")));
    runTask(ProductsService::add(QStringLiteral("Floor tile"), std::nullopt, QStringLiteral("FT-1"), 1250, "box", 0.15,
                                 std::nullopt, std::nullopt, picture));

    DocumentEditorScreen *editor = open(QStringLiteral("/quotes/create?clientName=Acme&clientPhone=0825550101"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->clientNameEdit()->text(), "Acme");
    EXPECT_EQ(editor->phoneEdit()->text(), "0825550101");
    // Only the name and phone were in the query; fields it leaves out must stay empty.
    EXPECT_EQ(editor->emailEdit()->text(), "");
    EXPECT_EQ(editor->addressEdit()->toPlainText(), "");
    EXPECT_TRUE(editor->title().startsWith("New Quote · QUO-")) << editor->title().toStdString();
    EXPECT_TRUE(editor->totalsRows().isEmpty());

    // The sheet: required fields first, then a product from the catalogue with its picture.
    editor->openLineSheet();
    auto *sheet = waitFor<LineItemSheet>(QStringLiteral("lineItemSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->vatBox()->text(), "VAT: On (15%)");
    // Adding with an empty description must keep the sheet open and say why; the steps below go on
    // using the same sheet.
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    EXPECT_EQ(KtMessageBar::current(sheet)->text(), "Description is required");
    QTest::mouseClick(sheet->catalogButton(), Qt::LeftButton);
    auto *picker = waitFor<ProductPickerDialog>(QStringLiteral("productPickerDialog"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->list()->count(), 1);
    EXPECT_EQ(picker->list()->item(0)->data(Qt::AccessibleTextRole).toString(), "Floor tile");
    auto *subtitle = picker->list()->itemWidget(picker->list()->item(0))->findChild<QLabel *>(QStringLiteral("productSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), "R1250.00 / box · FT-1");
    // An item view takes its mouse events on the viewport, and visualItemRect gives its rectangle
    // in the viewport's coordinates.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {},
                      picker->list()->visualItemRect(picker->list()->item(0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->descriptionField()->text() == "Floor tile"; }, 5000));
    EXPECT_EQ(sheet->priceField()->text(), "1250.00");
    EXPECT_EQ(sheet->unit(), "box");
    // The product's unit matches no selected entry in the box, yet unit() still has to report it,
    // or the line would lose "box".
    EXPECT_EQ(sheet->unitBox()->currentIndex(), -1);
    sheet->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("line_item_sheet.png")));
    // The comma separates thousands: the line must get 1000, not 1. Return then adds the line as
    // the add button would.
    type(sheet->priceField()->lineEdit(), "1,000");
    QTest::keyClick(sheet->priceField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->lines().size() == 1; }, 5000));
    EXPECT_EQ(editor->lines().front().imagePath, picture) << "the picture stays after the price changed";
    EXPECT_EQ(editor->lines().front().unitPrice, 1000);

    type(editor->discountEdit(), "10");
    // The discount comes off before VAT: 1000 less 100 is 900, 15% of that is 135, and together
    // they make 1035.
    EXPECT_EQ(editor->totalsRows(), (QStringList{"Subtotal: R 1,000.00", "Discount (10%): - R 100.00",
                                                 "VAT: R 135.00", "Total: R 1,035.00"}));
    // A value above 100 must stop the save with a message, leaving the editor open; the valid 10
    // is then typed again for the real save.
    type(editor->discountEdit(), "120");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(KtMessageBar::current(view.get())->text(), "Discount % must be between 0 and 100.");
    type(editor->discountEdit(), "10");
    // The 24 pixel picture is loaded and scaled to a width of 40 in its own time; waiting gets it
    // into the screenshots. Without a thumbnail widget the wait ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->findChild<QWidget *>("lineThumbnail") ||
                                             editor->findChild<QLabel *>("lineThumbnail")->pixmap().width() == 40; },
                                5000));
    savePictures(QStringLiteral("quote_editor_new"));
    view->resize(1440, 920);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->isSideBySide());
    view->resize(860, 920);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isSideBySide());
    view->resize(1440, 920);

    // Read before saving, because the save leaves this page and the editor pointer should not be
    // used after that.
    const QString quoteId = editor->documentId();
    saveThrough(editor->saveButton());
    ASSERT_TRUE(waitForLocation("/quotes"));
    EXPECT_TRUE(shared.isEmpty()) << "a draft is not shared";
    std::optional<Quote> stored = runTask(QuoteService::getById(quoteId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QuoteStatus::Draft);
    EXPECT_EQ(stored->clientName, "Acme");
    EXPECT_EQ(stored->clientPhone, "0825550101");
    EXPECT_EQ(stored->discountPercent, 10);
    ASSERT_EQ(stored->items.size(), 1);
    EXPECT_EQ(stored->items.front().imagePath, picture);

    // Reopened with a discount of 12.5 and a deposit of 43.5 %, saved untouched: nothing changes.
    stored->discountPercent = 12.5;
    stored->depositPercent = 43.5;
    runTask(QuoteService::save(*stored));
    editor = open("/quotes/" + quoteId + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->discountEdit()->text(), "12.5");
    EXPECT_EQ(editor->depositPercentEdit()->text(), "43.5");
    // The label rounds 12.5 to 13, but the amount uses the exact value: 12.5% of 1000 is 125,
    // where 13% would be 130. The checks after the save make sure that the rounded figure is not
    // what gets stored.
    EXPECT_TRUE(editor->totalsRows().contains("Discount (13%): - R 125.00"));
    saveThrough(editor->saveButton());
    ASSERT_TRUE(waitForLocation("/quotes"));
    stored = runTask(QuoteService::getById(quoteId));
    EXPECT_EQ(stored->discountPercent, 12.5);
    EXPECT_EQ(stored->depositPercent, 43.5);

    // An invoiced quote stays invoiced on the send road, which shares and asks nothing.
    runTask(QuoteService::updateStatus(quoteId, QuoteStatus::Invoiced));
    editor = open("/quotes/" + quoteId + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->sendButton()->label(), "Update & Send");
    // The empty answer expects no question, while the last argument still requires exactly one new
    // share.
    saveThrough(editor->sendButton(), std::nullopt, true);
    ASSERT_TRUE(waitForLocation("/quotes"));
    EXPECT_EQ(runTask(QuoteService::getById(quoteId))->status, QuoteStatus::Invoiced);
    EXPECT_EQ(view->findChild<FormDialog *>(QStringLiteral("sentQuestion")), nullptr);
}

TEST_F(SalesEditorsTest, QuoteDepositRulesAndTheSendQuestion)
{
    DocumentEditorScreen *editor = open(QStringLiteral("/quotes/create?clientName=Karoo%20Farm"));
    ASSERT_NE(editor, nullptr);
    editor->setDepositMode(QStringLiteral("amount"));
    // The focus is put into a text field first, so the shortcut has to work while the user is
    // typing.
    editor->discountEdit()->setFocus();
    QTest::keyClick(editor->discountEdit(), Qt::Key_S, Qt::ControlModifier); // the outlined save button
    // With no lines there is no total that a fixed deposit could be part of, so the save is
    // refused.
    EXPECT_EQ(KtMessageBar::current(view.get())->text(), "Add items before entering a deposit amount.");
    LineItem line;
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.description = QStringLiteral("Survey");
    line.unitPrice = 1000;
    line.unit = QStringLiteral("each");
    editor->addLine(line);
    type(editor->depositAmountEdit(), "-5");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(KtMessageBar::current(view.get())->text(), "Deposit amount must be zero or greater.");
    type(editor->depositAmountEdit(), "500");
    EXPECT_TRUE(editor->totalsRows().contains("Deposit: R 500.00"));
    // The line carries the default 15% VAT, so the total is 1150, and 1150 less 500 leaves 650.
    EXPECT_TRUE(editor->totalsRows().contains("Balance after deposit: R 650.00"));
    editor->vatSwitch()->setChecked(false);
    // Turning the switch off rewrites the rate of lines already present, not just of lines added
    // later.
    EXPECT_EQ(editor->lines().front().vatRate, 0);

    // The sheet follows the switch; an empty catalogue opens no picker; Esc adds nothing.
    editor->openLineSheet();
    auto *sheet = waitFor<LineItemSheet>(QStringLiteral("lineItemSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->vatBox()->text(), "VAT: Off");
    QTest::mouseClick(sheet->catalogButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The message appears only after the catalogue has been fetched, and until then there may
        // be no bar at all, hence the null check.
        KtMessageBar *bar = KtMessageBar::current(sheet);
        return bar && bar->text() == "No active products in catalog";
    }, 10000));
    sheet->descriptionField()->lineEdit()->setText(QStringLiteral("Half-typed"));
    QTest::keyClick(sheet->descriptionField()->lineEdit(), Qt::Key_Escape);
    // Waits until the sheet is really gone, so that the line count below is taken after anything
    // closing it could have added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->window()->findChild<LineItemSheet *>(); }, 5000));
    EXPECT_EQ(editor->lines().size(), 1);
    // Back on before saving, so the total is 1150 again; the percentage checked below depends on
    // it.
    editor->vatSwitch()->setChecked(true);
    const QString quoteId = editor->documentId();
    saveThrough(editor->sendButton(), true, true);
    ASSERT_TRUE(waitForLocation("/quotes"));
    const std::optional<Quote> stored = runTask(QuoteService::getById(quoteId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QuoteStatus::Sent);
    EXPECT_EQ(stored->depositMode, "amount");
    EXPECT_EQ(stored->fixedDepositAmount, 500);
    // The percentage is stored next to the fixed amount and worked out from it: 500 / 1150 is
    // about 43.478%.
    EXPECT_NEAR(stored->depositPercent, 43.48, 0.01);

    editor = open("/quotes/" + quoteId + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->depositMode(), "amount");
    EXPECT_EQ(editor->depositAmountEdit()->text(), "500.00");
}

TEST_F(SalesEditorsTest, InvoicePickedClientRetypedLosesVatAndStoredDepositAndDueDateSurvive)
{
    runTask(CrmService::addClient(QStringLiteral("Acme Traders"), std::nullopt, QStringLiteral("sales@acme.co.za"),
                                  QStringLiteral("0115550100"), QStringLiteral("4123456789"),
                                  QStringLiteral("1 Main Road"), std::nullopt, std::nullopt, std::nullopt,
                                  QStringLiteral("active"), {}, std::nullopt));
    runTask(CrmService::addClient(QStringLiteral("Zulu Build"), QStringLiteral("Jack Mokoena"), QString(), QString(),
                                  std::nullopt, QString(), std::nullopt, std::nullopt, std::nullopt,
                                  QStringLiteral("active"), {}, std::nullopt));

    DocumentEditorScreen *editor = open(QStringLiteral("/invoices/create?clientName=Ac"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->paymentTermsBox()->currentText(), "30 Days");
    ClientAutocompleteField *field = editor->clientField();
    // The clients are loaded in the background; suggestions can only be complete after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->isLoading(); }, 10000));
    field->lineEdit()->setFocus();
    // Both clients match "Ac": one by the start of its name, the other through letters inside the
    // second text given for it, regardless of case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->shownSuggestions().size() == 2; }, 5000));
    EXPECT_EQ(field->shownSuggestions().front().name, "Zulu Build") << "the list keeps the service's order";
    EXPECT_LE(field->popup()->width(), ClientAutocompleteField::kPopupMaxWidth);
    EXPECT_LE(field->popup()->height(), ClientAutocompleteField::kPopupMaxHeight);
    // The first press reaches Zulu Build and the second Acme Traders, which Return then picks.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    savePictures(QStringLiteral("invoice_editor_suggestions"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(editor->clientNameEdit()->text(), "Acme Traders");
    EXPECT_EQ(editor->emailEdit()->text(), "sales@acme.co.za");
    EXPECT_EQ(editor->addressEdit()->toPlainText(), "1 Main Road");
    EXPECT_EQ(editor->clientVatNumber(), "4123456789");
    QTest::keyClicks(field->lineEdit(), " Ltd");
    EXPECT_EQ(editor->clientVatNumber(), std::nullopt) << "another name drops the picked VAT number";
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(field->shownSuggestions().isEmpty());

    // A stored invoice with a fixed deposit and ten days to pay.
    Invoice invoice = QuoteService::convertToInvoice(QuoteService::createBlankQuote(companyId), false);
    // The blank quote serves only as a template here, so the link to it is dropped and the invoice
    // stands on its own.
    invoice.quoteId.reset();
    invoice.clientName = QStringLiteral("Karoo Farm");
    LineItem line;
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.description = QStringLiteral("Fencing");
    line.unitPrice = 1000;
    line.vatRate = 0;
    line.unit = QStringLiteral("each");
    invoice.items = {line};
    invoice.depositMode = QStringLiteral("amount");
    invoice.depositPercent = 0;
    invoice.fixedDepositAmount = 250;
    invoice.discountPercent = 7.5;
    invoice.dueDate = invoice.createdAt.addDays(10);
    runTask(InvoiceService::save(invoice));
    // Read back from the backend, so that the later comparison is between two stored states and
    // not with the value in memory.
    const Invoice before = *runTask(InvoiceService::getById(invoice.id));

    editor = open("/invoices/" + invoice.id + "/edit");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->title().startsWith("Edit Invoice · ")) << editor->title().toStdString();
    // The invoice has ten days to pay, but the box shows 7. A save that took the due date from the
    // box would move it three days forward, which the date check after the save would catch.
    EXPECT_EQ(editor->paymentTermsBox()->currentText(), "7 Days");
    EXPECT_FALSE(editor->vatSwitch()->isChecked()) << "every line is without VAT";
    // The percentage was stored as 0 and is worked out for display: 1000 less 7.5% is 925, and 250
    // / 925 is about 27.027%.
    EXPECT_EQ(editor->depositPercentEdit()->text(), "27.03") << "R 250.00 of R 925.00";
    EXPECT_EQ(editor->discountEdit()->text(), "7.5");
    EXPECT_TRUE(editor->totalsRows().contains("Deposit (27%): R 250.00")) << editor->totalsRows().join(" | ").toStdString();
    savePictures(QStringLiteral("invoice_editor_edit"));
    saveThrough(editor->saveButton());
    ASSERT_TRUE(waitForLocation("/invoices"));
    const Invoice after = *runTask(InvoiceService::getById(invoice.id));
    // Mode and amount must both survive, although the editor shows a percentage: 27.03% of 925 is
    // 250.0275, so saving from that field would not give back exactly 250.
    EXPECT_EQ(after.depositMode, "amount");
    EXPECT_EQ(after.fixedDepositAmount, 250);
    EXPECT_EQ(after.discountPercent, 7.5);
    EXPECT_EQ(after.dueDate.date(), before.dueDate.date());
    EXPECT_EQ(after.status, InvoiceStatus::Draft);

    // Changing the terms rewrites the due date from the creation moment.
    editor = open("/invoices/" + invoice.id + "/edit");
    ASSERT_NE(editor, nullptr);
    // The entries carry their number of days as data, so the choice does not depend on their
    // wording or order.
    editor->paymentTermsBox()->setCurrentIndex(editor->paymentTermsBox()->findData(14));
    // The document is shared even though the question is answered with no; the answer decides only
    // the status.
    saveThrough(editor->sendButton(), false, true);
    ASSERT_TRUE(waitForLocation("/invoices"));
    const Invoice retermed = *runTask(InvoiceService::getById(invoice.id));
    // Fourteen days are counted from the creation of the invoice, neither from today nor from the
    // old due date.
    EXPECT_EQ(retermed.dueDate.date(), before.createdAt.addDays(14).date());
    EXPECT_EQ(retermed.status, InvoiceStatus::Draft) << "Keep as Draft";

    // An unknown id goes back to the list with the reason.
    appRouter->go("/invoices/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/edit");
    // The route was entered with go and not with open, which would have waited for a loaded editor
    // and failed.
    ASSERT_TRUE(waitForLocation("/invoices"));
}

} // namespace
} // namespace kestrel

// The quote and invoice lists and the catalogue screens offscreen in a router view, against the
// shared stack: what the owner does is checked in the backend, and each screen is drawn at the full
// window size and at the narrowest.
#include "app/core/clock.h"
#include "app/sales/doc_list_model.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/invoices/invoices_screen.h"
#include "app/sales/products/add_product_screen.h"
#include "app/sales/products/product_picker_dialog.h"
#include "app/sales/products/products_screen.h"
#include "app/sales/products/products_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/sales/quotes/quotes_screen.h"
#include "app/sales/sales_routes.h"
#include "app/ui/image_file_dialog.h"
#include "app/shell/placeholder_route.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/sales/sales_stack_fixture.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;

// The fixture shows the sales routes in a real router view and drives them as a user would,
// through chips, row menus, keys and dialogs. A test stores its documents through the services,
// opens a location, waits until the page has loaded, acts, and then checks the message, the
// location and the stored rows. Answers to questions and file names are queued before the action
// that asks for them. A modal dialog is worked from a zero timer set beforehand, because the call
// that opens it does not finish until the dialog closes.
class SalesListScreensTest : public test::SalesStackTest {
protected:
    // Theme and timing are set before open() builds any widget.
    SalesListScreensTest()
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
    }
    ~SalesListScreensTest() override
    {
        // The view was built on a reference to the router, so it has to go first.
        view.reset();
        appRouter.reset();
        // The queued answer and the clock are shared by the whole process; an unused answer would
        // otherwise reply to a question in the next test.
        DialogAnswer::setNextAnswer(std::nullopt);
        Clock::reset();
    }

    // Each test calls this once and moves on with appRouter->go(), so one router and one view
    // serve the whole test.
    void open(const QString &location)
    {
        router::Router::Options options;
        options.routes = salesRoutes();
        options.initialLocation = location;
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
    }
    // Waits until the current page is a Screen that has finished loading. If another page is
    // showing, the result is null, so callers assert on it before use. A page of the right type
    // that is still loading when the wait runs out is returned all the same, with the failure
    // recorded.
    template <typename Screen>
    Screen *shown()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }));
        return qobject_cast<Screen *>(view->currentPage());
    }
    // The text must match in full. Waiting is needed because the bar may appear only after the
    // work that reports through it.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] {
            KtMessageBar *bar = KtMessageBar::current(view.get());
            return bar && bar->text() == text;
        });
    }
    // Saves one picture per width, such as quote_list_1440.png and quote_list_860.png. Nothing is
    // compared.
    void pictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            // Lets the layout settle at the new width before the picture is taken.
            QCoreApplication::processEvents();
            view->grab().save(
                QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Back to full width, so that later clicks meet the layout the test began with.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }
    // Read from the model in row order, so it reflects the chip chosen.
    static QStringList titles(DocListScreen *screen)
    {
        QStringList shownTitles;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            shownTitles.append(screen->model()->rowAt(row).title);
        return shownTitles;
    }
    // Opens the row's menu with a right-click and runs the entry of that text.
    void runMenuEntry(DocListScreen *screen, int row, const QString &entry)
    {
        QListView *list = screen->list();
        const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
        // The signal is emitted directly, with the row's centre in viewport coordinates. The
        // handler has to return while the menu is still open; one that ran the menu in a loop of
        // its own would block here.
        emit list->customContextMenuRequested(centre);
        auto *menu = screen->findChild<QMenu *>(QStringLiteral("documentRowMenu"));
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts.append(action->text());
            if (action->text() == entry) {
                // The menu is closed before the action runs, and nothing touches it afterwards,
                // since the action may replace the page that owns it.
                menu->close();
                action->trigger();
                return;
            }
        }
        // Leaves only this helper; the calling test goes on with the failure recorded.
        FAIL() << "no entry " << entry.toStdString() << " in " << texts.join(", ").toStdString();
    }
    // The id is bound as $1, and white space around the result is cut off so that it compares with
    // plain text.
    QString storedText(const QString &sql, const QString &id)
    {
        return QString::fromUtf8(test::superuserQuery(sql.toUtf8(), {id.toUtf8()})).trimmed();
    }

    // Declared before the view, so that the view would be destroyed first even without the
    // explicit resets.
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(SalesListScreensTest, QuoteListConvertsAnAcceptedQuoteOnceWithItsDeposit)
{
    Quote accepted = quoteWith({line(QStringLiteral("Roof repair"), 1, 1000)});
    accepted.clientName = QStringLiteral("Acme Roofing");
    // One line of 1000 with 15% VAT makes 1150, and 30% of that is a deposit of 345.
    accepted.depositPercent = 30;
    accepted.status = QuoteStatus::Accepted;
    const QString number = runTask(QuoteService::save(accepted));
    Quote draft = quoteWith({line(QStringLiteral("Gutters"), 2, 150)});
    draft.clientName = QStringLiteral("Bravo Homes");
    runTask(QuoteService::save(draft));

    open(QStringLiteral("/quotes"));
    auto *screen = shown<QuotesScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 2; }));
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("chip_all"))->text(), "All (2)");
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("chip_accepted"))->text(), "Accepted (1)");
    // With the filter on, the accepted quote is the only row, so row 0 below is sure to be the
    // right one.
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("chip_accepted")), Qt::LeftButton);
    EXPECT_EQ(titles(screen), QStringList({"Acme Roofing"}));
    screen->setCalendarShown(true);
    pictures(QStringLiteral("quote_list"));

    // The deposit question answered yes: a partly paid invoice paying the deposit.
    DialogAnswer::setNextAnswer(true);
    runMenuEntry(screen, 0, QStringLiteral("Convert to Invoice"));
    EXPECT_TRUE(screen->model()->isBusy(accepted.id)); // no second conversion from this row meanwhile
    // The editor opening marks the end of the conversion, which takes several steps in the
    // backend, hence the longer limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QStringLiteral("/invoices/")); }, 15000));
    // Split at the slashes, "/invoices/<id>/edit" gives an empty part, "invoices", the id and
    // "edit", so the id is part 2.
    const QString invoiceId = appRouter->location().section(QLatin1Char('/'), 2, 2);
    EXPECT_EQ(appRouter->location(), QStringLiteral("/invoices/") + invoiceId + QStringLiteral("/edit"));
    EXPECT_EQ(storedText(QStringLiteral("select status from quotes where id = $1"), accepted.id), "invoiced");
    const std::optional<Invoice> invoice = runTask(InvoiceService::getById(invoiceId));
    ASSERT_TRUE(invoice.has_value());
    EXPECT_EQ(invoice->status, InvoiceStatus::PartlyPaid);
    // The deposit counts as paid at once: 30% of 1150 = 345, which also makes the invoice partly
    // paid.
    EXPECT_DOUBLE_EQ(invoice->amountPaid, 345);
    EXPECT_EQ(invoice->quoteId, accepted.id);
    EXPECT_EQ(invoice->items.size(), 1);
    EXPECT_TRUE(invoice->invoiceNumber.startsWith(QStringLiteral("INV-")));

    // A retry of the same conversion stores no second invoice.
    Invoice again = QuoteService::convertToInvoice(*runTask(QuoteService::getById(accepted.id)), false);
    // A number of its own, so that a clash of invoice numbers cannot be what refuses the second
    // conversion.
    again.invoiceNumber = QStringLiteral("INV-RETRY");
    try {
        runTask(InvoiceService::saveConverted(accepted.id, again));
        // ADD_FAILURE() does not leave the test, so the count of invoices below is still checked.
        ADD_FAILURE() << "a second conversion went through";
    } catch (const std::exception &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("already been converted")), -1) << error.what();
    }
    EXPECT_EQ(storedText(QStringLiteral("select count(*) from invoices where quote_id = $1"), accepted.id), "1");
    try {
        // A new random id belongs to no stored quote. The invoice is the same as before, so only
        // the quote id can make the difference.
        runTask(InvoiceService::saveConverted(QUuid::createUuid().toString(QUuid::WithoutBraces), again));
        ADD_FAILURE() << "an unknown quote was converted";
    } catch (const std::exception &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("Quote not found")), -1) << error.what();
    }
    Q_UNUSED(number);
}

TEST_F(SalesListScreensTest, QuoteRowsOpenMarkAndDeleteFromMouseAndKeys)
{
    Quote quote = quoteWith({line(QStringLiteral("Paint"), 3, 120)});
    quote.clientName = QStringLiteral("Foxtrot Decor");
    const QString number = runTask(QuoteService::save(quote));
    open(QStringLiteral("/quotes"));
    auto *screen = shown<QuotesScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 1; }));
    EXPECT_EQ(screen->model()->rowAt(0).subtitle, number);

    runMenuEntry(screen, 0, QStringLiteral("Mark as Sent"));
    // The count is tested first, so that rowAt(0) is not called while the list is empty during a
    // reload.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 1 && screen->model()->rowAt(0).status == "sent"; }));
    EXPECT_EQ(storedText(QStringLiteral("select status from quotes where id = $1"), quote.id), "sent");

    QListView *list = screen->list();
    // The Delete key acts on the current row of the focused list, so both are set first.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    DialogAnswer::setNextAnswer(false); // Delete, then cancelled: the quote stays
    QTest::keyClick(list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedText(QStringLiteral("select count(*) from quotes where id = $1"), quote.id), "1");

    // A click on the card opens the editor.
    const QRect card = list->visualRect(list->model()->index(0, 0));
    // Half the width less a quarter puts the click a quarter of the way across the card. It goes
    // to the viewport, whose coordinates visualRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.center() - QPoint(card.width() / 4, 0));
    EXPECT_EQ(appRouter->location(), QStringLiteral("/quotes/") + quote.id + QStringLiteral("/edit"));

    appRouter->go(QStringLiteral("/quotes"));
    // Fetched again, because leaving for the editor replaced the page and the old pointer may be
    // dangling.
    screen = shown<QuotesScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 1; }));
    DialogAnswer::setNextAnswer(true);
    runMenuEntry(screen, 0, QStringLiteral("Delete"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 0; }));
    EXPECT_EQ(storedText(QStringLiteral("select count(*) from quotes where id = $1"), quote.id), "0");
    // An empty list shows its notice in place of the rows.
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("documentsEmpty"))->isVisible());
}

TEST_F(SalesListScreensTest, AConversionWhoseListClosedMeanwhileStopsQuietly)
{
    Quote accepted = quoteWith({line(QStringLiteral("Fence"), 1, 800)});
    accepted.status = QuoteStatus::Accepted;
    runTask(QuoteService::save(accepted));
    open(QStringLiteral("/quotes"));
    auto *screen = shown<QuotesScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 1; }));
    // Becomes null when the screen is destroyed, which a plain pointer could not tell.
    QPointer<QuotesScreen> watched(screen);
    runMenuEntry(screen, 0, QStringLiteral("Convert to Invoice")); // no deposit: nothing is asked
    // Leaves while the conversion is still running; no event loop has run since the menu entry was
    // triggered.
    appRouter->go(QStringLiteral("/products"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
    // The backend finishes what was sent; the app neither navigates nor shows anything.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return storedText(QStringLiteral("select status from quotes where id = $1"), accepted.id) == "invoiced";
    }, 10000));
    // Gives a late continuation time to navigate, so that the check of the location means
    // something.
    QTest::qWait(300);
    EXPECT_EQ(appRouter->location(), "/products");
    // Joins the statuses of all invoices of this quote. A plain "draft" proves both that there is
    // one invoice and that nothing was paid; two would read "draft,draft".
    EXPECT_EQ(storedText(QStringLiteral("select string_agg(status, ',') from invoices where quote_id = $1"), accepted.id),
              "draft");
}

TEST_F(SalesListScreensTest, InvoiceListRecordsTypedAndCappedPayments)
{
    // The last argument is the VAT rate. At zero the total is exactly 2000, which keeps the
    // amounts below round.
    Invoice invoice = invoiceWith({line(QStringLiteral("Install"), 1, 2000, 0)});
    invoice.clientName = QStringLiteral("Delta Motors");
    invoice.status = InvoiceStatus::Sent;
    const QString number = runTask(InvoiceService::save(invoice));
    Invoice draft = invoiceWith({line(QStringLiteral("Parts"), 1, 300)});
    draft.clientName = QStringLiteral("Echo Farms");
    runTask(InvoiceService::save(draft));

    open(QStringLiteral("/invoices"));
    auto *screen = shown<InvoicesScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 2; }));
    // No invoice is partly paid yet, so the chip shows no count. Its label keeps the underscore of
    // the status.
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("chip_partly_paid"))->text(), "Partly_paid");

    // The timer has to be set before recordPayment() runs, since that call waits for the dialog to
    // close. The typed text is copied into the inner lambda, and a failed assertion there leaves
    // only that lambda.
    const auto pay = [&](const QString &typed) {
        QTimer::singleShot(0, [typed] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *amount = dialog->findChild<QLineEdit *>(QStringLiteral("paymentAmount"));
            QTest::keyClicks(amount, typed);
            QTest::keyClick(amount, Qt::Key_Return); // Enter applies the part payment
        });
        runTask(screen->recordPayment(invoice.id));
    };
    pay(QStringLiteral("1,500"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Payment of R1,500.00 recorded. Invoice is now partly paid.")));
    EXPECT_EQ(storedText(QStringLiteral("select amount_paid from invoices where id = $1"), invoice.id), "1500");
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("chip_partly_paid")), Qt::LeftButton);
    ASSERT_EQ(titles(screen), QStringList({"Delta Motors"}));
    // The test chooses no payment method, so EFT is the one the dialog starts with.
    EXPECT_EQ(screen->model()->rowAt(0).subtitle,
              number + QStringLiteral(" \u00b7 Partly paid R1,500.00 of R2,000.00 \u00b7 via EFT"));
    pictures(QStringLiteral("invoice_list"));

    // 2000 - 1500 leaves 500, so that is what gets recorded, and the message names this amount
    // rather than the one typed.
    pay(QStringLiteral("9999"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Payment of R500.00 recorded. Invoice is now paid.")));
    // Amount and status are read as one text, so both are seen at the same moment.
    EXPECT_EQ(storedText(QStringLiteral("select amount_paid || ' ' || status from invoices where id = $1"), invoice.id),
              "2000 paid");
    // No timer is set here: a paid invoice must be turned away before any dialog opens, as nothing
    // would close it.
    runTask(screen->recordPayment(invoice.id));
    EXPECT_TRUE(waitForMessage(QStringLiteral("This invoice is already fully paid.")));

    // A refused amount records nothing.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("paymentAmount")), QStringLiteral("abc"));
        // The button takes the same path as Enter did above.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("applyPartial")), Qt::LeftButton);
    });
    // Called directly, since the menu of a draft offers no payment. The amount is checked all the
    // same.
    runTask(screen->recordPayment(draft.id));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Enter a valid payment amount greater than zero.")));
    EXPECT_EQ(storedText(QStringLiteral("select amount_paid from invoices where id = $1"), draft.id), "0");
}

TEST_F(SalesListScreensTest, ProductsAreAddedEditedPickedAndAnUnknownIdOffersNoSave)
{
    // Has to live until the form has saved the picture, as the directory is removed with the
    // object.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tile.png"));
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(QColor(0x05, 0x96, 0x69));
    ASSERT_TRUE(tile.save(picture));

    open(QStringLiteral("/products/add"));
    auto *form = shown<AddProductScreen>();
    ASSERT_NE(form, nullptr);
    // The name belongs to the widget around the input, so the line edit is looked up inside it.
    const auto field = [&](const char *name) {
        return form->findChild<QWidget *>(QString::fromLatin1(name))->findChild<QLineEdit *>();
    };
    QTest::keyClicks(field("productName"), QStringLiteral("Cement 50kg"));
    QTest::keyClicks(field("productSku"), QStringLiteral("CEM-50"));
    QTest::keyClicks(field("productPrice"), QStringLiteral("1O0")); // a letter O: refused, not 0
    form->findChild<QCheckBox *>(QStringLiteral("productActive"))->setChecked(false);
    // Queued first, so that chooseImage() gets this file instead of opening a file dialog.
    ImageFileDialog::setNextFileName(picture);
    form->chooseImage();
    // Asks whether the button would show within the form, whatever the state of the windows around
    // it.
    EXPECT_TRUE(form->findChild<QPushButton *>(QStringLiteral("removeImage"))->isVisibleTo(form));
    runTask(form->save());
    EXPECT_TRUE(waitForMessage(QStringLiteral("Enter a valid amount for Unit Price.")));
    // The refused save must not have stored a product under a wrong price. The form stays open
    // with its other fields, so only the price is corrected next.
    EXPECT_TRUE(runTask(ProductsService::getAll()).isEmpty());

    // setText() replaces the refused text, where typing would add to it.
    field("productPrice")->setText(QStringLiteral("R1,200.50"));
    pictures(QStringLiteral("product_form"));
    runTask(form->save());
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/products"; }));
    QList<Product> stored = runTask(ProductsService::getAll());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored.front().unitPrice, 1200.5);
    EXPECT_FALSE(stored.front().isActive); // the switch holds for a new product
    ASSERT_TRUE(stored.front().imagePath.has_value());

    auto *list = shown<ProductsScreen>();
    ASSERT_NE(list, nullptr);
    // The screen counts as loaded, but the test still waits for the product itself before taking
    // the picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->products().size() == 1; }));
    pictures(QStringLiteral("product_list"));

    appRouter->go(QStringLiteral("/products/") + stored.front().id);
    auto *edit = shown<AddProductScreen>();
    ASSERT_NE(edit, nullptr);
    const auto editField = [&](const char *name) {
        return edit->findChild<QWidget *>(QString::fromLatin1(name))->findChild<QLineEdit *>();
    };
    // The editor shows the plain number with two decimals, without currency sign or thousands
    // separator.
    EXPECT_EQ(editField("productPrice")->text(), "1200.50");
    editField("productStock")->setText(QStringLiteral("12.5"));
    runTask(edit->save());
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/products"; }));
    stored = runTask(ProductsService::getAll());
    // Still one product: saving from this route changes the stored one instead of adding another.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().stockQuantity, 12.5);
    EXPECT_TRUE(stored.front().imagePath.has_value()); // kept when not changed

    appRouter->go(QStringLiteral("/products/") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto *missing = shown<AddProductScreen>();
    ASSERT_NE(missing, nullptr);
    auto *notFound = missing->findChild<QLabel *>(QStringLiteral("productNotFound"));
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->text(), "Product not found");
    EXPECT_FALSE(missing->findChild<QPushButton *>(QStringLiteral("saveProduct"))->isVisibleTo(missing));
    // Called directly although the button is hidden, because save() itself must refuse to turn an
    // unknown id into a new product.
    runTask(missing->save());
    EXPECT_EQ(runTask(ProductsService::getAll()).size(), 1); // no copy added

    // The picker narrows as the user types and Enter takes the current row.
    QList<Product> offered = stored;
    // The stored product and this one make the two entries that the picker starts with.
    offered.append(runTask(ProductsService::add(QStringLiteral("Sand"), std::nullopt, QStringLiteral("SND"), 80,
                                                QStringLiteral("kg"), 0.15, std::nullopt, std::nullopt, std::nullopt)));
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<ProductPickerDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->list()->count(), 2);
        // Matches the SKU "SND" in spite of the case. The cement has "snd" in neither its name nor
        // its SKU, so one row is left.
        QTest::keyClicks(picker->searchField(), QStringLiteral("snd"));
        EXPECT_EQ(picker->list()->count(), 1);
        picker->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("product_picker.png")));
        // Enter goes to the search field, not the list, so the narrowed list must already have a
        // current row for the dialog to return.
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
    });
    const std::optional<Product> picked = runTask(ProductPickerDialog::pick(view.get(), offered));
    // No value would mean the picker was left without a choice.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "Sand");
}

} // namespace
} // namespace kestrel

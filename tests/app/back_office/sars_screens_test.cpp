// The SARS page and the tax calculator in a router view over a fixture year in the shared stack,
// with a fixed clock and zone; each screen is saved as a picture at the desktop and narrow widths.
#include "app/back_office/back_office_routes.h"
#include "app/back_office/sars/sars_reporting_screen.h"
#include "app/back_office/sars/tax_calculator_screen.h"
#include "app/back_office/sars/tax_widgets.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/settings/settings_provider.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using router::Route;
using router::RouteState;
using test::runTask;
using test::StackEnv;

// Johannesburg keeps UTC+2 all year, so the +02:00 offsets in the fixture rows are local times
// here, and a row stamped 2026-03-01T00:00:00+02:00 sits exactly on the first instant of the next
// tax year.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Each test signs up its own owner, writes rows straight into the database for that company, then
// opens a screen and reads its labels back by object name and accessible name. Rows must be in
// place before open(), because the screens load their figures when they appear. The page belongs
// to the view, so the page pointers a test holds are good only while the view exists.
class SarsScreensTest : public ::testing::Test {
protected:
    // The zone, the clock and the zero timing scale are process-wide, so they are set before
    // anything reads them and TearDown puts them back. The company id can only be fetched once the
    // owner is signed in, and the fixture inserts need it, so it comes last.
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        Clock::setLocalZone(kJohannesburg);
        // 15 June 2025 falls in the year from 1 March 2025 to 28 February 2026. It is also within
        // 30 days of a 30 June year end, which the first test relies on to switch the reminder on.
        Clock::setNow([] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0), kJohannesburg); });
        session = std::make_unique<test::AppBackendSession>(StackEnv::get().backendUrl, StackEnv::get().anonKey);
        session->signUpOwner(QStringLiteral("sars-screens"));
        companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    }

    // Takes things down in the reverse order of use: the view holds a reference to the router and
    // must go first, and the settings are disposed while the session still exists.
    void TearDown() override
    {
        view.reset();
        appRouter.reset();
        // The policy sits on a table in the shared stack and would outlive this test, so it is
        // dropped here even when an assertion ended the test early. The name stays empty in tests
        // that create none.
        if (!failurePolicy.isEmpty())
            test::superuserQuery("drop policy if exists \"" + failurePolicy + "\" on public.invoices");
        disposeSettingsProvider();
        session.reset();
        Clock::reset();
        UiTiming::setScale(1);
    }

    // Inserts one invoice past the app, so that status, amounts and creation time can be chosen
    // freely. The random invoice number avoids clashes between rows, and createdAt carries its own
    // offset.
    void invoice(const char *createdAt, const char *status, double total, double subtotal, double paid)
    {
        // QByteArray::number keeps six significant digits by default. 4347.83 just fits, and
        // 2405000 travels as 2.405e+06 without loss; an amount with more digits than that would
        // need an explicit precision.
        test::superuserQuery("insert into public.invoices (company_id, invoice_number, status, total, subtotal,"
                             " amount_paid, created_at) values ($1, 'INV-' || gen_random_uuid(), $2, $3, $4, $5, $6)",
                             {companyId.toUtf8(), status, QByteArray::number(total), QByteArray::number(subtotal),
                              QByteArray::number(paid), createdAt});
    }
    // Amounts include VAT at 15%, and the VAT part is stored only for a claimable expense: 230
    // gives 230 - 230 / 1.15 = 30, while a claim-free 115 stores 0. The day is a plain date, so no
    // zone applies to it.
    void expense(const char *day, double amount, bool claimable)
    {
        test::superuserQuery("insert into public.expenses (company_id, description, amount, vat_claimable, vat_amount,"
                             " date) values ($1, 'Fixture', $2, $3, $4, $5)",
                             {companyId.toUtf8(), QByteArray::number(amount), claimable ? "true" : "false",
                              QByteArray::number(claimable ? amount - amount / 1.15 : 0), day});
    }
    // The payload goes in as raw JSON, so a test controls the type of each field as well as its
    // value, for example a boolean true against the string "true".
    void deposit(const char *createdAt, const char *payload)
    {
        test::superuserQuery("insert into public.companion_notifications (company_id, type, title, payload, created_at)"
                             " values ($1, 'deposit', 'Deposit', $2::jsonb, $3)",
                             {companyId.toUtf8(), payload, createdAt});
    }

    // The year from 1 March 2025 to 28 February 2026 with rows on both sides of its edges.
    void seedFixtureYear()
    {
        // The first two invoices and the one on 28 February count with what was paid on them: 1150
        // + 575 + 1150 = 2875. The sent invoice has received nothing, and the cancelled one must
        // stay out although 9000 was paid on it.
        invoice("2025-04-01T10:00:00+02:00", "paid", 1150, 1000, 1150);
        invoice("2025-05-01T10:00:00+02:00", "partly_paid", 2300, 2000, 575);
        invoice("2025-05-02T10:00:00+02:00", "sent", 5000, 4347.83, 0);
        invoice("2025-05-03T10:00:00+02:00", "cancelled", 9000, 9000, 9000);
        invoice("2026-02-28T23:59:00+02:00", "paid", 1150, 1000, 1150);
        // This row and the next lie one instant after the year and one second before it. At 100000
        // each, letting either in would swamp the expected turnover of R4 025.00.
        invoice("2026-03-01T00:00:00+02:00", "paid", 100000, 100000, 100000);
        invoice("2025-02-28T23:59:59+02:00", "paid", 100000, 100000, 100000);
        expense("2025-03-01", 230, true);
        expense("2026-02-28", 115, false);
        // One day past the year end; counted by mistake it would lift the expense total from
        // R345.00 to R5 345.00.
        expense("2026-03-01", 5000, true);
        // Only the first deposit adds to turnover. The second has its flag as a string instead of
        // a boolean, and the third has no amount, so 2875 + 1150 gives the expected 4025.
        deposit("2025-07-01T08:00:00Z", R"({"amount": 1150, "include_in_tax": true})");
        deposit("2025-07-02T08:00:00Z", R"({"amount": 999, "include_in_tax": "true"})");
        deposit("2025-07-03T08:00:00Z", R"({"include_in_tax": true})");
    }

    // Shows a location and returns its page once both the router and the view have arrived there.
    // The first call in a test builds the router and view, later calls navigate within them. A
    // timeout is recorded as a failure but does not stop the test, so callers assert on the
    // returned pointer before using it.
    template <typename Screen>
    Screen *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            options.routes = backOfficeRoutes();
            // A blank widget answers /compliance in this router, added after the back office
            // routes.
            options.routes.push_back(Route::path(QStringLiteral("/compliance"), [](const RouteState &) { return new QWidget; }));
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
        } else {
            appRouter->go(location);
        }
        // Both conditions are needed: the location alone does not prove that the view already
        // shows a page of the wanted type. The page may still be loading its data when this
        // returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == location && current<Screen>(); }));
        return current<Screen>();
    }

    // Gives null when the page on show is of another type, which open() uses as its sign to keep
    // waiting.
    template <typename Screen>
    Screen *current() const
    {
        return qobject_cast<Screen *>(view->currentPage());
    }

    // The value shown next to a label.
    QString valueOf(const QString &label, const QString &kind = QStringLiteral("rowValue")) const
    {
        for (QLabel *value : view->currentPage()->findChildren<QLabel *>(kind)) {
            if (value->accessibleName() == label)
                return value->text();
        }
        return QStringLiteral("<none>");
    }

    QString textOf(const QString &name) const
    {
        auto *label = view->currentPage()->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // An empty string means that no message bar is up, which is how the tests check that a load
    // passed without complaint.
    QString message() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }

    // Writes name_wide.png and name_narrow.png, plus an _end picture of each when the page has a
    // scroll area. Events are processed after each resize or scroll so that the layout has settled
    // before the grab. The scroll position and the desktop width are restored, so later steps
    // start from the same view.
    void savePictures(const QString &name)
    {
        const QDir folder(QStringLiteral(KESTREL_TEST_ARTIFACTS));
        for (const auto &[suffix, width] : {std::pair{"wide", 1440}, std::pair{"narrow", 860}}) {
            view->resize(width, 920);
            QApplication::processEvents();
            view->grab().save(folder.filePath(name + QLatin1Char('_') + QLatin1String(suffix) + ".png"));
            // And the end of the page, where the lower cards are.
            if (auto *scroll = view->currentPage()->findChild<QScrollArea *>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QApplication::processEvents();
                view->grab().save(folder.filePath(name + QLatin1Char('_') + QLatin1String(suffix) + "_end.png"));
                scroll->verticalScrollBar()->setValue(0);
            }
        }
        view->resize(1440, 920);
        QApplication::processEvents();
    }

    std::unique_ptr<test::AppBackendSession> session;
    QString companyId;
    // Set before the policy is created, so TearDown knows the name whatever happens afterwards.
    QByteArray failurePolicy;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(SarsScreensTest, TheSarsPageShowsTheYearsTaxPositionAndFollowsTheYearEnd)
{
    seedFixtureYear();
    auto *page = open<SarsReportingScreen>(QStringLiteral("/sars"));
    ASSERT_TRUE(page);
    // open() returns as soon as the page is up, so the figures are read only after loading ends.
    // The longer limit allows for a real backend.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 10000));

    // Turnover is 1150 + 575 + 1150 from invoices plus a deposit of 1150, giving 4025. The VAT
    // within it is 4025 - 4025 / 1.15 = 525, and less the 30 claimable on expenses 495 is payable.
    // Remaining is the distance to the R2.3M ceiling: 2300000 - 4025 = 2295975. The three captured
    // invoices include the partly paid one.
    const struct {
        const char *label;
        const char *value;
    } rows[] = {
        {"Paid invoices captured", "3"},
        {"Expense transactions", "2"},
        {"Expense total", "R345.00"},
        {"Annual Turnover (paid invoices)", "R4 025.00"},
        {"VAT Collected (recognized)", "R525.00"},
        {"VAT Claimable on Expenses", "R30.00"},
        {"Net VAT Payable", "R495.00"},
        {"Estimated Turnover Tax", "R0.00"},
        {"Effective Tax Rate", "0.00%"},
        {"Remaining", "R2 295 975.00"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(valueOf(QString::fromUtf8(row.label)), QString::fromUtf8(row.value)) << row.label;
    auto *chip = page->findChild<QLabel *>(QStringLiteral("vatStatusChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), "Below Threshold");
    EXPECT_EQ(textOf(QStringLiteral("bracketSentence")),
              "Your current bracket is R0.00 \u2013 R600 000.00 with 0% turnover tax.");
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("activeBracket")).size(), 1);
    // Thirty days back from 28 February 2026 is 29 January 2026. The clock stands in June, so the
    // text only announces the window and does not yet call it active.
    EXPECT_EQ(textOf(QStringLiteral("reminderText")),
              "Current financial year: 1 March 2025 \u2013 28 February 2026. Reminder starts 30 days before the year "
              "end on 29 January 2026.");
    EXPECT_TRUE(message().isEmpty());
    savePictures(QStringLiteral("sars_reporting"));
    // savePictures leaves the page scrolled to the top, so the bracket card is brought into view
    // for a picture of its own.
    if (auto *scroll = page->findChild<QScrollArea *>()) {
        scroll->ensureWidgetVisible(page->findChild<QWidget *>(QStringLiteral("bracketCard")), 0, 0);
        QApplication::processEvents();
        view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("sars_reporting_brackets.png")));
    }

    // A new year end redraws the window texts at once; the figures wait for the next load.
    CompanySettings settings = settingsProvider().state();
    // Only the year end changes in this copy of the current settings; the other values are saved
    // back as they were.
    settings.financialYearEndMonth = 6;
    settings.financialYearEndDay = 30;
    runTask(settingsProvider().save(settings));
    // With a 30 June year end the window opens on 31 May 2025, so 15 June lies inside it and the
    // text switches to its active form.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return textOf(QStringLiteral("reminderText")).startsWith(
            "Reminder window is active. Your financial year runs 1 July 2024 \u2013 30 June 2025.");
    }));
    auto *brackets = page->findChild<QWidget *>(QStringLiteral("bracketCard"));
    ASSERT_TRUE(brackets);
    EXPECT_EQ(brackets->findChild<QLabel *>(QStringLiteral("cardTitle"))->text(), "Turnover Tax Brackets (2024/2025)");
    // A reload would not give this number: the year from July 2024 takes in the 100000 row of 28
    // February 2025 and loses the rows after June 2025. An unchanged R4 025.00 therefore shows
    // that no new figures were loaded.
    EXPECT_EQ(valueOf(QStringLiteral("Annual Turnover (paid invoices)")), "R4 025.00");

    // The banner is a button: focus and Enter lead to the calculator.
    auto *banner = page->findChild<TaxWidgets::CalculatorBanner *>(QStringLiteral("calculatorBanner"));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->focusPolicy(), Qt::StrongFocus);
    banner->setFocus();
    QTest::keyClick(banner, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/sars/calculator"; }));
}

TEST_F(SarsScreensTest, AFailedLoadSaysSoOnTheSarsPageAndShowsNoFiguresInTheCalculator)
{
    // One good invoice gives the page a figure to hold on to, so a failed refresh can be told
    // apart from a page that never loaded.
    invoice("2025-04-01T10:00:00+02:00", "paid", 1150, 1000, 1150);
    auto *page = open<SarsReportingScreen>(QStringLiteral("/sars"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 10000));
    EXPECT_EQ(valueOf(QStringLiteral("Annual Turnover (paid invoices)")), "R1 150.00");

    // Reading this company's invoices now fails in the database, for its owner only: other tests share
    // the stack and scan these rows too.
    failurePolicy = "sars-test-failure-" + companyId.toUtf8();
    // A restrictive policy is combined with the existing ones by AND. For this company's rows,
    // read by its own member, the case yields 0 and the division raises an error, so the query
    // fails instead of returning fewer rows. For other rows it yields 1 / 1 = 1, which lets them
    // through. The name contains hyphens and so needs its quotes.
    test::superuserQuery("create policy \"" + failurePolicy +
                         "\" on public.invoices as restrictive for select to authenticated using "
                         "((1 / case when company_id = '" + companyId.toUtf8() + "' and company_id = any (array(select kestrel_private.caller_company_ids())) then 0 else 1 end) = 1)");
    page->refreshAction()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return message().startsWith("Error: "); }, 10000)) << message().toStdString();
    EXPECT_EQ(valueOf(QStringLiteral("Annual Turnover (paid invoices)")), "R1 150.00") << "the last good figures stay";

    // The calculator's first calculation fails the same way: no figures at all, and no message.
    auto *calculator = open<TaxCalculatorScreen>(QStringLiteral("/sars/calculator"));
    ASSERT_TRUE(calculator);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calculator->isLoading(); }, 10000));
    EXPECT_EQ(textOf(QStringLiteral("loadFailedText")), "Could not load data.");
    EXPECT_FALSE(calculator->result());
}

TEST_F(SarsScreensTest, TheCalculatorEstimatesThePayableAndTheSpendable)
{
    seedFixtureYear();
    auto *calculator = open<TaxCalculatorScreen>(QStringLiteral("/sars/calculator"));
    ASSERT_TRUE(calculator);
    // Waiting for a result as well as the end of loading keeps a failed load from passing as a
    // finished one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calculator->result().has_value() && !calculator->isLoading(); }, 10000));

    auto *heading = calculator->findChild<QLabel *>(QStringLiteral("headingSubtitle"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->toolTip(), "1 Mar 2025 \u2013 28 Feb 2026");
    // The third column is the object name that valueOf searches for, since counts and amounts sit
    // in differently named labels. The sent and cancelled invoices are the two excluded. Costs
    // leave out the claimable VAT, 345 - 30 = 315, and profit leaves out the output VAT: 4025 -
    // 525 - 315 = 3185.
    const struct {
        const char *label;
        const char *value;
        const char *kind;
    } rows[] = {
        {"Regime", "Turnover Tax (micro-business \u2264 R2.3M)", "rowValue"},
        {"Paid invoices", "2", "rowValue"},
        {"Partly paid invoices", "1", "rowValue"},
        {"Excluded invoices", "2", "rowValue"},
        {"Expense entries", "2", "rowValue"},
        {"Gross revenue received (incl. VAT)", "R4 025.00", "amountValue"},
        {"  \u2013 Output VAT collected (15%)", "R525.00", "amountValue"},
        {"Total expenses recorded", "R345.00", "amountValue"},
        {"Actual business costs", "R315.00", "amountValue"},
        {"Gross profit", "R3 185.00", "amountValue"},
        {"Net VAT payable to SARS", "R495.00", "amountValue"},
        {"Applicable bracket", "R0.00 \u2013 R600 000.00 @ 0%", "rowValue"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(valueOf(QString::fromUtf8(row.label), QString::fromUtf8(row.kind)), QString::fromUtf8(row.value))
            << row.label;
    // Turnover tax is zero in the 0% bracket, so the subtitle names VAT alone.
    EXPECT_EQ(calculator->findChild<QLabel *>(QStringLiteral("heroSubtitle"))->text(), "VAT: R495.00");
    EXPECT_FALSE(calculator->findChild<QLabel *>(QStringLiteral("deficitLabel")));
    savePictures(QStringLiteral("tax_calculator"));
}

TEST_F(SarsScreensTest, TheCalculatorShowsCompanyTaxAndADeficitForALossAboveTheCeiling)
{
    // Received 2760000 holds 360000 VAT, leaving 2400000, so the company is over the R2.3M ceiling
    // whether VAT is counted or not. The expense carries no claimable VAT and counts in full:
    // 2400000 - 2405000 = -5000.
    invoice("2025-04-01T10:00:00+02:00", "paid", 2760000, 2400000, 2760000);
    expense("2025-05-01", 2405000, false);
    auto *calculator = open<TaxCalculatorScreen>(QStringLiteral("/sars/calculator"));
    ASSERT_TRUE(calculator);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calculator->result().has_value() && !calculator->isLoading(); }, 10000));

    EXPECT_EQ(valueOf(QStringLiteral("Regime")), "Corporate Income Tax (CIT) 27%");
    EXPECT_EQ(valueOf(QStringLiteral("CIT rate")), "27% (per SARS 2026)");
    // The same loss appears in two forms: taxable income keeps its minus sign, while the gross
    // profit row shows the bare amount and leaves the net loss line to mark it as a loss.
    EXPECT_EQ(valueOf(QStringLiteral("Taxable income (gross profit)")), "-R5 000.00");
    EXPECT_EQ(valueOf(QStringLiteral("No CIT \u2014 operating at a loss"), QStringLiteral("amountValue")), "R0.00");
    EXPECT_EQ(valueOf(QStringLiteral("Gross profit"), QStringLiteral("amountValue")), "R5 000.00")
        << "a loss shows its magnitude";
    EXPECT_TRUE(calculator->findChild<QLabel *>(QStringLiteral("netLossLine")));
    EXPECT_TRUE(calculator->findChild<QLabel *>(QStringLiteral("deficitLabel")));
    // No expense VAT is claimable, so all 360000 is payable, and a loss adds no company tax to the
    // subtitle.
    EXPECT_EQ(calculator->findChild<QLabel *>(QStringLiteral("heroSubtitle"))->text(), "VAT: R360 000.00");
    savePictures(QStringLiteral("tax_calculator_deficit"));
}

TEST(TaxCalculatorTexts, BracketLabelsPayableSubtitleAndDates)
{
    EXPECT_EQ(TaxCalculatorScreen::bracketLabel(100), "R0.00 \u2013 R600 000.00 @ 0%");
    EXPECT_EQ(TaxCalculatorScreen::bracketLabel(700000), "R600 001.00 \u2013 R950 000.00 @ 1%");
    // The R3 500.00 base is the tax from the bracket below in full: 1% of 950000 - 600000.
    EXPECT_EQ(TaxCalculatorScreen::bracketLabel(1000000), "R950 001.00 \u2013 R2 300 000.00 @ 2% + R3 500.00 base");
    // One cent over the ceiling is enough to leave the brackets; 2300000 itself is the top of the
    // last one.
    EXPECT_EQ(TaxCalculatorScreen::bracketLabel(2300000.01), "Above R2.3M limit \u2014 not eligible");
    EXPECT_EQ(TaxCalculatorScreen::shortDate(QDate(2022, 3, 1)), "1 Mar 2022");
    EXPECT_EQ(SarsReportingScreen::formatDate(QDate(2022, 3, 1)), "1 March 2022");

    // A default TaxResult is in the turnover tax regime, so only the company case has to switch it
    // off. Parts that are zero are left out, and with nothing payable the subtitle is empty.
    TaxResult both;
    both.vatPayable = 150000;
    both.incomeTax = 4500;
    EXPECT_EQ(TaxCalculatorScreen::payableSubtitle(both), "VAT: R150 000.00  +  Turnover Tax: R4 500.00");
    TaxResult company;
    company.turnoverTaxRegime = false;
    company.incomeTax = 27000;
    EXPECT_EQ(TaxCalculatorScreen::payableSubtitle(company), "CIT: R27 000.00");
    EXPECT_EQ(TaxCalculatorScreen::payableSubtitle(TaxResult{}), "");
}

} // namespace
} // namespace kestrel

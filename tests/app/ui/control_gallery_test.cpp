// A gallery of the shared controls drawn in three presets, saved as PNGs for a look.
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/app_theme.h"
#include "app/ui/doc_mini_calendar.h"
#include "app/ui/doc_month_bar.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_metric_card.h"
#include "app/ui/kt_quick_action.h"
#include "app/ui/kt_refresh_action.h"
#include "app/ui/kt_section_header.h"
#include "app/ui/kt_status_badge.h"
#include "app/ui/threshold_bar.h"
#include "tests/app/ui/theme_support.h"

#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Builds one sample page of shared controls and one empty state for each of three presets, and
// saves both as pictures. The small helpers at the top prepare card options and styled labels,
// gallery() arranges the controls in two columns, and the test applies a preset before it calls
// gallery(), because colours are read while the page is being built. The test has no expectations
// of its own; its result is the set of images to look at.
KTCardOptions tappable()
{
    KTCardOptions options;
    options.onTap = [] {};
    return options;
}

KTCardOptions accented(const QColor &colour)
{
    KTCardOptions options;
    options.accent = colour;
    return options;
}

QLabel *text(const QString &content, TextRole role)
{
    auto *label = new QLabel(content);
    AppTextStyles::apply(*label, role);
    return label;
}

// Returns a page without a parent, so the caller must delete it; the test holds it in a
// unique_ptr, and deleting the page deletes the widgets laid out on it.
QWidget *gallery()
{
    auto *page = new QWidget;
    page->setObjectName("gallery");
    page->setAutoFillBackground(true);
    // The selector names the page alone, because a bare background rule would also reach its child
    // widgets. The colour is written into the string at this moment, so a later change of preset
    // needs a new page.
    page->setStyleSheet(QStringLiteral("#gallery { background: %1; }").arg(AppColors::surfaceBg().name()));
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(32, 28, 32, 28);
    columns->setSpacing(28);

    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text("Invoices", TextRole::PageHeading));
    titles->addWidget(text("Everything you have billed, by month.", TextRole::SecondaryBody));
    // The stretch of 1 gives the titles the spare width and pushes the two controls after them to
    // the right edge.
    titleRow->addLayout(titles, 1);
    // co_return makes the lambda a coroutine that finishes at once, so a refresh has nothing to
    // wait for.
    titleRow->addWidget(new KtRefreshAction([]() -> QCoro::Task<> { co_return; }));
    titleRow->addWidget(new KTButton("New Invoice", {.action = [] {}, .icon = "add"}));
    left->addLayout(titleRow);
    left->addSpacing(6);

    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(4);
    metrics->addWidget(new KtMetricCard("Outstanding", "R48,250.00", "account_balance_wallet", AppColors::warning()));
    metrics->addWidget(new KtMetricCard("Paid this month", "R112,900.00", "check_circle", AppColors::success()));
    metrics->addWidget(new KtMetricCard("Overdue", "R6,300.00", "error_outline", AppColors::danger()));
    left->addLayout(metrics);

    left->addWidget(new KtSectionHeader("RECENT INVOICES", {.actionLabel = "View all", .action = [] {}}));
    left->addWidget(
        new DocMonthBar({.month = QDate(2025, 3, 1), .calendarVisible = true, .count = 12}, [](QDate) {}, [] {}));
    // The four status keys have different badge colours, and the third client is long enough to
    // show how a row handles text that may not fit.
    const struct {
        const char *number;
        const char *client;
        const char *amount;
        const char *status;
    } rows[] = {
        {"INV-2025-0042", "Protea Building Supplies · due 28 Mar", "R18,400.00", "paid"},
        {"INV-2025-0041", "Karoo Coffee Roasters · due 21 Mar", "R7,250.00", "partly_paid"},
        {"INV-2025-0040", "Umhlanga Dental Studio with a rather long trading name · due 14 Mar", "R3,980.00", "overdue"},
        {"INV-2025-0039", "Table Bay Logistics · due 10 Mar", "R22,615.50", "invoiced"},
    };
    for (const auto &row : rows) {
        KtListCardOptions options;
        options.icon = "receipt_long";
        options.trailing = nullptr;
        options.onTap = [] {};
        auto *trailing = new QWidget;
        auto *trailingLayout = new QVBoxLayout(trailing);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        trailingLayout->setSpacing(4);
        auto *amount = new QLabel(row.amount);
        amount->setFont(AppTextStyles::inter(14, 700));
        amount->setAlignment(Qt::AlignRight);
        trailingLayout->addWidget(amount);
        // The alignment keeps the badge at its own width; without it the layout would stretch the
        // badge across the column.
        trailingLayout->addWidget(KtStatusBadge::fromStatus(row.status), 0, Qt::AlignRight);
        options.trailing = trailing;
        left->addWidget(new KtListCard(row.number, row.client, std::move(options)));
    }
    KtListCardOptions accentRow;
    accentRow.accent = AppColors::accent();
    accentRow.icon = "person";
    accentRow.trailingText = "R1,250.00";
    left->addWidget(new KtListCard("Thandi Nkosi", "thandi@example.co.za", std::move(accentRow)));
    left->addStretch();
    // Adding the column to the page's layout gives its widgets their parent. The factors 3 and 2
    // share out the width: at 1320 pixels, less 64 of margins and 28 of spacing, 1228 remain,
    // about 737 and 491 if the widgets' minimum sizes allow it.
    columns->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(new KtSectionHeader("QUICK ACTIONS"));
    auto *tiles = new QGridLayout;
    tiles->setSpacing(4);
    tiles->addWidget(new KTQuickAction("New Quote", "request_quote", [] {}, AppColors::primary()), 0, 0);
    tiles->addWidget(new KTQuickAction("New Invoice", "receipt_long", [] {}, AppColors::success()), 0, 1);
    tiles->addWidget(new KTQuickAction("Add Client", "person_add", [] {}, QColor(0x7C3AED)), 0, 2);
    right->addLayout(tiles);

    auto *vatBody = new QWidget;
    auto *vat = new QVBoxLayout(vatBody);
    vat->setContentsMargins(0, 0, 0, 0);
    vat->setSpacing(14);
    vat->addWidget(text("VAT registration", TextRole::CardTitle));
    // The fractions are passed in, not worked out from the labels: 1.43 of 2.3 is about 0.62 and
    // 910 of 1000 is 0.91. They fall on either side of 0.8, above which the bar turns its value
    // red.
    vat->addWidget(new ThresholdBar(0.62, "Turnover vs R2.3M VAT Limit", "R1.43M (62%)"));
    vat->addWidget(new ThresholdBar(0.91, "Turnover vs R1M voluntary limit", "R910K (91%)"));
    right->addWidget(new KTCard(vatBody, tappable()));

    // Day 12 has four colours, one more than a day shows, and day 25 has the same one twice, to
    // try out crowded and repeated dots; day 18 is also passed below as the selected day.
    DocMiniCalendar::Dots dots{{3, {AppColors::success()}},
                               {7, {AppColors::warning(), AppColors::danger()}},
                               {12, {AppColors::info(), AppColors::success(), AppColors::muted(), AppColors::danger()}},
                               {18, {AppColors::info()}},
                               {25, {AppColors::success(), AppColors::success()}}};
    right->addWidget(new DocMiniCalendar(QDate(2025, 3, 1), dots, 18, [](std::optional<int>) {}));

    auto *formBody = new QWidget;
    auto *form = new QVBoxLayout(formBody);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    form->addWidget(text("Client name", TextRole::Caption));
    auto *field = new QLineEdit;
    field->setPlaceholderText("e.g. Protea Building Supplies");
    form->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(new KTButton("Cancel", {.action = [] {}, .outlined = true}));
    // No action is given, so this button is drawn disabled beside the two that have one.
    buttons->addWidget(new KTButton("Saving…", {.icon = "save"}));
    buttons->addWidget(new KTButton("Save & Send", {.action = [] {}, .icon = "send", .fullWidth = true}));
    form->addLayout(buttons);
    right->addWidget(new KTCard(formBody, accented(AppColors::primary())));
    right->addStretch();
    columns->addLayout(right, 2);
    return page;
}

} // namespace

TEST(ControlGallery, PicturesOfTheControlsInSeveralPresets)
{
    for (const char *id : {"kestrel", "forest_green", "royal_purple"}) {
        AppTheme::apply(ThemePreset::fromId(id));
        std::unique_ptr<QWidget> page(gallery());
        page->resize(1320, 900);
        page->show();
        test::saveArtifact(*page, QStringLiteral("control_gallery_%1.png").arg(id));

        KtEmptyState empty({.icon = "receipt_long",
                            .title = "No invoices yet",
                            .subtitle = "Invoices you create appear here, grouped by month.",
                            .actionLabel = "New Invoice",
                            .action = [] {}});
        empty.setAutoFillBackground(true);
        empty.resize(560, 380);
        empty.show();
        test::saveArtifact(empty, QStringLiteral("empty_state_%1.png").arg(id));
    }
    // The applied theme outlasts the loop, so the first preset is put back for whatever runs next.
    AppTheme::apply(ThemePreset::all().first());
}

// expense_list_bench: the expense list's filter chip switch over 5,000 loaded expenses — the model
// narrowed to one category and the visible rows painted again — at the desktop size, offscreen.
// The list is one view over a model, so the cost follows the rows on screen, not the rows loaded.
//
//   expense_list_bench [--benchmark_filter=...]

#include "app/back_office/expenses/expense_list_model.h"
#include "app/back_office/expenses/expense_row_delegate.h"
#include "app/ui/app_theme.h"
#include "app/ui/theme_preset.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

constexpr int kExpenses = 5000;

QList<Expense> manyExpenses()
{
    QList<Expense> expenses;
    expenses.reserve(kExpenses);
    const QStringList &categories = Expense::categories();
    for (int i = 0; i < kExpenses; ++i) {
        Expense expense;
        expense.id = QString::number(i);
        expense.category = categories[i % categories.size()];
        expense.description = QStringLiteral("Expense number %1").arg(i);
        expense.amount = 10 + i;
        expense.vatClaimable = i % 2 == 0;
        expense.vatAmount = Expense::vatFor(expense.amount, expense.vatClaimable);
        expense.date = QDate(2025, 1, 1).addDays(-(i % 365)).startOfDay();
        expenses.append(expense);
    }
    return expenses;
}

// One chip press: the filter changes and the rows on screen are painted again.
void BM_FilterChipSwitch(benchmark::State &state)
{
    ExpenseListModel model;
    model.setExpenses(manyExpenses());
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new ExpenseRowDelegate(&view));
    view.setUniformItemSizes(true);
    view.resize(1100, 700);
    view.show();
    QApplication::processEvents();
    const QStringList keys{QStringLiteral("travel"), ExpenseListModel::kAll, QStringLiteral("office")};
    int next = 0;
    for (auto _ : state) {
        model.setFilter(keys[next++ % keys.size()]);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["rows_loaded"] = kExpenses;
}
BENCHMARK(BM_FilterChipSwitch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(ThemePreset::all().front());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

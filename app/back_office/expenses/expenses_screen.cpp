/*
 * Shows the company's expenses with totals, category chips and a notice of salaries due, and leads
 * to adding, editing and deleting them. The constructor builds the widgets and starts load, which
 * fetches expenses and payroll together, fills the model and calls showLoaded to redraw everything
 * that depends on the data. Clicks, the context menu and keys end in openExpense or confirmDelete,
 * and a successful delete loads again. Work that waits holds a QPointer to the screen and checks
 * it after resuming, because the page may be closed meanwhile.
 */
#include "app/back_office/expenses/expenses_screen.h"

#include "app/back_office/expenses/expense_list_model.h"
#include "app/back_office/expenses/expense_row_delegate.h"
#include "app/back_office/expenses/expenses_service.h"
#include "app/back_office/hr_service.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_metric_card.h"
#include "app/ui/material_icon.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const QString kAddLocation = QStringLiteral("/finance/expenses/add");
} // namespace

ExpensesScreen::ExpensesScreen(QWidget *parent)
    : ScreenPage(tr("Expenses"), Body::Fixed, parent)
    , m_model(new ExpenseListModel(this))
{
    setObjectName(QStringLiteral("expensesScreen"));
    // The callback holds a QPointer instead of a bare this, so running it after the page is gone
    // does nothing.
    addRefresh([self = QPointer<ExpensesScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    auto *add = new KtIconButton(QStringLiteral("add"), tr("Add Expense"));
    connect(add, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });
    addTitleAction(add);

    m_spinner = new QProgressBar;
    // An empty range turns the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(220);
    column()->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    column()->addWidget(m_content, 1);
    m_content->hide();
    // These three append to the layout of m_content, so their order is the order on screen, and
    // the layout must exist first.
    setupSummary();
    setupChips();
    setupList();

    m_fab = new KtFloatingAddButton(QStringLiteral("addExpenseFab"), tr("Add Expense"), this);
    connect(m_fab, &QPushButton::clicked, this, [this] { navigate(kAddLocation); });

    // Loading starts last: a QCoro task runs at once up to its first suspension, and its end
    // touches the widgets built above.
    detach(load(), this);
}

void ExpensesScreen::setupSummary()
{
    m_tiles = new QWidget;
    auto *tiles = new QHBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(16);
    m_content->layout()->addWidget(m_tiles);

    m_notice = new QPushButton;
    m_notice->setObjectName(QStringLiteral("salaryNotice"));
    m_notice->setCursor(Qt::PointingHandCursor);
    m_notice->setIcon(MaterialIcon::icon(QStringLiteral("check_circle"), AppColors::danger(), 20));
    m_notice->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                                           " padding: 12px 14px; text-align: left; color: %3; }")
                                .arg(AppColors::css(AppColors::danger(), 0.08), AppColors::css(AppColors::danger(), 0.35),
                                     AppColors::danger().name()));
    m_notice->hide();
    // The whole notice is a button, and pressing it loads again, as the "Refresh" at the end of
    // its text says.
    connect(m_notice, &QPushButton::clicked, this, [this] { detach(load(), this); });
    m_content->layout()->addWidget(m_notice);
}

void ExpensesScreen::setupChips()
{
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    // "all" is put in front of the ten categories, which makes eleven chips. It is not a category
    // itself, but categoryLabel turns it into "All" in the same way.
    QStringList keys{ExpenseListModel::kAll};
    keys << Expense::categories();
    for (const QString &key : keys) {
        auto *chip = new QPushButton(Expense::categoryLabel(key));
        // chip() finds the button by this name, so the prefix must be the same in both places.
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setProperty("filterKey", key);
        chip->setCheckable(true);
        chip->setChecked(key == ExpenseListModel::kAll);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                                           " padding: 6px 14px; color: %3; }"
                                           "QPushButton:hover, QPushButton:focus { border-color: %4; }"
                                           "QPushButton:checked { background: %5; border-color: %4; color: %4;"
                                           " font-weight: 600; }")
                                .arg(AppColors::surface().name(), AppColors::borderSubtle().name(),
                                     AppColors::slate().name(), AppColors::primary().name(),
                                     AppColors::primarySoft().name()));
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        m_chips->addButton(chip);
        flow->addWidget(chip);
    }
    m_content->layout()->addWidget(chips);
}

void ExpensesScreen::setupList()
{
    m_body = new QStackedWidget;
    // The order of adding matters: page 0 is the empty state and page 1 the list, and showLoaded
    // and setFilter switch by these numbers.
    m_body->addWidget(new KtEmptyState({.icon = QStringLiteral("account_balance_wallet"),
                                        .title = tr("No expenses"),
                                        .subtitle = tr("Track your business expenses for SARS compliance"),
                                        .actionLabel = tr("Add Expense"),
                                        .action = [this] { navigate(kAddLocation); }}));
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("expenseList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ExpenseRowDelegate(m_list));
    // This holds only while the delegate gives the same size for every row; the view then need not
    // measure each one.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    // Room below the last row for the floating add button.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding-bottom: %1px; }")
                              .arg(KtFloatingAddButton::kListRoom));
    // Enter and Delete on the list are handled in eventFilter.
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &ExpensesScreen::showContextMenu);
    m_body->addWidget(m_list);
    m_content->layout()->addWidget(m_body);
    // QLayout::addWidget takes no stretch, so it is set afterwards on the real layout type. It
    // gives the list the spare height.
    static_cast<QVBoxLayout *>(m_content->layout())->setStretchFactor(m_body, 1);
}

// Gives null when no chip carries the key.
QPushButton *ExpensesScreen::chip(const QString &key) const
{
    return findChild<QPushButton *>(QStringLiteral("chip_") + key);
}

// Replaces the expenses and the due members together or not at all. If either read throws, the
// previous data stays, a message appears, and showLoaded still runs so that the spinner goes away.
QCoro::Task<> ExpensesScreen::load()
{
    QPointer<ExpensesScreen> self(this);
    QString failure;
    QList<Expense> expenses;
    QList<TeamMember> due;
    try {
        // Both reads run side by side.
        QCoro::Task<QList<Expense>> expensesRead = ExpensesService::getAll();
        QCoro::Task<QList<TeamMember>> dueRead = HrService::getPayrollDue(0);
        expenses = co_await std::move(expensesRead);
        due = co_await std::move(dueRead);
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    // No member may be touched before this check, since the screen may have been destroyed during
    // the waits.
    if (!self)
        co_return;
    // load does not raise this flag again, so a later load leaves the present content visible
    // until the new data arrives.
    m_loading = false;
    if (failure.isEmpty()) {
        m_model->setExpenses(std::move(expenses));
        m_due = std::move(due);
    } else {
        showMessage(tr("Error: ") + failure, true);
    }
    showLoaded();
}

void ExpensesScreen::showLoaded()
{
    m_spinner->setVisible(m_loading);
    m_content->setVisible(!m_loading);

    auto *tiles = static_cast<QHBoxLayout *>(m_tiles->layout());
    // takeAt only detaches the item from the layout, so the widget and the item are each deleted
    // here. It gives null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = tiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    tiles->addWidget(new KtMetricCard(tr("Total"), MoneyFormat::list(m_model->total()),
                                      QStringLiteral("account_balance_wallet"), AppColors::danger()));
    tiles->addWidget(new KtMetricCard(tr("VAT Claimable"), MoneyFormat::list(m_model->vatClaimable()),
                                      QStringLiteral("receipt"), AppColors::success()));

    QStringList names;
    for (const TeamMember &member : std::as_const(m_due))
        names << member.fullName;
    m_notice->setText(tr("Salary auto-logged today: ") + names.join(QStringLiteral(", ")) + QStringLiteral("  ·  ")
                      + tr("Refresh"));
    m_notice->setVisible(!names.isEmpty());
    // rowCount follows the filter, so a category without expenses shows the empty state even when
    // the totals above are not zero.
    m_body->setCurrentIndex(m_model->rowCount() == 0 ? 0 : 1);
}

void ExpensesScreen::setFilter(const QString &key)
{
    m_model->setFilter(key);
    // A call from code needs the chip checked as well. setChecked does not emit clicked, so this
    // does not call setFilter again. A key without a chip still filters, and the old chip stays
    // checked.
    if (QPushButton *selected = chip(key))
        selected->setChecked(true);
    // During the first load the page is left alone, as showLoaded picks it at the end.
    if (!m_loading)
        m_body->setCurrentIndex(m_model->rowCount() == 0 ? 0 : 1);
}

void ExpensesScreen::openRow(int row)
{
    // The row is -1 when the list has no current index, so Enter on an empty list does nothing.
    if (row >= 0 && row < m_model->rowCount())
        openExpense(m_model->expenseAt(row).id);
}

void ExpensesScreen::openExpense(const QString &id)
{
    navigate(QStringLiteral("/finance/expenses/") + id + QStringLiteral("/edit"));
}

void ExpensesScreen::showContextMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    // Makes the clicked row current, so its border shows which expense the menu is for.
    m_list->setCurrentIndex(index);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The expense itself, not its row: a load while the menu is open may move the rows.
    const Expense expense = m_model->expenseAt(index.row());
    menu->addAction(tr("Edit"), this, [this, id = expense.id] { openExpense(id); });
    menu->addAction(tr("Delete"), this, [this, expense] { confirmDelete(expense); });
    // The position is relative to the viewport, not the list widget, so it is mapped from there.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void ExpensesScreen::confirmDelete(const Expense &expense)
{
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    detach([](QPointer<ExpensesScreen> self, Expense target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, tr("Delete Expense"), tr("Delete ") + target.description + tr("? This cannot be undone."));
        if (!self || !confirmed)
            co_return;
        QString failure;
        try {
            co_await ExpensesService::delete_(target.id);
        } catch (const std::exception &error) {
            failure = ErrorHelper::textOf(error);
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            self->showMessage(tr("Error: ") + failure, true);
            co_return;
        }
        // Loading again, instead of dropping one row, also brings the totals and the salary notice
        // up to date.
        detach(self->load(), self);
    }(QPointer<ExpensesScreen>(this), expense),
           this);
}

bool ExpensesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_list->currentIndex().row();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openRow(row);
            // Both keys are consumed even when there is no row, so the list's own handling does
            // not run as well.
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            if (row >= 0 && row < m_model->rowCount())
                confirmDelete(m_model->expenseAt(row));
            return true;
        }
    }
    return ScreenPage::eventFilter(watched, event);
}

void ExpensesScreen::resizeEvent(QResizeEvent *event)
{
    ScreenPage::resizeEvent(event);
    // The add button floats outside the layouts, so it has to be placed anew after each resize.
    m_fab->place();
}

} // namespace kestrel

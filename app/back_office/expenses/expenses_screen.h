#pragma once

#include "app/back_office/expenses/expense.h"
#include "app/back_office/team/team_member.h"
#include "app/shell/screen_page.h"

#include <QList>

class QButtonGroup;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kestrel {

class KtFloatingAddButton;

class ExpenseListModel;

// The company's expenses with their total and claimable VAT, a filter by category and the notice of
// salaries booked today. Rows open the editor; a right-click or Delete removes one after a question.
class ExpensesScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ExpensesScreen(QWidget *parent = nullptr);

    ExpenseListModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }
    QPushButton *chip(const QString &key) const;
    QPushButton *salaryNotice() const { return m_notice; }
    bool isLoading() const { return m_loading; }
    // Runs once per call; later loads keep the list on screen until they end.
    QCoro::Task<> load();
    void setFilter(const QString &key);
    // Asks first; deletes only on "Delete", then loads again.
    void confirmDelete(const Expense &expense);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupSummary();
    void setupChips();
    void setupList();
    void showLoaded();
    void openRow(int row);
    void openExpense(const QString &id);
    void showContextMenu(const QPoint &position);

    ExpenseListModel *m_model;
    QList<TeamMember> m_due;
    bool m_loading = true;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_tiles = nullptr;
    QPushButton *m_notice = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    KtFloatingAddButton *m_fab = nullptr;
};

} // namespace kestrel

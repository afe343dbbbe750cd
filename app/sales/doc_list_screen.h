#pragma once

#include "app/sales/sales_list_rules.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>

class QButtonGroup;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace kestrel {

class KtFloatingAddButton;

class DocListModel;
class DocMiniCalendar;
class DocMonthBar;
class DocRowDelegate;

// What a month list of documents is made of: its title, chips, empty view and add location.
struct DocListSetup {
    QString title;
    QString addLocation;
    QString addLabel;
    QStringList filters;
    std::function<QString(const QString &status, int count)> chipLabel;
    QString emptyIcon;
    QString emptyTitle;
    QString emptyText;
    QString emptyAction;
    bool rowButtons = false;
};

// The shared body of the quote and invoice lists: month bar, calendar, status chips and the rows of
// the shown month as one list view. The concrete list reads its rows and answers a row's actions.
class DocListScreen : public ScreenPage {
    Q_OBJECT
public:
    DocListScreen(DocListSetup setup, QWidget *parent = nullptr);

    DocListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    bool isLoading() const { return m_loading; }
    void setMonth(const QDate &month);
    void setStatusFilter(const QString &status);
    void setDay(std::optional<int> day);
    void setCalendarShown(bool shown);
    // Reads the rows again; the current ones stay until the new ones arrive.
    QCoro::Task<> load();

protected:
    // The rows, newest first.
    virtual QCoro::Task<QList<DocListRow>> fetchRows() = 0;
    // A click or Enter on a row.
    virtual void activateRow(const DocListRow &row, const QPoint &globalPosition) = 0;
    // The row's entries for a right-click menu.
    virtual void fillMenu(QMenu *menu, const DocListRow &row) = 0;
    virtual void confirmDelete(const DocListRow &row) = 0;
    // A click on a row's convert button.
    virtual void convertRow(const DocListRow &) {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupChips();
    void setupList();
    void refresh();
    void showMenu(const DocListRow &row, const QPoint &globalPosition);

    DocListSetup m_setup;
    DocListModel *m_model;
    DocRowDelegate *m_delegate = nullptr;
    DocMonthBar *m_monthBar = nullptr;
    DocMiniCalendar *m_calendar = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    KtFloatingAddButton *m_fab = nullptr;
    bool m_loading = true;
    bool m_calendarShown = false;
    // What depends on the rows and the month alone, worked out again only when one of them changes.
    bool m_monthDirty = true;
    QHash<QString, int> m_counts;
    QMap<int, QList<QColor>> m_dots;
    std::optional<int> m_shownDay;
    bool m_barCalendarFlag = false;
    bool m_calendarStale = true;
    quint64 m_loadGeneration = 0;
};

} // namespace kestrel

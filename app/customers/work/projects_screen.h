#pragma once

#include "app/customers/projects/project.h"
#include "app/shell/screen_page.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>

#include <optional>

class QBoxLayout;
class QButtonGroup;
class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class KtFloatingAddButton;

class DocMiniCalendar;
class DocMonthBar;
class RowKeys;

// The owner's projects of one month: month bar, optional calendar with a dot per project start,
// status chips and a row per project. On a wide window the calendar sits beside the list.
class ProjectsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ProjectsScreen(QWidget *parent = nullptr);

    static const QStringList kStatusFilters;
    // The start date, else the calendar date of the creation time as stored.
    static QDate referenceDate(const Project &project);
    static QColor statusColour(const QString &status);

    bool isLoading() const { return m_loading; }
    QString statusFilter() const { return m_filter; }
    QDate month() const { return m_month; }
    std::optional<int> selectedDay() const { return m_day; }
    bool calendarShown() const { return m_calendarShown; }
    QList<Project> monthFiltered() const;
    QList<Project> filtered() const;
    QMap<int, QList<QColor>> dotDays() const;
    QStringList shownNames() const;

    QCoro::Task<> load();
    void setMonth(const QDate &month);
    void setStatusFilter(const QString &status);
    void tapDay(std::optional<int> day);
    void toggleCalendar();
    void confirmDelete(const Project &project);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void arrange();
    QWidget *rowFor(const Project &project);

    QList<Project> m_projects;
    bool m_loading = true;
    QString m_filter = QStringLiteral("all");
    QDate m_month;
    std::optional<int> m_day;
    bool m_calendarShown = false;

    DocMonthBar *m_monthBar = nullptr;
    DocMiniCalendar *m_calendar = nullptr;
    QWidget *m_calendarPanel = nullptr;
    QBoxLayout *m_split = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    RowKeys *m_keys = nullptr;
    KtFloatingAddButton *m_fab = nullptr;
};

} // namespace kestrel

#pragma once

#include "app/customers/jobcards/job_card.h"
#include "app/shell/screen_page.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>

#include <optional>

class QBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class KtFloatingAddButton;

class DocMiniCalendar;
class DocMonthBar;
class RowKeys;

// The company's job cards of one month, with the month bar, an optional calendar marking the days
// that hold cards (beside the list on a wide window), and a row per card.
class JobCardsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit JobCardsScreen(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QDate month() const { return m_month; }
    std::optional<int> selectedDay() const { return m_day; }
    QList<JobCard> monthFiltered() const;
    QList<JobCard> filtered() const;
    QMap<int, QList<QColor>> dotDays() const;
    QStringList shownWorkers() const;

    QCoro::Task<> load();
    void setMonth(const QDate &month);
    void tapDay(std::optional<int> day);
    void toggleCalendar();
    void confirmDelete(const JobCard &card);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void arrange();
    QWidget *rowFor(const JobCard &card);

    QList<JobCard> m_cards;
    bool m_loading = true;
    QDate m_month;
    std::optional<int> m_day;
    bool m_calendarShown = false;

    DocMonthBar *m_monthBar = nullptr;
    DocMiniCalendar *m_calendar = nullptr;
    QWidget *m_calendarPanel = nullptr;
    QBoxLayout *m_split = nullptr;
    QStackedWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    RowKeys *m_keys = nullptr;
    KtFloatingAddButton *m_fab = nullptr;
};

} // namespace kestrel

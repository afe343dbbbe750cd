#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kestrel {

class KtIconButton;

// What the month bar shows; the list owns it.
struct DocMonthBarState {
    QDate month;
    bool calendarVisible = false;
    int count = 0; // the month's documents; 0: no pill
};

// The month row of a document list: previous month, the month's name with its document count (a tap
// opens the month picker), next month and the calendar toggle. It keeps no state: the list passes
// the shown month, the calendar flag and the count, and changes them in the callbacks.
class DocMonthBar : public QWidget {
    Q_OBJECT
public:
    DocMonthBar(const DocMonthBarState &state, std::function<void(QDate)> onMonthChanged,
                std::function<void()> onToggleCalendar, QWidget *parent = nullptr);

    // Rebuilds the row for the list's new month, flag and count.
    void setState(const DocMonthBarState &state);

    // "March 2025": the month name and year in English.
    static QString monthLabel(const QDate &month);
    // The first day of the month `steps` months away from `month`'s, carrying into the year.
    static QDate stepMonth(const QDate &month, int steps);

    // Opens the picker over the screen, waits for it, and reports a chosen month.
    QCoro::Task<> showPicker();

    QPushButton *previousButton() const;
    QPushButton *nextButton() const;
    QPushButton *centreButton() const { return m_centre; }
    KtIconButton *calendarButton() const { return m_calendar; }
    QLabel *countPill() const { return m_count; }

private:
    QDate m_month;
    std::function<void(QDate)> m_onMonthChanged;
    std::function<void()> m_onToggleCalendar;
    KtIconButton *m_previous;
    KtIconButton *m_next;
    QPushButton *m_centre;
    QLabel *m_label;
    QLabel *m_count;
    KtIconButton *m_calendar;
};

} // namespace kestrel

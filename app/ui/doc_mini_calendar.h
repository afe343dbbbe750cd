#pragma once

#include "app/ui/kt_card.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QRect>

#include <functional>
#include <optional>

namespace kestrel {

// The days of one month in weeks that begin on Monday, on a small white card. Each day shows up to
// three dots in the colours of its documents; one day can be chosen. Keeps no state: the list passes
// the month, the dots and the chosen day, and a tap reports the day (none when it was the chosen one).
class DocMiniCalendar : public KTCard {
    Q_OBJECT
public:
    using Dots = QMap<int, QList<QColor>>;

    DocMiniCalendar(const QDate &month, Dots dots, std::optional<int> selectedDay,
                    std::function<void(std::optional<int>)> onDayTapped, QWidget *parent = nullptr);

    void setState(const QDate &month, Dots dots, std::optional<int> selectedDay);

    // Empty cells before the 1st (0 to 6), the days of the month and the week rows.
    static int leadingBlanks(const QDate &month);
    static int daysInMonth(const QDate &month);
    static int weekRows(const QDate &month);

    // Where a day's cell lies, in this widget's coordinates (empty for a day not in the month).
    QRect dayCellRect(int day) const;
    // The colours a day's cell draws as dots (at most three).
    QList<QColor> shownDots(int day) const;
    bool isToday(int day) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRectF gridArea() const;
    int dayAt(const QPoint &point) const;

    QDate m_month;
    Dots m_dots;
    std::optional<int> m_selected;
    std::function<void(std::optional<int>)> m_onDayTapped;
};

} // namespace kestrel

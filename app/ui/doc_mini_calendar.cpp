/*
 * Paints one month as a grid of seven columns and turns a click into a day number for the owner's
 * callback. setState stores the month, dots and choice, fits the height to the number of week rows
 * and asks for a repaint. Painting and hit testing both go through dayCellRect, so a click lands
 * on the day drawn there. A click leaves m_selected alone: the highlight moves once the owner
 * calls setState again.
 */
#include "app/ui/doc_mini_calendar.h"

#include "app/core/clock.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kPadding = 14;
constexpr int kHeaderHeight = 22;
constexpr int kHeaderGap = 4;
constexpr int kCellHeight = 42;
constexpr int kMaxDots = 3;
constexpr qreal kDotSide = 4;
const char *const kWeekdays[] = {"M", "T", "W", "T", "F", "S", "S"};

KTCardOptions calendarOptions()
{
    KTCardOptions options;
    options.padding = QMargins(kPadding, kPadding, kPadding, kPadding);
    options.radius = 14;
    return options;
}

} // namespace

DocMiniCalendar::DocMiniCalendar(const QDate &month, Dots dots, std::optional<int> selectedDay,
                                 std::function<void(std::optional<int>)> onDayTapped, QWidget *parent)
    : KTCard(nullptr, calendarOptions(), parent)
    , m_onDayTapped(std::move(onDayTapped))
{
    setObjectName(QStringLiteral("docMiniCalendar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setState(month, std::move(dots), selectedDay);
}

// The month is cut to its first day, and it has to be stored before sizeHint is read, because the
// height depends on its week rows. A month of six rows is 84 pixels taller than one of four.
void DocMiniCalendar::setState(const QDate &month, Dots dots, std::optional<int> selectedDay)
{
    m_month = QDate(month.year(), month.month(), 1);
    m_dots = std::move(dots);
    m_selected = selectedDay;
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

// Qt numbers Monday 1 and Sunday 7, so the weekday less one is the count of empty cells. 1 March
// 2025 is a Saturday, 6, which leaves 5 blanks.
int DocMiniCalendar::leadingBlanks(const QDate &month)
{
    return (QDate(month.year(), month.month(), 1).dayOfWeek() - 1) % 7;
}

int DocMiniCalendar::daysInMonth(const QDate &month)
{
    return QDate(month.year(), month.month(), 1).daysInMonth();
}

// Adding 6 before dividing rounds up to whole weeks. March 2025 has 5 blanks and 31 days: (5 + 31
// + 6) / 7 = 6 rows. February 2021 starts on a Monday with 28 days: 34 / 7 = 4 rows.
int DocMiniCalendar::weekRows(const QDate &month)
{
    return (leadingBlanks(month) + daysInMonth(month) + 6) / 7;
}

QSize DocMiniCalendar::sizeHint() const
{
    // The card's own room (shadow, lift) comes from the body layout's margins.
    const QMargins margins = body()->contentsMargins();
    const int height = margins.top() + margins.bottom() + kHeaderHeight + kHeaderGap + weekRows(m_month) * kCellHeight;
    return {340, height};
}

QRectF DocMiniCalendar::gridArea() const
{
    const QMargins margins = body()->contentsMargins();
    return QRectF(rect()).adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
}

QRect DocMiniCalendar::dayCellRect(int day) const
{
    if (day < 1 || day > daysInMonth(m_month))
        return {};
    const QRectF area = gridArea();
    // The index counts cells from the top left, blanks included. In March 2025 day 3 has index 5 +
    // 3 - 1 = 7, so it falls in column 0 of row 1, a Monday.
    const int index = leadingBlanks(m_month) + day - 1;
    const qreal cellWidth = area.width() / 7;
    return QRectF(area.left() + (index % 7) * cellWidth, area.top() + kHeaderHeight + kHeaderGap + (index / 7) * kCellHeight,
                  cellWidth, kCellHeight)
        .toRect();
}

// A day without an entry yields an empty list, and a day with five colours keeps its first three.
QList<QColor> DocMiniCalendar::shownDots(int day) const
{
    return m_dots.value(day).mid(0, kMaxDots);
}

bool DocMiniCalendar::isToday(int day) const
{
    const QDate today = Clock::now().date();
    return today.year() == m_month.year() && today.month() == m_month.month() && today.day() == day;
}

// Returns 0 for the header, the blanks and the margins; callers rely on 0 never being a day.
int DocMiniCalendar::dayAt(const QPoint &point) const
{
    for (int day = 1; day <= daysInMonth(m_month); ++day) {
        if (dayCellRect(day).contains(point))
            return day;
    }
    return 0;
}

void DocMiniCalendar::paintEvent(QPaintEvent *event)
{
    KTCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = gridArea();
    const qreal cellWidth = area.width() / 7;

    painter.setFont(AppTextStyles::inter(11, 600));
    painter.setPen(AppColors::muted());
    for (int column = 0; column < 7; ++column)
        painter.drawText(QRectF(area.left() + column * cellWidth, area.top(), cellWidth, kHeaderHeight), Qt::AlignCenter,
                         QString::fromLatin1(kWeekdays[column]));

    for (int day = 1; day <= daysInMonth(m_month); ++day) {
        const QRectF cell = QRectF(dayCellRect(day));
        const bool selected = m_selected && *m_selected == day;
        // The chosen day takes precedence over today, so a day that is both gets the solid chip
        // and white number.
        const bool today = !selected && isToday(day);
        const QRectF chip = cell.adjusted(3, 2, -3, -2);
        painter.setPen(Qt::NoPen);
        if (selected) {
            painter.setBrush(AppColors::primary());
            painter.drawRoundedRect(chip, 9, 9);
        } else if (today) {
            painter.setBrush(AppColors::primarySoft());
            painter.drawRoundedRect(chip, 9, 9);
        }
        painter.setFont(AppTextStyles::inter(13, selected || today ? 700 : 500));
        painter.setPen(selected ? QColor(Qt::white) : (today ? AppColors::primary() : AppColors::ink()));
        // Within the 42 pixel cell the number takes 5 to 25 and the dots 28 to 32, both inside the
        // chip, which spans 2 to 40. Changing kCellHeight means revisiting these offsets.
        painter.drawText(QRectF(cell.left(), cell.top() + 5, cell.width(), 20), Qt::AlignCenter, QString::number(day));

        const QList<QColor> dots = shownDots(day);
        const qreal gap = 3;
        // Three dots take 3 * 4 + 2 * 3 = 18 pixels and so start 9 left of the centre. qMax keeps
        // the gap count from going negative when there are no dots.
        const qreal rowWidth = dots.size() * kDotSide + qMax<qsizetype>(0, dots.size() - 1) * gap;
        qreal x = cell.center().x() - rowWidth / 2;
        const qreal y = cell.top() + 28;
        painter.setPen(Qt::NoPen);
        for (QColor colour : dots) {
            if (selected) {
                colour = Qt::white;
                colour.setAlphaF(0.7f);
            }
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(x, y, kDotSide, kDotSide));
            x += kDotSide + gap;
        }
    }
}

// Accepting the press keeps this widget the receiver of the matching release, where the tap is
// reported.
void DocMiniCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dayAt(event->position().toPoint()) > 0) {
        event->accept();
        return;
    }
    KTCard::mousePressEvent(event);
}

void DocMiniCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    const int day = event->button() == Qt::LeftButton ? dayAt(event->position().toPoint()) : 0;
    if (day == 0) {
        KTCard::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The callback is called through a copy, so it stays alive even if the call replaces or
    // destroys this widget. With day 5 chosen, a tap on 5 reports none and a tap on 6 reports 6.
    if (const auto report = m_onDayTapped)
        report(m_selected && *m_selected == day ? std::nullopt : std::optional<int>(day));
}

} // namespace kestrel

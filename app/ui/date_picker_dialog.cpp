/*
 * Lets the user choose a date within a range from a calendar and hands it to a waiting coroutine.
 * `pick` creates the dialog and awaits its answer, which the OK button or the calendar itself
 * delivers through `finish`.
 */
#include "app/ui/date_picker_dialog.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrel {

DatePickerDialog::DatePickerDialog(const QString &title, QDate first, QDate initial, QDate last, QWidget *parent)
    : FormDialog(title, parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setLocale(QLocale(QLocale::English, QLocale::SouthAfrica));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setDateRange(first, last);
    // An invalid start falls back to `first`, and one outside the range moves to the nearer end.
    // `first` must not be after `last`, as `std::clamp` requires.
    m_calendar->setSelectedDate(std::clamp(initial.isValid() ? initial : first, first, last));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setMinimumSize(340, 280);
    content()->addWidget(m_calendar);
    addCancel(QStringLiteral("Cancel"));
    QPushButton *ok = addSubmit(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, [this] { finish(m_calendar->selectedDate()); });
    // Double-clicking a day or pressing Enter on it answers without the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { finish(date); });
}

// The title and dates are taken by value, so the coroutine keeps its own copies while suspended.
QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget *parent, QString title, QDate first, QDate initial,
                                                         QDate last)
{
    auto *picker = new DatePickerDialog(title, first, initial, last, parent);
    const QVariant answer = co_await FormDialog::askValue(picker);
    // An answer that holds no valid date comes back as an empty optional.
    if (!answer.isValid() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}

} // namespace kestrel

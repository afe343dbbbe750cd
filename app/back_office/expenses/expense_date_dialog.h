#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;

namespace kestrel {

// A calendar for an expense's day, from 1 January 2020 to 1 January 2030. Enter or a double click
// takes the day shown, Esc cancels.
class ExpenseDateDialog : public QDialog {
    Q_OBJECT
public:
    static QDate earliest() { return QDate(2020, 1, 1); }
    static QDate latest() { return QDate(2030, 1, 1); }

    explicit ExpenseDateDialog(QDate initial, QWidget *parent = nullptr);
    QDate selectedDate() const;

private:
    QCalendarWidget *m_calendar;
};

// The picked day, or none when cancelled. Answerable through DialogAnswer::setNextAnswer.
QCoro::Task<std::optional<QDate>> pickExpenseDate(QWidget *parent, QDate initial);

} // namespace kestrel

#pragma once

#include "app/ui/form_dialog.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

class QCalendarWidget;

namespace kestrel {

// A calendar between two dates, in English whatever the machine's locale, weeks from Monday. OK, Enter
// or a double click takes the highlighted day; Esc cancels.
class DatePickerDialog : public FormDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QString &title, QDate first, QDate initial, QDate last, QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return m_calendar; }

    // The picked day, none when cancelled. Answerable through DialogAnswer::setNextAnswer.
    static QCoro::Task<std::optional<QDate>> pick(QWidget *parent, QString title, QDate first, QDate initial,
                                                   QDate last);

private:
    QCalendarWidget *m_calendar;
};

} // namespace kestrel

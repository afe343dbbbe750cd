#pragma once

#include "app/ui/dialog_answer.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class QPushButton;

namespace kestrel {

// "Select Month": three year chips (the clock's year and its neighbours) over a 4 × 3 grid of
// month tiles. Tapping a tile chooses the first day of that month in the picked year and closes the
// dialog; "Cancel", Esc or closing it chooses nothing.
class DocMonthPickerDialog : public QDialog {
    Q_OBJECT
public:
    DocMonthPickerDialog(const QDate &month, const QDate &today, QWidget *parent = nullptr);
    // Offers the years from `firstYear` to `lastYear`, four chips to a line.
    DocMonthPickerDialog(const QDate &month, int firstYear, int lastYear, QWidget *parent = nullptr);
    ~DocMonthPickerDialog() override;

    int pickedYear() const { return m_year; }
    int pickedMonth() const { return m_month; }
    QList<int> offeredYears() const { return m_years; }
    std::optional<QDate> result() const { return m_result; }

    // Where the chosen month goes: a valid date, or an invalid one for none.
    void setAnswer(DialogAnswer *answer) { m_answer = answer; }
    void done(int code) override;

private:
    DocMonthPickerDialog(const QDate &month, QList<int> years, QWidget *parent);
    void pickYear(int year);
    void pickMonth(int month);
    void restyle();

    QList<int> m_years;
    int m_year;
    int m_month;
    std::optional<QDate> m_result;
    QList<QPushButton *> m_yearChips;
    QList<QPushButton *> m_monthTiles;
    QPointer<DialogAnswer> m_answer;
};

} // namespace kestrel

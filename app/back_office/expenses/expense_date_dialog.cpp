/*
 * Shows a modal calendar and hands the chosen day to a coroutine. pickExpenseDate creates the
 * dialog, turns its closing or destruction into an answer, and resumes with the day or with
 * nothing. An invalid QVariant stands for a cancel on the whole way.
 */
#include "app/back_office/expenses/expense_date_dialog.h"

#include "app/ui/dialog_answer.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

ExpenseDateDialog::ExpenseDateDialog(QDate initial, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("expenseDateDialog"));
    setWindowTitle(tr("Select date"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    m_calendar->setDateRange(earliest(), latest());
    // An initial day outside the range moves to the nearer end, so 2019-06-30 opens on 2020-01-01.
    m_calendar->setSelectedDate(qBound(earliest(), initial, latest()));
    m_calendar->setGridVisible(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate ExpenseDateDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QCoro::Task<std::optional<QDate>> pickExpenseDate(QWidget *parent, QDate initial)
{
    DialogAnswer answer;
    auto *dialog = new ExpenseDateDialog(initial, parent);
    // The day is read while the dialog still exists, because it deletes itself on closing. With
    // answer as the context object, both connections end with this local, so a late signal cannot
    // reach a dead reference.
    QObject::connect(dialog, &QDialog::finished, &answer, [&answer, dialog](int result) {
        answer.give(result == QDialog::Accepted ? QVariant(dialog->selectedDate()) : QVariant());
    });
    // Gone with its parent before an answer: that is a cancel.
    QObject::connect(dialog, &QObject::destroyed, &answer, [&answer] { answer.give(QVariant()); });
    const QVariant picked = co_await answer.ask(dialog);
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toDate();
}

} // namespace kestrel

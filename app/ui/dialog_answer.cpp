#include "app/ui/dialog_answer.h"

#include <utility>

#include <QCoroSignal>
#include <QDialog>

#include <utility>

namespace kestrel {

namespace {

std::optional<QVariant> g_nextAnswer;

} // namespace

void DialogAnswer::give(const QVariant &value)
{
    if (m_given)
        return;
    m_given = true;
    m_value = value;
    Q_EMIT given(value);
}

QCoro::Task<QVariant> DialogAnswer::wait()
{
    if (m_given)
        co_return std::as_const(m_value); // QCoro moves from what co_return names
    co_return co_await qCoro(this, &DialogAnswer::given);
}

QCoro::Task<QVariant> DialogAnswer::ask(QDialog *dialog)
{
    if (std::optional<QVariant> next = std::exchange(g_nextAnswer, std::nullopt)) {
        give(*next);
        // Any answer the dialog gives on its way out comes second and is ignored.
        delete dialog;
        co_return *next;
    }
    // Waiting before it opens, so no answer can slip past.
    QCoro::Task<QVariant> waiting = wait();
    dialog->open();
    co_return co_await std::move(waiting);
}

void DialogAnswer::setNextAnswer(std::optional<QVariant> value)
{
    g_nextAnswer = std::move(value);
}

} // namespace kestrel

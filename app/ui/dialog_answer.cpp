#include "app/ui/dialog_answer.h"

#include <utility>

#include <QCoroSignal>

namespace kestrel {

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

} // namespace kestrel

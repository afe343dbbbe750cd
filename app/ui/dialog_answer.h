#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>

namespace kestrel {

// Carries a dialog's answer to the coroutine that waits for it. The waiter owns it, so the answer
// still arrives when the dialog is deleted right after closing or together with its parent (QCoro
// delivers signals queued, and a queued call to a deleted dialog would be dropped).
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    // The first answer counts; later ones are ignored.
    void give(const QVariant &value);
    bool isGiven() const { return m_given; }
    // Waits for the answer. Call before the dialog opens.
    QCoro::Task<QVariant> wait();

Q_SIGNALS:
    void given(QVariant value);

private:
    bool m_given = false;
    QVariant m_value;
};

} // namespace kestrel

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <optional>

class QDialog;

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

    // Opens `dialog`, already set to give its answer here, without blocking the event loop and waits
    // for the answer. A next answer set beforehand is taken instead and the dialog deleted unopened.
    QCoro::Task<QVariant> ask(QDialog *dialog);

    // The answer of the next dialog asked, given without opening it; nullopt clears it. Taken once.
    // For tests, so a flow that asks a question runs through without anyone at the screen.
    static void setNextAnswer(std::optional<QVariant> value);

Q_SIGNALS:
    void given(QVariant value);

private:
    bool m_given = false;
    QVariant m_value;
};

} // namespace kestrel

#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace kestrel {

class DialogAnswer;

// A modal form dialog: a title, the caller's content and a row of actions. Enter
// presses the confirming action, Esc cancels; clicking outside never closes it.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormDialog(const QString &title, QWidget *parent = nullptr);
    ~FormDialog() override;

    QVBoxLayout *content() const { return m_content; }
    // The dialog ends accepted through the confirming action and rejected through the cancelling one.
    QPushButton *addCancel(const QString &label);
    QPushButton *addConfirm(const QString &label);
    // An action that keeps the dialog open.
    QPushButton *addAction(const QString &label, const QString &icon = {});
    // The default action of a form that checks its input first: it does not close by itself; the
    // form calls finish() with its value once the input holds.
    QPushButton *addSubmit(const QString &label, const QString &icon = {});
    QPushButton *confirmButton() const { return m_confirm; }
    // Closes accepted; `value` is the answer of askValue().
    void finish(const QVariant &value);

    // Opens the dialog without blocking the event loop; true when it was accepted.
    static QCoro::Task<bool> ask(FormDialog *dialog);
    // Opens it the same way; the value given to finish(), or an invalid one when it closed otherwise.
    static QCoro::Task<QVariant> askValue(FormDialog *dialog);

    void done(int result) override;

private:
    QVBoxLayout *m_content;
    QLayout *m_actions;
    QPushButton *m_confirm = nullptr;
    QPointer<DialogAnswer> m_answer;
    bool m_answersValue = false;
};

} // namespace kestrel

#pragma once

#include "app/ui/dialog_answer.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

namespace kestrel {

// The modal question before a record is deleted: "Cancel" or "Delete" (in danger colour). Answers
// true only for "Delete"; Esc, the window's close button or the dialog going away answer false.
class DeleteConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    DeleteConfirmationDialog(const QString &title, const QString &message, QWidget *parent = nullptr);
    ~DeleteConfirmationDialog() override;

    // Where the answer goes: true for "Delete", false for everything else.
    void setAnswer(DialogAnswer *answer) { m_answer = answer; }
    void done(int result) override;

private:
    QPointer<DialogAnswer> m_answer;
};

// Opens the dialog over `parent` without blocking the event loop and waits for the answer.
// Callers pass titles such as "Delete Quote" and "Delete Q-2025-0001? This cannot be undone.".
QCoro::Task<bool> showDeleteConfirmationDialog(QWidget *parent, QString title, QString message);

} // namespace kestrel

/*
 * Asks for a yes or no before something is deleted and hands the result to a waiting coroutine.
 * showDeleteConfirmationDialog keeps a DialogAnswer in its own frame, points the dialog at it and
 * awaits ask. Both buttons end in done, which gives the answer; the destructor gives false in case
 * done never ran. As DialogAnswer keeps just the first value, the destructor's late false cannot
 * overturn a "Delete".
 */
#include "app/ui/delete_confirmation_dialog.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

DeleteConfirmationDialog::DeleteConfirmationDialog(const QString &title, const QString &message, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("deleteConfirmationDialog"));
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 20, 16);
    layout->setSpacing(0);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("deleteDialogTitle"));
    AppTextStyles::apply(*titleLabel, TextRole::SectionTitle);
    layout->addWidget(titleLabel);
    layout->addSpacing(10);
    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("deleteDialogMessage"));
    AppTextStyles::apply(*messageLabel, TextRole::SecondaryBody);
    messageLabel->setWordWrap(true);
    layout->addWidget(messageLabel);
    layout->addSpacing(20);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("deleteDialogCancel"));
    cancel->setProperty("ktVariant", QStringLiteral("text"));
    // With autoDefault off on both buttons, QDialog has no default button, so Enter does not
    // trigger Delete.
    cancel->setAutoDefault(false);
    auto *remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("deleteDialogDelete"));
    remove->setProperty("ktVariant", QStringLiteral("dangerText"));
    remove->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(remove);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    cancel->setFocus();
}

DeleteConfirmationDialog::~DeleteConfirmationDialog()
{
    // Destroyed with its parent before anyone answered: that is no.
    if (m_answer)
        m_answer->give(false);
}

void DeleteConfirmationDialog::done(int result)
{
    // Closing with WA_DeleteOnClose defers the deletion to the event loop, so m_answer can still
    // be read after this call.
    QDialog::done(result);
    if (m_answer)
        m_answer->give(result == QDialog::Accepted);
}

QCoro::Task<bool> showDeleteConfirmationDialog(QWidget *parent, QString title, QString message)
{
    DialogAnswer answer;
    auto *dialog = new DeleteConfirmationDialog(title, message, parent);
    dialog->setAnswer(&answer);
    // The dialog pointer must not be used after ask: the dialog may already be deleted, while the
    // answer lives on in this frame.
    co_return (co_await answer.ask(dialog)).toBool();
}

} // namespace kestrel

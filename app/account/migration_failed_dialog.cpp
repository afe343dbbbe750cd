/*
 * Builds a dialog that explains a failed account move and offers two ways on. Both buttons get
 * their handler from one small factory that closes the dialog before running the caller's action;
 * leaving the dialog any other way runs neither action.
 */
#include "app/account/migration_failed_dialog.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

const QString MigrationFailedDialog::kTitle = QStringLiteral("Migration failed");
const QString MigrationFailedDialog::kText = QStringLiteral(
    "We could not move your account from our older database to our new authentication system with the details "
    "provided.\n\nChoose one of these recovery options:\n• Reset your password through the new authentication "
    "system and try again.\n• If you no longer know the original password, create a new account and contact "
    "support to link your data.");

MigrationFailedDialog::MigrationFailedDialog(std::function<void()> resetPassword,
                                             std::function<void()> createAccount, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(14);

    auto *title = new QLabel(kTitle, this);
    AppTextStyles::apply(*title, TextRole::SectionTitle);
    layout->addWidget(title);
    auto *text = new QLabel(kText, this);
    AppTextStyles::apply(*text, TextRole::Body);
    text->setWordWrap(true);
    // A wrapping label can shrink to a narrow column; this floor keeps the paragraphs readable.
    text->setMinimumWidth(380);
    layout->addWidget(text);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto choice = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            // Closes first, so whatever the action opens does not sit behind this dialog.
            // Delete-on-close is deferred to the event loop, so the captured action is still alive
            // on the next lines. An empty function just closes.
            accept();
            if (action)
                action();
        };
    };
    actions->addWidget(
        new KTButton(QStringLiteral("Reset password"), {.action = choice(std::move(resetPassword)), .outlined = true}));
    actions->addWidget(
        new KTButton(QStringLiteral("Create new account"), {.action = choice(std::move(createAccount))}));
    // Joining the dialog's layout also gives the parentless buttons above the dialog as their
    // parent.
    layout->addLayout(actions);
}

} // namespace kestrel

/*
 * Builds the dialog that hands over a new access code, from a code label and a copy action that
 * also work outside it. The dialog is fully wired before the coroutine suspends in
 * FormDialog::ask. The code comes in by value, so the coroutine keeps its own copy while it waits.
 */
#include "app/back_office/team/companion_code_dialog.h"

#include "app/ui/form_dialog.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_message_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

QLabel *companionCodeLabel(const QString &code, QWidget *parent)
{
    auto *label = new QLabel(code, parent);
    label->setObjectName(QStringLiteral("companionCode"));
    label->setFont(AppTextStyles::inter(28, 700, 6));
    // A QLabel's text cannot be selected by default; this lets the code be marked with the mouse
    // as well.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void copyCompanionCode(QWidget *anchor, const QString &code)
{
    QGuiApplication::clipboard()->setText(code);
    KtMessageBar::showMessage(anchor, QStringLiteral("Code copied"));
}

QCoro::Task<> showCompanionCodeDialog(QWidget *parent, QString code)
{
    auto *dialog = new FormDialog(QStringLiteral("Companion Access Code"), parent);
    dialog->setObjectName(QStringLiteral("companionCodeDialog"));
    auto *text = new QLabel(
        QStringLiteral("Share this code with the team member so they can sign in to the Companion app."), dialog);
    text->setWordWrap(true);
    AppTextStyles::apply(*text, TextRole::SecondaryBody);
    dialog->content()->addWidget(text);
    QLabel *codeLabel = companionCodeLabel(code, dialog);
    codeLabel->setAlignment(Qt::AlignCenter);
    dialog->content()->addWidget(codeLabel);
    QPushButton *copy = dialog->addAction(QStringLiteral("Copy"), QStringLiteral("content_copy"));
    copy->setObjectName(QStringLiteral("copyCode"));
    // The dialog is the context object, so the connection ends with it, and the lambda owns its
    // copy of the code.
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, code] { copyCompanionCode(dialog, code); });
    dialog->addConfirm(QStringLiteral("Done"))->setObjectName(QStringLiteral("doneButton"));
    co_await FormDialog::ask(dialog);
}

} // namespace kestrel

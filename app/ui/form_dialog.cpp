/*
 * Lays out a modal dialog as title, content and a right-aligned row of actions, and reports how it
 * ends to a coroutine. ask() and askValue() keep a DialogAnswer in their own frame, point m_answer
 * at it and await it; finish(), done() or the destructor then hands it the result. m_answersValue
 * decides what a cancel looks like: false for ask(), an invalid QVariant for askValue().
 */
#include "app/ui/form_dialog.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/material_icon.h"
#include "app/ui/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

FormDialog::FormDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    // The dialog deletes itself once closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 20, 16);
    layout->setSpacing(12);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    AppTextStyles::apply(*titleLabel, TextRole::SectionTitle);
    layout->addWidget(titleLabel);
    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    layout->addLayout(m_content, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    layout->addLayout(actions);
    m_actions = actions;
}

FormDialog::~FormDialog()
{
    // Gone with its parent before anyone answered: that is a cancel.
    if (m_answer)
        m_answer->give(m_answersValue ? QVariant() : QVariant(false));
}

QPushButton *FormDialog::addCancel(const QString &label)
{
    QPushButton *button = addAction(label);
    button->setObjectName(QStringLiteral("cancelButton"));
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

QPushButton *FormDialog::addConfirm(const QString &label)
{
    QPushButton *button = addSubmit(label);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPushButton *FormDialog::addSubmit(const QString &label, const QString &icon)
{
    auto *button = new QPushButton(label, this);
    button->setObjectName(QStringLiteral("confirmButton"));
    button->setProperty("ktVariant", QStringLiteral("filled"));
    button->setDefault(true);
    if (!icon.isEmpty())
        button->setIcon(MaterialIcon::icon(icon, Qt::white, 18));
    m_actions->addWidget(button);
    // confirmButton() returns the button added last through here or addConfirm().
    m_confirm = button;
    return button;
}

void FormDialog::finish(const QVariant &value)
{
    if (m_answer)
        m_answer->give(value);
    // Calls the base directly: our own done() would follow the value with an empty QVariant.
    QDialog::done(QDialog::Accepted);
}

QPushButton *FormDialog::addAction(const QString &label, const QString &icon)
{
    auto *button = new QPushButton(label, this);
    button->setProperty("ktVariant", QStringLiteral("text"));
    // Buttons in a QDialog are auto-default; left so, a focused secondary action would take Enter
    // from the confirming one.
    button->setAutoDefault(false);
    if (!icon.isEmpty())
        button->setIcon(MaterialIcon::icon(icon, AppColors::primary(), 18));
    m_actions->addWidget(button);
    return button;
}

QCoro::Task<bool> FormDialog::ask(FormDialog *dialog)
{
    DialogAnswer answer;
    // The answer lives in this coroutine's frame; m_answer is a QPointer, so it turns null when
    // the frame goes.
    dialog->m_answer = &answer;
    co_return (co_await answer.ask(dialog)).toBool();
}

QCoro::Task<QVariant> FormDialog::askValue(FormDialog *dialog)
{
    DialogAnswer answer;
    dialog->m_answer = &answer;
    // Without the flag a cancel would arrive as a valid QVariant holding false, which a caller
    // could take for a value.
    dialog->m_answersValue = true;
    co_return co_await answer.ask(dialog);
}

void FormDialog::done(int result)
{
    QDialog::done(result);
    if (m_answer)
        m_answer->give(m_answersValue ? QVariant() : QVariant(result == QDialog::Accepted));
}

} // namespace kestrel

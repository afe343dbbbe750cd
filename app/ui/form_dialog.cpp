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
    layout->addLayout(m_content);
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
        m_answer->give(false);
}

QPushButton *FormDialog::addCancel(const QString &label)
{
    QPushButton *button = addAction(label);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

QPushButton *FormDialog::addConfirm(const QString &label)
{
    QPushButton *button = addAction(label);
    button->setDefault(true);
    button->setProperty("ktVariant", QStringLiteral("filled"));
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPushButton *FormDialog::addAction(const QString &label, const QString &icon)
{
    auto *button = new QPushButton(label, this);
    button->setProperty("ktVariant", QStringLiteral("text"));
    button->setAutoDefault(false);
    if (!icon.isEmpty())
        button->setIcon(MaterialIcon::icon(icon, AppColors::primary(), 18));
    m_actions->addWidget(button);
    return button;
}

QCoro::Task<bool> FormDialog::ask(FormDialog *dialog)
{
    DialogAnswer answer;
    dialog->m_answer = &answer;
    co_return (co_await answer.ask(dialog)).toBool();
}

void FormDialog::done(int result)
{
    QDialog::done(result);
    if (m_answer)
        m_answer->give(result == QDialog::Accepted);
}

} // namespace kestrel

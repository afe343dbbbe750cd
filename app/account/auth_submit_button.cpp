/*
 * Encodes busy as having no action: the submit is kept aside in m_submit and handed to the base
 * button only while idle.
 */
#include "app/account/auth_submit_button.h"

#include "app/account/auth_text_field.h"

#include <QLineEdit>

namespace kestrel {

AuthSubmitButton::AuthSubmitButton(const QString &label, Action submit, QWidget *parent)
    : KTButton(label, {.fullWidth = true}, parent)
    , m_submit(std::move(submit))
{
    // Needed because the base starts without an action, which isBusy() reads as busy.
    setBusy(false);
}

void AuthSubmitButton::setBusy(bool busy)
{
    setAction(busy ? Action() : m_submit);
}

void AuthSubmitButton::submitOnReturn(const AuthTextField *field)
{
    connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!isBusy())
            click();
    });
}

} // namespace kestrel

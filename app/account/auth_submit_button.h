#pragma once

#include "app/ui/kt_button.h"

namespace kestrel {

class AuthTextField;

// The submit button of an account form: filled and full width. Idle, it runs the submit; busy, it
// is disabled, so neither a press nor Return starts a second one.
class AuthSubmitButton : public KTButton {
    Q_OBJECT
public:
    AuthSubmitButton(const QString &label, Action submit, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return !hasAction(); }
    // Return in `field` presses the button.
    void submitOnReturn(const AuthTextField *field);

private:
    Action m_submit;
};

} // namespace kestrel

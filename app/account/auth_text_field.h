#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

namespace kestrel {

// One field of the account forms: its name above, a line edit with a leading Material icon, and the
// rule's message below once a validation refused it. A password field may end in an eye button.
class AuthTextField : public QWidget {
    Q_OBJECT
public:
    // RevealablePassword's eye offers the action (open eye while hidden); RevealablePasswordStateEye's
    // shows the state (crossed-out eye while hidden), as the password-reset form does.
    enum class Kind { Email, Password, RevealablePassword, RevealablePasswordStateEye };

    AuthTextField(const QString &label, const QString &icon, Kind kind, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;

    // Shows the rule's message under the field, or clears it for an empty text. True when clear.
    bool setError(const QString &message);
    QString error() const;

    bool isTextHidden() const;
    // The eye button of a revealable password; null otherwise.
    QAction *revealAction() const { return m_reveal; }

private:
    void setTextHidden(bool hidden);

    QLineEdit *m_edit;
    QLabel *m_error;
    QAction *m_reveal = nullptr;
    bool m_eyeShowsState = false;
};

} // namespace kestrel

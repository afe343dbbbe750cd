/*
 * Builds one labelled form field and keeps its error and hidden state in the widgets themselves
 * rather than in separate flags. Whether the text is hidden is read from the line edit's echo
 * mode, and the current error is the error label's text. A form passes its validation result to
 * setError(), while the eye, present on the two revealable kinds, toggles through setTextHidden().
 */
#include "app/account/auth_text_field.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kIconSide = 20;

} // namespace

AuthTextField::AuthTextField(const QString &label, const QString &icon, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_error(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *name = new QLabel(label, this);
    name->setFont(AppTextStyles::inter(13, 600));
    name->setProperty("tone", QStringLiteral("slate"));
    layout->addWidget(name);

    m_edit->setAccessibleName(label);
    m_edit->addAction(MaterialIcon::icon(icon, AppColors::muted(), kIconSide), QLineEdit::LeadingPosition);
    if (kind == Kind::Email) {
        m_edit->setPlaceholderText(QStringLiteral("you@company.co.za"));
        m_edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    } else {
        m_edit->setEchoMode(QLineEdit::Password);
        m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    if (kind == Kind::RevealablePassword || kind == Kind::RevealablePasswordStateEye) {
        m_eyeShowsState = kind == Kind::RevealablePasswordStateEye;
        m_reveal = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_reveal->setObjectName(QStringLiteral("revealPassword"));
        connect(m_reveal, &QAction::triggered, this, [this] { setTextHidden(!isTextHidden()); });
        // Runs after the action and m_eyeShowsState are set, since it picks the eye's first icon
        // and tooltip from them; the action was created with an empty icon.
        setTextHidden(true);
    }
    layout->addWidget(m_edit);

    m_error->setFont(AppTextStyles::inter(12, 500));
    m_error->setProperty("tone", QStringLiteral("danger"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
}

QString AuthTextField::text() const
{
    return m_edit->text();
}

bool AuthTextField::setError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_edit->setProperty("error", !message.isEmpty());
    // A changed dynamic property does not restyle a widget that is already polished, so the edit
    // is unpolished and polished again to pick up the new error value.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    return message.isEmpty();
}

QString AuthTextField::error() const
{
    return m_error->text();
}

bool AuthTextField::isTextHidden() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

// The icon is the open eye when hidden and m_eyeShowsState differ. With hidden true, the action
// eye gives true != false, so "visibility"; the state eye gives true != true, so "visibility_off".
// The tooltip names the action for both kinds.
void AuthTextField::setTextHidden(bool hidden)
{
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (!m_reveal)
        return;
    // The open eye offers to show a hidden password, the crossed-out eye to hide it again.
    m_reveal->setIcon(MaterialIcon::icon(hidden != m_eyeShowsState ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                         AppColors::muted(), kIconSide));
    m_reveal->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

} // namespace kestrel

#pragma once

#include "app/account/auth_text_field.h"
#include "app/ui/app_text_styles.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kestrel {

class AuthErrorBox;
class AuthSubmitButton;

// Fills a column of an account screen top to bottom with the parts the screens share: headings and
// texts, fields, the error box, the submit button and link rows. The gaps between them are each
// screen's own.
class AuthFormBuilder {
public:
    explicit AuthFormBuilder(QVBoxLayout *column);

    // The widget the column lays out; the parts are its children.
    QWidget *host() const;

    void addGap(int pixels);
    void addWidget(QWidget *widget);
    void addCentred(QWidget *widget);
    // Word-wrapped text in a role.
    QLabel *addText(const QString &text, TextRole role, Qt::Alignment alignment = Qt::AlignHCenter);
    // The page heading over its lead text, `gap` apart; returns the lead.
    QLabel *addHeading(const QString &title, const QString &lead, int gap = 0,
                       Qt::Alignment alignment = Qt::AlignHCenter);
    AuthTextField *addField(const QString &label, const QString &icon, AuthTextField::Kind kind);
    AuthErrorBox *addErrorBox();
    AuthSubmitButton *addSubmit(const QString &label, std::function<void()> submit);
    // A text button whose second part is in the primary colour ("Don't have an account? " "Sign Up").
    QPushButton *addLinkRow(const QString &lead, const QString &link, std::function<void()> action);

private:
    QVBoxLayout *m_column;
};

} // namespace kestrel

/*
 * Creates the widgets of an account form and appends them to one column layout in call order.
 * Parts are made with host() as parent, so that widget owns and deletes them, and callers must not
 * delete the pointers handed back. Fields, the error box and the submit button come from their own
 * classes; a link row is assembled here from a button and a label.
 */
#include "app/account/auth_form_builder.h"

#include "app/account/auth_error_box.h"
#include "app/account/auth_submit_button.h"
#include "app/ui/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

AuthFormBuilder::AuthFormBuilder(QVBoxLayout *column)
    : m_column(column)
{
}

QWidget *AuthFormBuilder::host() const
{
    // The layout must already be installed on a widget, directly or through an outer layout;
    // otherwise this is null and the parts start without a parent.
    return m_column->parentWidget();
}

void AuthFormBuilder::addGap(int pixels)
{
    if (pixels > 0)
        m_column->addSpacing(pixels);
}

void AuthFormBuilder::addWidget(QWidget *widget)
{
    m_column->addWidget(widget);
}

void AuthFormBuilder::addCentred(QWidget *widget)
{
    m_column->addWidget(widget, 0, Qt::AlignHCenter);
}

QLabel *AuthFormBuilder::addText(const QString &text, TextRole role, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, host());
    AppTextStyles::apply(*label, role);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    m_column->addWidget(label);
    return label;
}

QLabel *AuthFormBuilder::addHeading(const QString &title, const QString &lead, int gap, Qt::Alignment alignment)
{
    addText(title, TextRole::PageHeading, alignment);
    addGap(gap);
    return addText(lead, TextRole::SecondaryBody, alignment);
}

AuthTextField *AuthFormBuilder::addField(const QString &label, const QString &icon, AuthTextField::Kind kind)
{
    auto *field = new AuthTextField(label, icon, kind, host());
    m_column->addWidget(field);
    return field;
}

AuthErrorBox *AuthFormBuilder::addErrorBox()
{
    auto *box = new AuthErrorBox(host());
    m_column->addWidget(box);
    return box;
}

AuthSubmitButton *AuthFormBuilder::addSubmit(const QString &label, std::function<void()> submit)
{
    auto *button = new AuthSubmitButton(label, std::move(submit), host());
    m_column->addWidget(button);
    return button;
}

QPushButton *AuthFormBuilder::addLinkRow(const QString &lead, const QString &link, std::function<void()> action)
{
    // Rich text in a label: the lead in slate, the link in the preset's primary colour.
    auto *button = new QPushButton(host());
    button->setProperty("ktVariant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so assistive tools need the name set here.
    button->setAccessibleName(lead + link);
    auto *label = new QLabel(button);
    label->setTextFormat(Qt::RichText);
    // The label covers the button, so the mouse has to pass through it for the click to count.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One arg() call with all four values replaces the markers in a single pass, so a "%1" inside
    // the lead stays as typed. Escaping keeps characters such as "<" from being read as markup.
    label->setText(QStringLiteral("<span style=\"color:%1; font-weight:500\">%2</span>"
                                  "<span style=\"color:%3; font-weight:700\">%4</span>")
                       .arg(AppColors::slate().name(), lead.toHtmlEscaped(), AppColors::primary().name(),
                            link.toHtmlEscaped()));
    auto *inner = new QHBoxLayout(button);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(label, 0, Qt::AlignCenter);
    button->setMinimumHeight(40);
    // With the button as context the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    m_column->addWidget(button);
    return button;
}

} // namespace kestrel

/*
 * Stacks a caption, a line edit with an optional prefix, and one note line that serves both hints
 * and errors. setHint and setError only store their text and call refreshNote, which works out the
 * note's text, colour and visibility from both.
 */
#include "app/ui/labelled_field.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel {

LabelledField::LabelledField(const QString &label, const QString &prefix, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
    , m_note(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(label);
    AppTextStyles::apply(*title, TextRole::Caption);
    column->addWidget(title);
    // The row has no widget of its own yet; its children get this field as their parent when the
    // row is added to the column below.
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    if (!prefix.isEmpty()) {
        auto *prefixLabel = new QLabel(prefix.trimmed());
        AppTextStyles::apply(*prefixLabel, TextRole::Body);
        row->addWidget(prefixLabel);
    }
    m_edit->setAccessibleName(label);
    row->addWidget(m_edit, 1);
    column->addLayout(row);
    AppTextStyles::apply(*m_note, TextRole::Small);
    m_note->setWordWrap(true);
    m_note->hide();
    column->addWidget(m_note);
    // textEdited fires for the user's typing but not for setText(), so filling the field from code
    // leaves an error standing.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setError({}); });
}

QString LabelledField::text() const
{
    return m_edit->text();
}

void LabelledField::setHint(const QString &hint)
{
    m_hint = hint;
    refreshNote();
}

void LabelledField::setError(const QString &error)
{
    m_error = error;
    refreshNote();
}

void LabelledField::refreshNote()
{
    // An error wins over the hint, which stays stored and returns when the error is cleared. With
    // both empty the note is hidden and takes no space.
    const bool error = !m_error.isEmpty();
    m_note->setText(error ? m_error : m_hint);
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg((error ? AppColors::danger() : AppColors::muted()).name()));
    m_note->setVisible(!m_note->text().isEmpty());
}

} // namespace kestrel

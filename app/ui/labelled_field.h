#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kestrel {

// A text input with its label above and, under it, a hint that a field message replaces.
class LabelledField : public QWidget {
    Q_OBJECT
public:
    LabelledField(const QString &label, const QString &prefix = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setHint(const QString &hint);
    // An empty text shows the hint again.
    void setError(const QString &error);
    QString error() const { return m_error; }

private:
    void refreshNote();

    QLineEdit *m_edit;
    QLabel *m_note;
    QString m_hint;
    QString m_error;
};

} // namespace kestrel

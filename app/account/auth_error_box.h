#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kestrel {

// The red box under an account form: the error-outline icon and the error text on a light red fill.
// Hidden while there is no text.
class AuthErrorBox : public QWidget {
    Q_OBJECT
public:
    explicit AuthErrorBox(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

} // namespace kestrel

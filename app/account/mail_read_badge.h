#pragma once

#include <QWidget>

namespace kestrel {

// The round green badge of the mail screens: the mail-read icon on the same green at 12 %, 100 by
// 100. `setScale` grows it in from its centre.
class MailReadBadge : public QWidget {
    Q_OBJECT
public:
    explicit MailReadBadge(QWidget *parent = nullptr);

    static QColor green();
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_scale = 1.0;
};

} // namespace kestrel

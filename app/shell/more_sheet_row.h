#pragma once

#include <QAbstractButton>

namespace kestrel {

struct MoreItem;

// A row of the More sheet: the icon in a tinted square of the preset's primary, the title with
// the subtitle under it, and a chevron.
class MoreSheetRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit MoreSheetRow(const MoreItem &item, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_path;
    QString m_subtitle;
    QString m_icon;
    bool m_hovered = false;
};

} // namespace kestrel

#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestrel {

// The company's logo in a square with rounded corners: the stored logo bytes drawn to cover it,
// else the image at the logo link scaled to fit, else a transparent box that keeps its place.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    BrandLogo(int side, qreal cornerRadius, QWidget *parent = nullptr);

    // Empty bytes count as no stored logo; an empty (trimmed) link as no link.
    void setLogo(const QByteArray &storedBytes, const QString &link);

    // What the square shows now: null while a link loads, when it failed, or without a logo.
    const QImage &image() const { return m_image; }
    bool coversSquare() const { return m_cover; }
    // True while the image at the link is on its way.
    bool isLoading() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load(const QString &link);

    qreal m_radius;
    QImage m_image;
    bool m_cover = false;
    QString m_link;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace kestrel

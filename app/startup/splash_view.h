#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrel {

// What one splash shows. Without a status icon a busy indicator turns under the title.
struct SplashContent {
    QString title;
    QString message;
    QString detail;
    QString statusIcon;
    QColor statusColour;
    bool retry = false;

    static SplashContent connecting(const QString &title);
    static SplashContent connectionFailed(const QString &title, const QString &error);
    static SplashContent notConfigured(const QString &title);
    static SplashContent startFailed(const QString &title, const QString &error);
};

// The full-window splash of the start: a card centred on a light page with the brand tile, the title,
// a busy indicator or a tinted status tile, the message, an optional error box and Retry.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);

    void setContent(const SplashContent &content);
    const SplashContent &content() const { return m_content; }

Q_SIGNALS:
    void retryRequested();

private:
    void setupCard();

    SplashContent m_content;
    QWidget *m_brandTile = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_statusTile = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace kestrel

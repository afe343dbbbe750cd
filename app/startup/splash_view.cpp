/*
 * Shows a centred card whose widgets are all created once and then filled, shown or hidden
 * according to a SplashContent value. The SplashContent factories describe the possible states,
 * and setContent() is the only place that applies one. The status icon decides the main switch: if
 * it is empty the busy arc turns, otherwise the status tile takes its place. The view does no work
 * of its own and passes a press of the button on as retryRequested.
 */
#include "app/startup/splash_view.h"

#include "app/ui/material_icon.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The Kestrel preset's brand colours and the fixed ink colours.
const QColor kBrandStart(0x3B, 0x82, 0xF6);
const QColor kBrandEnd(0x06, 0xB6, 0xD4);
const QColor kPage(0xF4, 0xF7, 0xFA);
const QColor kBorder(0xE2, 0xE8, 0xF0);
// The two status colours are passed to the status tile, which derives its pale fill from them.
const QColor kError(0xDC, 0x26, 0x26);
const QColor kWarning(0xF5, 0x9E, 0x0B);

// A rounded square holding one icon: the brand gradient with a white icon, or a pale tint of the
// status colour with the icon in that colour.
class IconTile : public QWidget {
public:
    IconTile(int side, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
    }
    // Sets what the tile draws, not whether it is visible. It hides QWidget::show() for this type,
    // so visibility is changed through setVisible().
    void show(const QString &icon, const QColor &tint)
    {
        m_icon = icon;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Radius and icon scale with the tile: at a side of 76 they are about 21 and 38, at 44
        // about 12 and 22.
        const qreal radius = width() * 0.28;
        QColor iconColour = Qt::white;
        // A default-constructed QColor is invalid, and that is how a caller asks for the brand
        // gradient.
        if (m_tint.isValid()) {
            QColor fill = m_tint;
            fill.setAlphaF(0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            iconColour = m_tint;
        } else {
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, kBrandStart);
            gradient.setColorAt(1, kBrandEnd);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
        }
        painter.drawRoundedRect(box, radius, radius);
        const qreal iconSide = width() * 0.5;
        MaterialIcon::paint(painter, QRectF(box.center().x() - iconSide / 2, box.center().y() - iconSide / 2, iconSide, iconSide),
                            m_icon, iconColour);
    }

private:
    QString m_icon;
    QColor m_tint;
};

// A turning arc, the busy indicator.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(28, 28);
        auto *timer = new QTimer(this);
        timer->setInterval(16);
        connect(timer, &QTimer::timeout, this, [this] {
            // 6 degrees every 16 ms makes 60 steps a turn, a little under one second. The
            // remainder keeps the angle below 360.
            m_angle = (m_angle + 6) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the 3 px pen, half of which falls outside the ring's outline.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(kBorder, 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(kBrandStart, 3, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, from three o'clock and counter-clockwise.
        // The minus sign therefore turns the arc clockwise: at an angle of 90 it starts at six
        // o'clock. The arc spans 100 degrees.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    int m_angle = 0;
};

// Drawn at twice the 18 px at which the button shows it, so it has pixels to spare on dense
// screens.
QIcon refreshIcon()
{
    QPixmap pixmap(36, 36);
    // A new pixmap holds undefined pixels, so it has to be cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcon::paint(painter, QRectF(0, 0, 36, 36), QStringLiteral("refresh"), Qt::white);
    return QIcon(pixmap);
}

} // namespace

// The values are matched to the fields by position, here and in the functions below. The empty
// icon is what selects the busy arc.
SplashContent SplashContent::connecting(const QString &title)
{
    return {title, QStringLiteral("Connecting…"), {}, {}, {}, false};
}

// The error becomes the detail text. If it is empty, the detail box is not shown.
SplashContent SplashContent::connectionFailed(const QString &title, const QString &error)
{
    return {title, QStringLiteral("Could not connect to the server."), error, QStringLiteral("cloud_off"), kError, true};
}

// Offers no retry, since the settings are fixed when the program is built and another try would
// end the same way.
SplashContent SplashContent::notConfigured(const QString &title)
{
    return {title,
            QStringLiteral("App is not configured.\nRun the program with its build-time settings file."),
            {},
            QStringLiteral("warning"),
            kWarning,
            false};
}

SplashContent SplashContent::startFailed(const QString &title, const QString &error)
{
    return {title, QStringLiteral("The program could not start."), error, QStringLiteral("warning"), kError, true};
}

SplashView::SplashView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splashView"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The rules find their widgets by object name, so a name changed in setupCard() must be
    // changed here too. The label rules with a name are more specific than the general QLabel rule
    // and override its colours.
    setStyleSheet(QStringLiteral(
        "#splashView { background: #F4F7FA; }"
        "#splashCard { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: 20px; }"
        "#splashView QLabel { font-family: 'Inter'; color: #0F172A; background: transparent; }"
        "#splashView QLabel#splashTitle { font-size: 26px; font-weight: 800; }"
        "#splashView QLabel#splashMessage { font-size: 15px; color: #475569; }"
        "#splashView QLabel#splashDetail { font-size: 12px; color: #991B1B; background: #FEF2F2; border: 1px solid #FCA5A5;"
        "  border-radius: 10px; padding: 10px 12px; }"
        "#splashRetry { font-family: 'Inter'; font-size: 14px; font-weight: 600; color: white;"
        "  background: #3B82F6; border: none; border-radius: 10px; padding: 10px 22px; }"
        "#splashRetry:hover { background: #2563EB; }"
        "#splashRetry:pressed { background: #1D4ED8; }"));
    setupCard();
}

// Creates every widget the states can need without choosing among them, so setContent() has to run
// before the view is shown.
void SplashView::setupCard()
{
    auto *page = new QVBoxLayout(this);
    page->setAlignment(Qt::AlignCenter);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("splashCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedWidth(420);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(15, 23, 42, 28));
    // The card takes ownership of the effect.
    card->setGraphicsEffect(shadow);
    page->addWidget(card, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(36, 40, 36, 36);
    column->setSpacing(16);

    m_brandTile = new IconTile(76, card);
    column->addWidget(m_brandTile, 0, Qt::AlignHCenter);

    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("splashTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    // The arc and the status tile are neighbours in the column. A hidden widget takes no room in a
    // layout, so whichever is visible fills the same place.
    m_busy = new BusyIndicator(card);
    column->addWidget(m_busy, 0, Qt::AlignHCenter);
    m_statusTile = new IconTile(44, card);
    column->addWidget(m_statusTile, 0, Qt::AlignHCenter);

    m_message = new QLabel(card);
    m_message->setObjectName(QStringLiteral("splashMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    m_detail = new QLabel(card);
    m_detail->setObjectName(QStringLiteral("splashDetail"));
    m_detail->setWordWrap(true);
    // Lets the user select and copy the error text.
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_detail);

    m_retry = new QPushButton(refreshIcon(), QStringLiteral("Retry"), card);
    m_retry->setObjectName(QStringLiteral("splashRetry"));
    m_retry->setIconSize(QSize(18, 18));
    m_retry->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &SplashView::retryRequested);
}

void SplashView::setContent(const SplashContent &content)
{
    m_content = content;
    const bool hasStatus = !content.statusIcon.isEmpty();
    // Both tiles are created as IconTile in setupCard(), which makes the casts valid. The empty
    // tint keeps the large tile on the brand gradient in every state, so a failure changes only
    // its icon.
    static_cast<IconTile *>(m_brandTile)->show(hasStatus ? content.statusIcon : QStringLiteral("receipt_long"), {});
    static_cast<IconTile *>(m_statusTile)->show(content.statusIcon, content.statusColour);
    m_title->setText(content.title);
    m_busy->setVisible(!hasStatus);
    m_statusTile->setVisible(hasStatus);
    m_message->setText(content.message);
    m_detail->setText(content.detail);
    // Hidden when empty, because its padding and border would otherwise show as an empty box.
    m_detail->setVisible(!content.detail.isEmpty());
    m_retry->setVisible(content.retry);
}

} // namespace kestrel

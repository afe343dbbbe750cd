/*
 * Shows a value as a label row over a thin painted track. The bar owns the number; the track keeps
 * only a reference to the bar and asks it for fill() on each paint, so setValue() stores the
 * value, restyles the value label and schedules a repaint of the track. The clamp applies to the
 * drawn share alone, while the warning tone is decided by the value as given.
 */
#include "app/ui/threshold_bar.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

class Track : public QWidget {
public:
    Track(const ThresholdBar &bar, QWidget *parent)
        : QWidget(parent)
        , m_bar(bar)
    {
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal radius = track.height() / 2;
        painter.setBrush(AppColors::borderSubtle());
        painter.drawRoundedRect(track, radius, radius);
        const qreal width = track.width() * m_bar.fill();
        if (width <= 0)
            return;
        painter.setBrush(AppColors::thresholdGradient());
        // Never narrower than the track is high, so both ends stay round: on a 200-wide track 0.01
        // comes to 2 and is drawn 8 wide.
        painter.drawRoundedRect(QRectF(track.left(), track.top(), std::max(width, track.height()), track.height()),
                                radius, radius);
    }

private:
    const ThresholdBar &m_bar;
};

} // namespace

ThresholdBar::ThresholdBar(double value, const QString &label, const QString &valueLabel, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_valueLabel(new QLabel(this))
    , m_track(new Track(*this, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    auto *labelLabel = new QLabel(label, this);
    labelLabel->setObjectName(QStringLiteral("thresholdLabel"));
    labelLabel->setFont(AppTextStyles::inter(13, 500));
    labelLabel->setProperty("tone", QStringLiteral("slate"));
    m_valueLabel->setObjectName(QStringLiteral("thresholdValue"));
    m_valueLabel->setFont(AppTextStyles::inter(13, 600));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(labelLabel, 1);
    row->addWidget(m_valueLabel);
    layout->addLayout(row);
    layout->addWidget(m_track);
    // Run last, as it gives the value label the text and tone it still lacks.
    setValue(value, valueLabel);
}

double ThresholdBar::fill() const
{
    // NaN passes through std::clamp unchanged, so it is caught first and draws an empty track.
    if (std::isnan(m_value))
        return 0;
    return std::clamp(m_value, 0.0, 1.0);
}

void ThresholdBar::setValue(double value, const QString &valueLabel)
{
    m_value = value;
    m_valueLabel->setText(valueLabel);
    // 0.8 itself stays slate; 1.2 fills the track and turns danger.
    m_valueLabel->setProperty("tone", isOverThreshold() ? QStringLiteral("danger") : QStringLiteral("slate"));
    // A changed property selector needs a re-polish to take effect.
    m_valueLabel->style()->unpolish(m_valueLabel);
    m_valueLabel->style()->polish(m_valueLabel);
    m_track->update();
}

} // namespace kestrel

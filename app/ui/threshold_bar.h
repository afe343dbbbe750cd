#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kestrel {

// A labelled progress bar: the label (slate) and the value label at the end, red above 0.8; under
// them a borderSubtle track filled from the left with the preset's flat light primary.
class ThresholdBar : public QWidget {
    Q_OBJECT
public:
    ThresholdBar(double value, const QString &label, const QString &valueLabel, QWidget *parent = nullptr);

    void setValue(double value, const QString &valueLabel);
    double value() const { return m_value; }
    // The filled share of the track, 0..1.
    double fill() const;
    bool isOverThreshold() const { return m_value > kWarnAbove; }

    static constexpr double kWarnAbove = 0.8;

private:
    double m_value;
    QLabel *m_valueLabel;
    QWidget *m_track;
};

} // namespace kestrel

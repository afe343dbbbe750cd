#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace kestrel {

// A small pill filled with its colour, holding the label in small white bold letters.
class KtStatusBadge : public QWidget {
    Q_OBJECT
public:
    KtStatusBadge(const QString &label, const QColor &colour, QWidget *parent = nullptr);

    // The badge of a stored status: "partly_paid" shows PARTLY PAID in the status table's colour.
    static KtStatusBadge *fromStatus(const QString &status, QWidget *parent = nullptr);
    // The status table: the colour of a stored status text, compared exactly; muted for any other.
    static QColor colourFor(const QString &status);
    static QString labelFor(const QString &status);

    QString label() const { return m_label; }
    // Read when painting, so a status that follows the preset ("invoiced") follows a new one.
    QColor colour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_colour;
    std::optional<QString> m_status;
};

} // namespace kestrel

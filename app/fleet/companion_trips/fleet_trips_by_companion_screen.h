#pragma once

#include "app/fleet/driver_report.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>

class QVBoxLayout;

namespace kestrel {

class KTCard;

// Trip totals per driver: a banner with drivers, trips and kilometres, then a card per driver that
// opens the driver's trip history ("unassigned" holds the trips without a driver).
class FleetTripsByCompanionScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit FleetTripsByCompanionScreen(QWidget *parent = nullptr);

    // Silent on failure: the cards shown stay.
    QCoro::Task<> load();
    const QList<TripSummaryRow> &rows() const { return m_rows; }
    QList<KTCard *> driverCards() const;
    QString bannerValue(const QString &caption) const;

    // Lays out the given rows as a load would (for the bench).
    void showRows(QList<TripSummaryRow> rows);

private:
    void rebuild();
    QWidget *banner();
    QWidget *driverCard(const TripSummaryRow &row);
    void openDriver(const TripSummaryRow &row);

    QList<TripSummaryRow> m_rows;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

} // namespace kestrel

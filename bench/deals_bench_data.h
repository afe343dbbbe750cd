#pragma once

// Deals for the pipeline benches without a backend: the same spread as bench/deals_fixture.sql
// (six stages, values from a few hundred rand to six figures, a client link on every third, notes
// on every fifth), newest first.

#include "app/customers/deals/deal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel::bench {

inline QList<Deal> benchDeals(int count = 2000)
{
    static const QStringList titles{"Network upgrade", "Support contract", "Laptops", "CCTV", "Website",
                                    "Solar back-up"};
    static const QStringList stages{"lead", "qualified", "proposal", "negotiation", "won", "lost"};
    QList<Deal> deals;
    deals.reserve(count);
    for (int g = 1; g <= count; ++g) {
        Deal d;
        d.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(g, 12, 10, QLatin1Char('0'));
        d.companyId = QStringLiteral("00000000-0000-4000-8000-00000000c0de");
        const QString client = QStringLiteral("Bench Client %1").arg(1 + g % 50, 3, 10, QLatin1Char('0'));
        if (g % 3 == 0)
            d.clientId = QStringLiteral("00000000-0000-4000-9000-%1").arg(1 + g % 50, 12, 10, QLatin1Char('0'));
        d.clientName = client;
        d.title = titles[g % 6] + QStringLiteral(" #") + QString::number(g);
        d.value = 250 + (static_cast<qint64>(g) * 7919 % 180000) + (g % 4) * 0.25;
        d.stage = stages[(g * 5 % 17) % 6];
        d.probability = (g * 13) % 101;
        if (g % 5 == 0)
            d.notes = QStringLiteral("Follow up with the buyer about item ") + QString::number(g);
        deals.append(d);
    }
    return deals;
}

} // namespace kestrel::bench

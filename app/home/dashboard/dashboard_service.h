#pragma once

#include "app/home/dashboard/dashboard_figures.h"

#include <QCoroTask>
#include <QJsonArray>

#include <optional>

namespace kestrel {

// The reads behind the owner's dashboard. Backend failures reach the caller, apart from the deposit
// notices and the fuel total, which a load goes on without.
class DashboardService {
public:
    // Reloads the company settings (which may create the company), then reads everything the
    // dashboard shows at once and gives it when all have answered. None without a company.
    static QCoro::Task<std::optional<DashboardSources>> load();
    // load() folded into figures.
    static QCoro::Task<std::optional<DashboardFigures>> loadFigures();

    // The reads of a load, each alone; empty without a company.
    static QCoro::Task<QJsonArray> invoiceRows();
    static QCoro::Task<QJsonArray> quoteRows();
    static QCoro::Task<QJsonArray> depositNotices();
    // The company's notices nobody has read, counted up to DashboardFigures::kUnreadReadLimit.
    static QCoro::Task<int> unreadCount();
};

} // namespace kestrel

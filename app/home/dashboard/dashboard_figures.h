#pragma once

#include "app/back_office/expenses/expense.h"
#include "app/customers/deals/deal.h"
#include "app/customers/projects/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>

#include <optional>

namespace kestrel {

// What one dashboard load read: invoice and quote rows newest first, and the other lists as their
// services give them.
struct DashboardSources {
    QJsonArray invoices;
    QJsonArray quotes;
    QList<Expense> expenses;
    QMap<QString, int> clientStatusCounts;
    QList<Project> projects;
    QList<Deal> deals;
    double fuelTotal = 0;
    // `companion_notifications` rows of type "deposit", with their payload.
    QJsonArray depositNotices;
    // The company's unread notices, at most DashboardFigures::kUnreadReadLimit of them.
    int unreadCount = 0;
};

// The dashboard's figures, each over all of the company's records.
struct DashboardFigures {
    static constexpr int kRecentRows = 5;
    static constexpr int kUnreadReadLimit = 10;

    double revenue = 0;
    double outstanding = 0;
    double expenses = 0;
    double pipeline = 0;
    int activeClients = 0;
    int activeProjects = 0;
    int unreadCount = 0;
    QList<QJsonObject> recentQuotes;
    QList<QJsonObject> recentInvoices;

    // Folds one load into figures; never throws on odd rows.
    static DashboardFigures fold(const DashboardSources &sources);

    // The amount a deposit notice adds to revenue: none unless its payload (a map, or JSON text of a
    // map) says `include_in_tax` is the boolean true; a missing or non-number amount adds 0.
    static std::optional<double> taxableDeposit(const QJsonValue &payload);
    // The funds plus revenue less expenses.
    double netPosition(double funds) const { return funds + revenue - expenses; }

    // "Good morning" before noon, "Good afternoon" until five, then "Good evening".
    static QString greeting(const QTime &time);
    // The notifications badge: nothing for none, the digit up to 9, "9+" beyond.
    static QString badgeText(int unread);
};

} // namespace kestrel

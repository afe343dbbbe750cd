#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace kestrel {

// The companion members' data as the owner reads it.
class CompanionService {
public:
    // The signed-in owner's company's clock entries that started in the local month, oldest first,
    // each with its team member embedded under "team_members". Empty without a company.
    static QCoro::Task<QList<QJsonObject>> getTimeEntriesForCompany(int month, int year);

    // Local midnight of the month's first day and of the next month's, as UTC ISO 8601 texts.
    static std::pair<QString, QString> monthBounds(int month, int year);
};

} // namespace kestrel

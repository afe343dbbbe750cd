#pragma once

#include "app/back_office/team/team_member.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The team register in `team_members` and its payroll. No operation announces itself on the refresh
// bus. Backend failures reach the caller unchanged; the program's own are AppException. Companion
// access codes never appear in a log or an error text.
class HrService {
public:
    // Z to A by full name. Empty without a company; never creates one.
    static QCoro::Task<QList<TeamMember>> getAll(bool activeOnly = false);
    // None when no member of this owner's company has the id.
    static QCoro::Task<std::optional<TeamMember>> getById(QString id);
    // Stores a new member and returns it as stored; with companion access it gets a fresh code.
    // Empty department and phone are left out. Throws "Not signed in", and "Failed to generate
    // unique companion ref" when every code tried was taken.
    static QCoro::Task<TeamMember> add(QString fullName, QString email, QString role,
                                       std::optional<QString> department, std::optional<QString> phone,
                                       std::optional<double> salary, bool isActive, std::optional<int> payDate,
                                       bool companionAccess);
    // Writes what the editor changed between the loaded and the edited record: unchanged columns stay
    // out, and a department, phone, salary or pay day the user emptied is cleared. A stored code is
    // kept (trimmed and upper-cased); access without a code gets a fresh one. Returns the member as
    // stored. Throws "Team member not found" when no member of this owner's company has the id.
    static QCoro::Task<TeamMember> update(TeamMember loaded, TeamMember edited);
    // An id of no own member changes nothing.
    static QCoro::Task<> delete_(QString id);

    // Sum of the active members' salaries.
    static QCoro::Task<double> totalMonthlyPayroll();
    // Active members paid from today to `days` ahead within this month, in the order of getAll.
    static QCoro::Task<QList<TeamMember>> getPayrollDue(int days);
    // Turns due payroll into expenses on the backend; the number of expenses made, 0 on any failure.
    static QCoro::Task<int> syncPayrollExpenses();

    // The columns an update sends: see update.
    static QJsonObject changedColumns(const TeamMember &loaded, const TeamMember &edited);
};

} // namespace kestrel

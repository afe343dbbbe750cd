#pragma once

#include "app/back_office/team/team_member.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>

class QVBoxLayout;

namespace kestrel {

class KtListCard;
class RowKeys;

// The owner's team: team size and monthly payroll on top, then one row per member (Z to A). A row
// opens the member's editor; right-click or Delete removes the member after a confirmation.
class TeamScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit TeamScreen(QWidget *parent = nullptr);

    QList<KtListCard *> rows() const;
    QString teamSizeText() const { return m_teamSize; }
    QString payrollText() const { return m_payroll; }

    // Keeps what is shown when the load fails: no message.
    QCoro::Task<> load();

private:
    void rebuild();
    void confirmDelete(const TeamMember &member);
    static QString subtitleOf(const TeamMember &member);

    QList<TeamMember> m_members;
    double m_total = 0;
    QString m_teamSize;
    QString m_payroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    RowKeys *m_keys;
};

} // namespace kestrel

#pragma once

#include "app/customers/tickets/ticket.h"
#include "app/shell/screen_page.h"

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class KTButton;
class KtIconButton;

// One support ticket: subject, status and priority, client, times and description. Sets the status,
// starts a quote or an invoice for the ticket's client and converts the ticket into a deal or a
// project; each conversion has its own busy state, so one never holds up the other.
class TicketDetailScreen : public ScreenPage {
    Q_OBJECT
public:
    enum class Target { Deal, Project };

    explicit TicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    const std::optional<Ticket> &ticket() const { return m_ticket; }
    bool isConverting(Target target) const
    {
        return target == Target::Deal ? m_convertingDeal : m_convertingProject;
    }
    KTButton *convertButton(Target target) const
    {
        return target == Target::Deal ? m_toDeal : m_toProject;
    }

    QCoro::Task<> load();
    void updateStatus(const QString &status);
    void convert(Target target);

private:
    void rebuild();
    QWidget *infoCard(const Ticket &ticket);
    void showConverting();

    QString m_ticketId;
    std::optional<Ticket> m_ticket;
    bool m_convertingDeal = false;
    bool m_convertingProject = false;

    QStackedWidget *m_pages = nullptr;
    QVBoxLayout *m_content = nullptr;
    KtIconButton *m_edit = nullptr;
    KTButton *m_toDeal = nullptr;
    KTButton *m_toProject = nullptr;
};

} // namespace kestrel

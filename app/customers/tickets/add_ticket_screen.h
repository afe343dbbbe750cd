#pragma once

#include "app/customers/tickets/ticket.h"
#include "app/shell/screen_page.h"

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrel {

class ClientAutocompleteField;
class KTButton;
struct Client;

// The ticket form: a new ticket ("/support/add") or a stored one ("/support/:ticketId/edit").
// Subject, description, an optional client typed or picked from the saved ones, and the priority;
// the status is set on the ticket's page, never here. Saving goes back to the list.
class AddTicketScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AddTicketScreen(std::optional<QString> ticketId = std::nullopt, QWidget *parent = nullptr);

    bool isEditing() const { return m_ticketId.has_value(); }
    bool isSaving() const { return m_saving; }
    const std::optional<Ticket> &loaded() const { return m_loaded; }
    std::optional<QString> clientId() const { return m_clientId; }
    QString priority() const;
    // "subject", "description", "client", "priority".
    QWidget *field(const QString &name) const;
    QLabel *subjectError() const { return m_subjectError; }
    ClientAutocompleteField *clientField() const { return m_clientField; }

    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    QCoro::Task<> loadExisting();
    void clientSelected(const Client &client);
    void clientTyped(const QString &text);
    QCoro::Task<> store();

    std::optional<QString> m_ticketId;
    std::optional<Ticket> m_loaded;
    std::optional<QString> m_clientId;
    // The name that came with the link, picked or loaded: a different name breaks the link.
    QString m_linkedName;
    bool m_saving = false;

    QLineEdit *m_subject = nullptr;
    QLabel *m_subjectError = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLineEdit *m_client = nullptr;
    ClientAutocompleteField *m_clientField = nullptr;
    QComboBox *m_priority = nullptr;
    KTButton *m_saveButton = nullptr;
};

} // namespace kestrel

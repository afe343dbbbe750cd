#pragma once

#include "app/customers/clients/client.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace kestrel {

class KTButton;

// The client form: a new client ("/clients/add") or a stored one ("/clients/:clientId/edit").
// Saving leaves for the list; a client that cannot be read shows "Client not found" and no form.
class AddClientScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddClientScreen(std::optional<QString> clientId = std::nullopt, QWidget *parent = nullptr);

    static const QStringList kStatuses;

    bool isEditing() const { return m_clientId.has_value(); }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QStringList tags() const { return m_tags; }
    // The form's field by its name: "name", "contactPerson", "email", "phone", "vatNumber",
    // "address", "city", "province", "postalCode", "notes", "tagInput".
    QWidget *field(const QString &name) const;

    void addTag();
    void save();

private:
    void setupTitle();
    QWidget *buildForm();
    QWidget *addField(QWidget *form, const QString &name, const QString &label, QWidget *input);
    void setupTags(QWidget *form);
    QCoro::Task<> loadExisting();
    void fill(const Client &client);
    void showTags();
    void showPage();
    bool validate();
    QCoro::Task<> store();

    std::optional<QString> m_clientId;
    std::optional<Client> m_loaded;
    bool m_loading = false;
    bool m_saving = false;
    bool m_readFailed = false;
    QString m_status = QStringLiteral("active");
    QStringList m_tags;

    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_contactPerson = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_vatNumber = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_province = nullptr;
    QLineEdit *m_postalCode = nullptr;
    QComboBox *m_statusBox = nullptr;
    QLineEdit *m_tagInput = nullptr;
    QWidget *m_tagChips = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    KTButton *m_saveButton = nullptr;
};

} // namespace kestrel

#pragma once

#include "app/customers/projects/project.h"
#include "app/shell/screen_page.h"

#include <QDate>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace kestrel {

class KTButton;
class ClientAutocompleteField;
class LabelledField;

// The project form: a new project ("/projects/add", optionally for a client) or a stored one
// ("/projects/:projectId/edit"). Saving goes back to the list; a project that cannot be read shows
// "Project not found" and offers no save.
class AddProjectScreen : public ScreenPage {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> projectId;
        std::optional<QString> clientId;
        std::optional<QString> clientName;
    };
    explicit AddProjectScreen(Options options = {}, QWidget *parent = nullptr);

    static const QStringList kStatuses;
    // The stored budget as the field shows it: 1500 as "1500", 1234.56 as "1234.56".

    bool isEditing() const { return m_options.projectId.has_value(); }
    bool isSaving() const { return m_saving; }
    bool isNotFound() const { return m_notFound; }
    std::optional<QString> clientId() const { return m_clientId; }
    std::optional<QDate> startDate() const { return m_startDate; }
    std::optional<QDate> dueDate() const { return m_dueDate; }
    // "name", "client", "description", "budget", "status".
    QWidget *field(const QString &name) const;
    QLabel *nameError() const { return m_nameError; }

    void setStartDate(const QDate &date);
    void setDueDate(const QDate &date);
    // A suggestion chosen in the client field.
    void chooseClient(const QString &id, const QString &name);
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    QCoro::Task<> loadExisting();
    void clientTyped(const QString &text);
    void pickDate(bool start);
    void showDates();
    QCoro::Task<> store();

    Options m_options;
    std::optional<Project> m_loaded;
    std::optional<QString> m_clientId;
    std::optional<QDate> m_startDate;
    std::optional<QDate> m_dueDate;
    bool m_saving = false;
    bool m_notFound = false;

    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    ClientAutocompleteField *m_client = nullptr;
    QPlainTextEdit *m_description = nullptr;
    LabelledField *m_budget = nullptr;
    QComboBox *m_status = nullptr;
    KTButton *m_startButton = nullptr;
    KTButton *m_dueButton = nullptr;
    KTButton *m_saveButton = nullptr;
};

} // namespace kestrel

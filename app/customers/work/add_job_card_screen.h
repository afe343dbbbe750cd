#pragma once

#include "app/customers/projects/project.h"
#include "app/shell/screen_page.h"

#include <QDateTime>
#include <QTime>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrel {

class KTButton;
class SignaturePad;

// The form of a new job card: worker, project collection (the day's automatic project, a stored
// one or a new one by name), the work, date and times, and the worker's signature. Saving opens
// the stored card; cards are never edited afterwards.
class AddJobCardScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AddJobCardScreen(std::optional<QString> projectId = std::nullopt, QWidget *parent = nullptr);

    // "auto", "new" or a project id.
    QString projectChoice() const { return m_choice; }
    void setProjectChoice(const QString &choice);
    QDateTime jobDate() const { return m_jobDate; }
    void setJobDate(const QDate &date);
    QTime startTime() const { return m_start; }
    QTime endTime() const { return m_end; }
    void setTimes(const QTime &start, const QTime &end);
    QString signature() const { return m_signature; }
    bool isSaving() const { return m_saving; }
    // "worker", "newProject", "description", "notes", "project".
    QWidget *field(const QString &name) const;
    QString fieldError(const QString &name) const;
    SignaturePad *signaturePad() const { return m_pad; }

    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    QCoro::Task<> loadProjects();
    void fillProjectChoices();
    void refreshLabels();
    bool validate();
    QCoro::Task<> store();
    void pickDate();
    void pickTime(bool start);

    QString m_choice = QStringLiteral("auto");
    QList<Project> m_projects;
    QDateTime m_jobDate;
    QTime m_start{8, 0};
    QTime m_end{17, 0};
    QString m_signature;
    bool m_saving = false;

    QLineEdit *m_worker = nullptr;
    QLabel *m_workerError = nullptr;
    QComboBox *m_project = nullptr;
    QWidget *m_newProjectBox = nullptr;
    QLineEdit *m_newProject = nullptr;
    QLabel *m_newProjectError = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_descriptionError = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    KTButton *m_dateButton = nullptr;
    KTButton *m_startButton = nullptr;
    KTButton *m_endButton = nullptr;
    SignaturePad *m_pad = nullptr;
    KTButton *m_saveButton = nullptr;
};

} // namespace kestrel

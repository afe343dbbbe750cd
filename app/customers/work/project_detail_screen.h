#pragma once

#include "app/customers/jobcards/job_card.h"
#include "app/customers/projects/project.h"
#include "app/shell/screen_page.h"

#include <QList>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace kestrel {

class KtIconButton;
class RowKeys;

// One project: status and progress, its details, the job cards filed under it and its tasks, whose
// status moves one step per click. Converts the project into a quote or an invoice.
class ProjectDetailScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ProjectDetailScreen(QString projectId, QWidget *parent = nullptr);

    // The step after a task status; "done" and any unknown text go back to "todo".
    static QString nextTaskStatus(const QString &status);
    static QColor priorityColour(const QString &priority);
    static QColor taskStatusColour(const QString &status);

    const std::optional<Project> &project() const { return m_project; }
    const QList<JobCard> &jobCards() const { return m_jobCards; }
    bool isConverting() const { return m_converting; }
    KtIconButton *convertButton() const { return m_convert; }

    QCoro::Task<> load();
    void addTask();
    void cycleTaskStatus(const ProjectTask &task);
    // "quote" or "invoice".
    void convert(const QString &kind);

private:
    void rebuild();
    QWidget *detailsCard(const Project &project);
    QWidget *taskRow(const ProjectTask &task);
    void clearContent();

    QString m_projectId;
    std::optional<Project> m_project;
    QList<JobCard> m_jobCards;
    bool m_converting = false;

    QStackedWidget *m_pages = nullptr;
    QVBoxLayout *m_content = nullptr;
    KtIconButton *m_convert = nullptr;
    KtIconButton *m_edit = nullptr;
    RowKeys *m_keys = nullptr;
};

} // namespace kestrel

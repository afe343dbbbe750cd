#pragma once

#include "app/customers/jobcards/job_card.h"
#include "app/shell/screen_page.h"

#include <optional>

class QStackedWidget;
class QLabel;
class QVBoxLayout;

namespace kestrel {

class KTButton;

// One job card: its project, day and times, worker and client, the work, the notes and the
// signature, with the PDF offered for printing or sending, and deletion.
class JobCardDetailScreen : public ScreenPage {
    Q_OBJECT
public:
    enum class Export { PrintOrDownload, Share };

    explicit JobCardDetailScreen(QString jobCardId, QWidget *parent = nullptr);

    const std::optional<JobCard> &card() const { return m_card; }
    QString errorText() const { return m_error; }
    bool isExporting() const { return m_exporting; }
    KTButton *downloadButton() const { return m_download; }
    KTButton *sendButton() const { return m_send; }

    QCoro::Task<> load();
    void exportPdf(Export kind);
    void confirmDelete();

private:
    void rebuild();
    QWidget *infoCard(const JobCard &card);

    QString m_id;
    std::optional<JobCard> m_card;
    QString m_error;
    bool m_exporting = false;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_message = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_delete = nullptr;
    KTButton *m_download = nullptr;
    KTButton *m_send = nullptr;
};

} // namespace kestrel

#pragma once

#include "app/customers/jobcards/job_card.h"
#include "app/settings/company_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace kestrel {

// A job card as an A4 PDF: the company header, project and summary cards, info tiles, the work
// description, the signature and the bank box. Text stays text; the signature is embedded
// losslessly. A long description flows onto further pages and the blocks below follow it.
class JobCardPdfService {
public:
    static QCoro::Task<QByteArray> buildBytes(CompanySettings settings, JobCard card);
    // Builds and offers the file "Job_Card_<id>.pdf" through the share dialog.
    static QCoro::Task<> share(CompanySettings settings, JobCard card);
    static QCoro::Task<> printOrDownload(CompanySettings settings, JobCard card);

    static QString fileName(const JobCard &card);
    // Trims each text, drops the empty ones and joins the rest with " | ".
    static QString joinNonEmpty(const QStringList &texts);
};

} // namespace kestrel

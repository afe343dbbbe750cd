#pragma once

#include "app/rendering/document_inputs.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace kestrel {

// Gets the logo and the line pictures a page shows, before the (pure) layout runs. Every failure
// (no link, a refused or stalled server, a status other than 200, a body that is no picture)
// leaves that one picture out; nothing is thrown.
class DocumentAssetFetcher {
public:
    struct Options {
        std::chrono::milliseconds timeout = std::chrono::seconds(12); // per download, start to end
        qint64 maxBytes = 10 * 1024 * 1024;                            // per download
        // A storage path to a link that can be fetched; DocumentsService::getSignedUrl by default.
        std::function<QCoro::Task<QString>(QString)> signedUrl{};
        QNetworkAccessManager *network = nullptr; // a private one when none is given
    };

    // The company's stored logo bytes when they decode, else the download of `logo_url`; then each
    // line picture path once, in order of first appearance, one after the other.
    static QCoro::Task<DocumentAssets> fetch(DocumentInputs inputs, CompanySettings company, Options options);
    static QCoro::Task<DocumentAssets> fetch(DocumentInputs inputs, CompanySettings company);

    // One picture by URL: http(s) only, within the time and size limits; null on any failure.
    static QCoro::Task<QImage> download(QString url, Options options);
};

} // namespace kestrel

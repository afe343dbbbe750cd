#pragma once

#include <QString>

namespace kestrel::supabase {

// How an upload or update stores the bytes.
struct FileOptions {
    QString contentType = QStringLiteral("text/plain;charset=UTF-8");
    int cacheControl = 3600; // seconds; sent as "cache-control: max-age=N" and replayed on download
    bool upsert = false;            // uploads only; an update always overwrites
};

struct SortBy {
    QString column = QStringLiteral("name"); // name, updated_at, created_at or last_accessed_at
    QString order = QStringLiteral("asc");   // asc or desc
};

// A listing of one folder.
struct SearchOptions {
    int limit = 100;
    int offset = 0;
    SortBy sortBy;
    QString search; // a prefix of the names within the folder; empty lists all
};

// What an upload or update stored: the cleaned path, the object's id and "<bucket>/<path>".
struct UploadResult {
    QString path;
    QString id;
    QString fullPath;
};

} // namespace kestrel::supabase

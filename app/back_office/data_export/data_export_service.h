#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>

namespace kestrel {

namespace supabase {
class SupabaseClient;
}

struct CompanySettings;

// What a restore wrote, for the settings screen: rows per table in the order written, the members a
// table lacks (dropped from every row that had them) and the document rows whose stored path lay
// outside the company's own folder (restored with an empty path).
struct RestoreReport {
    QList<QPair<QString, int>> rowsPerTable;
    QMap<QString, QStringList> droppedColumns;
    QStringList emptiedDocumentPaths;

    int rowsOf(const QString &table) const;
};

// The whole business of the signed-in company saved to and loaded from files: the JSON backup and its
// restore, the CSV exports, the document package and the company data reset. Static, stateless; every
// failure reaches the caller as an exception whose message is the user's text.
class DataExportService {
public:
    // Writes the backup straight into its share file and offers that file; completes once offered.
    // "No company found" without a company.
    static QCoro::Task<> createBackup();
    // None when the user cancels; else the checked document. "Invalid backup file — not valid JSON" and
    // "This file is not a Kestrel SA backup".
    static QCoro::Task<std::optional<QJsonObject>> pickBackupFile();
    // One backend transaction into the caller's company; nothing is written when it fails. Failures are
    // "Could not restore backup. Please ensure you are signed in to the correct account and try again.
    // Details: " and the cause.
    static QCoro::Task<RestoreReport> restoreFromBackup(QJsonObject backup);

    // Every table as sections of one CSV file.
    static QCoro::Task<> exportAllBusinessData();
    // The SARS financial year ending in `endingYear`.
    static QCoro::Task<> exportFinancialYearSarsCsv(CompanySettings settings, int endingYear);

    // The stored documents with links valid for seven days.
    static QCoro::Task<> exportDocumentPackage();
    // Removes the company's stored files, then all its rows; returns the number of stored objects that
    // could not be removed (0 normally). A failed listing of the files stops it before any row goes.
    static QCoro::Task<int> deleteCurrentCompanyData();
    // Empties the company's folder in the file store, sub folders included, page by page; the number
    // of files that stayed (0 without a company). A failed listing throws.
    static QCoro::Task<int> removeStoredFiles();

    // Null gives an empty list; an array gives its objects; anything else throws.
    static QList<QJsonObject> asListOfMaps(const QJsonValue &value);

    // The backend's answer to a restore as a report.
    static RestoreReport reportOf(const QJsonObject &answer);
    static constexpr int kStoragePage = 100;
    // Below the backend's limit on a request body, with room for the call around the rows.
    static constexpr qsizetype kRequestBytes = 900 * 1024;
    // Parts of a large backup sent at once: with their bodies written ahead, twelve keep the backend
    // busier than six (a tenth of a second less per 10 MB staged).
    static constexpr std::size_t kPartsInFlight = 12;
    // Rows of one table cut into parts and written on the thread pool as one piece of work, and
    // how many such slices are written ahead of the calls.
    static constexpr qsizetype kRowsPerSlice = 4096;
    static constexpr std::size_t kSlicesAhead = kPartsInFlight;

    // The size of a value written as compact JSON, never less (escapes counted at their longest), found
    // without writing it.
    static qsizetype jsonBytesAtMost(const QJsonValue &value);
    static qsizetype jsonBytesAtMost(const QJsonObject &object);
    // Whether the backup written whole might be more than kRequestBytes.
    static bool largerThanARequest(const QJsonObject &backup);
    // Takes the arrays out of a backup as rows per table: children moved out of their parents into
    // their own table, a row named twice by its id kept once, as last given.
    static QList<QPair<QString, QJsonArray>> backupTableRows(QJsonObject &backup);
    // Stages the rows of a coming restore in parts below kRequestBytes, kPartsInFlight at a time; the
    // parts are written on the thread pool ahead of their calls.
    static QCoro::Task<> stageRows(supabase::SupabaseClient &client, QString restoreId,
                                   QList<QPair<QString, QJsonArray>> tables);

    // The checked backup in a file's bytes; throws the user's text of pickBackupFile.
    static QJsonObject readBackup(const QByteArray &bytes);
    // The open-file dialog for one backup: the chosen file's path, none when cancelled. The UI installs
    // it at start-up; tests install their own.
    using FileChooser = std::function<std::optional<QString>()>;
    static void setFileChooser(FileChooser chooser);
};

} // namespace kestrel

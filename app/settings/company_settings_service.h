#pragma once

#include "app/settings/company_settings.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// The company settings in the backend: the profile in `companies`, the document defaults, banking
// details, funds and notice switches in `app_settings` (one row per company).
class CompanySettingsService {
public:
    // Writes the profile in five segments and the document defaults; true when every write
    // succeeded. A column the backend lacks is left out of `app_settings` and the rest is saved.
    // Never throws.
    static QCoro::Task<bool> pushSettings(CompanySettings settings, QString companyId);
    // Writes only the given columns of the record (funds never): one update of `companies`, one of
    // `app_settings` (the whole `app_settings` payload when the company has no such row yet).
    // Nothing to write sends nothing. True when every write succeeded. Never throws.
    static QCoro::Task<bool> pushColumns(CompanySettings settings, QStringList columns, QString companyId);
    // The columns a settings push writes whose values differ between the two records.
    static QStringList changedColumns(const CompanySettings &from, const CompanySettings &to);
    // Writes the opening balance, the cash-deposit total and the lock; throws on failure.
    static QCoro::Task<> writeFunds(CompanySettings settings, QString companyId);
    // The stored record, with `current` filling what the backend leaves empty (see fromRows);
    // none without a `companies` row. Throws on a failed read or a value of the wrong type.
    static QCoro::Task<std::optional<CompanySettings>> fetch(QString companyId, CompanySettings current);
    // The stored record as `fetch` gives it, and the same rows as the backend holds them (no gaps
    // filled from the current record): what a later push is compared with.
    struct Fetched {
        CompanySettings record;
        CompanySettings held;
    };
    static QCoro::Task<std::optional<Fetched>> fetchWithHeld(QString companyId, CompanySettings current);

    // A record from the two rows (an empty `appSettings` for a missing row). The company name
    // and the five banking and payment texts keep `current`'s value where the backend has none.
    static CompanySettings fromRows(const QJsonObject &company, const QJsonObject &appSettings,
                                    const CompanySettings &current);
    // The `app_settings` columns a settings push writes (funds excluded).
    static QJsonObject appSettingsPayload(const CompanySettings &settings, const QString &companyId);
    // The column named by the backend's `column "x" of relation "app_settings" does not exist`.
    static std::optional<QString> missingAppSettingsColumn(const QString &failureText);
};

} // namespace kestrel

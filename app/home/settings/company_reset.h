#pragma once

#include <QCoroTask>
#include <QString>

namespace kestrel {

class SettingsNotifier;

// Deleting the signed-in owner's company data from the settings screen. The stored files go first,
// sub folders included; the rows go only once the folder is empty, in the backend's one transaction,
// so a failure at either step leaves the records in place and running it again finishes the job.
// Then the local copies follow: the settings cache, the companion session and the dismissed tips
// (the tour flags stay), and the holder loads the new, empty company.
class CompanyReset {
public:
    // Throws AppException with what is left: the files that would not go, or the reset's failure.
    static QCoro::Task<> run(SettingsNotifier &holder);

    // "3 stored files could not be removed."
    static QString filesLeftText(int files);
};

} // namespace kestrel

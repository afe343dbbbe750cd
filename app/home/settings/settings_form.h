#pragma once

#include "app/desktop/notification_summary.h"
#include "app/settings/company_settings.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestrel {

class ScreenPage;
class SettingsNotifier;

// The form state the four settings tabs share, one per settings screen: the baseline settings, the
// text fields (one per value, owned here, placed by the tabs), the values not held in a text field,
// the whole-form save and the reminder summary.
class SettingsForm : public QObject {
    Q_OBJECT
public:
    SettingsForm(SettingsNotifier &holder, ScreenPage &page, QObject *parent = nullptr);
    ~SettingsForm() override;

    SettingsNotifier &holder() const;
    // The settings the form was last filled from or saved.
    const CompanySettings &baseline() const;
    // The baseline with every form value: texts trimmed, the two day counts as whole numbers (30
    // for a text that is not one).
    CompanySettings updated() const;
    bool hasUnsavedChanges() const;

    // Form values not held in a text field.
    int yearEndMonth() const;
    void setYearEndMonth(int month);
    int yearEndDay() const;
    void setYearEndDay(int day);
    QStringList requiredRoles() const;
    void setRequiredRoles(const QStringList &roles);

    // The shared text field for the value of that JSON key (e.g. "sars_reminder_days_before"),
    // created once and owned by the form; a tab puts it into its layout.
    QWidget *field(const QString &jsonKey);
    // "Save Settings": full width, at least 52 high, a spinner while a save runs.
    QWidget *makeSaveButton(QWidget *parent);
    // The whole-form save with its messages.
    QCoro::Task<> save();
    // Fills every value again from the holder's settings.
    void refill();
    void showMessage(const QString &text, bool error = false);
    // Router go (replace).
    void go(const QString &location);
    bool summaryLoading() const;
    std::optional<NotificationSummary> summary() const;
    QCoro::Task<> loadSummary();

Q_SIGNALS:
    // After every fill from the holder.
    void refilled();
    // The loading flag or the summary changed.
    void summaryChanged();
    void savingChanged(bool saving);

private:
    SettingsNotifier &m_holder;
    QPointer<ScreenPage> m_page;
    CompanySettings m_baseline;
    QHash<QString, QWidget *> m_fields;
    int m_yearEndMonth = 2;
    int m_yearEndDay = 28;
    QStringList m_requiredRoles;
    bool m_saving = false;
    bool m_summaryLoading = true;
    std::optional<NotificationSummary> m_summary;
};

} // namespace kestrel

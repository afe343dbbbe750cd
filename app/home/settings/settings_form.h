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
    // Router push: a page the owner comes back from (guide, terms, privacy).
    void open(const QString &location);
    bool summaryLoading() const;
    std::optional<NotificationSummary> summary() const;
    QCoro::Task<> loadSummary();

    // The other form values not held in a text field.
    bool includeTerms() const { return m_includeTerms; }
    void setIncludeTerms(bool include);
    // Base64 of the logo's bytes; empty for none.
    const QString &pendingLogo() const { return m_pendingLogo; }
    const QString &pendingLogoUrl() const { return m_pendingLogoUrl; }
    void setPendingLogo(const QString &base64, const QString &url);
    bool hasPendingLogoChange() const;
    const QString &pendingTemplateId() const { return m_pendingTemplateId; }
    // Makes the template the default at once through the holder; the same template does nothing.
    QCoro::Task<> chooseTemplate(QString templateId);

    // The text of a field, and setting it as if typed.
    QString text(const QString &jsonKey) const;
    void setText(const QString &jsonKey, const QString &text);
    bool isSaving() const { return m_saving; }
    ScreenPage *page() const;
    // The whole number a day-count field holds: white space and a leading sign allowed, 30 for
    // any other text.
    static int wholeNumber(const QString &text);

    // The JSON keys of the text fields, in form order.
    static const QStringList &textKeys();

Q_SIGNALS:
    // A value not held in a text field changed (logo, template, switch, year end, roles).
    void valuesChanged();
    // After every fill from the holder.
    void refilled();
    // The loading flag or the summary changed.
    void summaryChanged();
    void savingChanged(bool saving);

private:
    class TextField;

    void fillFrom(const CompanySettings &settings);
    void setSaving(bool saving);

    SettingsNotifier &m_holder;
    QPointer<ScreenPage> m_page;
    CompanySettings m_baseline;
    // Placed in a tab's layout, the tab deletes a field; one never placed is deleted here.
    QHash<QString, QPointer<TextField>> m_fields;
    int m_yearEndMonth = 2;
    int m_yearEndDay = 28;
    QStringList m_requiredRoles;
    bool m_includeTerms = true;
    QString m_pendingLogo;
    QString m_pendingLogoUrl;
    QString m_pendingTemplateId = QStringLiteral("corporate");
    bool m_saving = false;
    bool m_summaryLoading = true;
    std::optional<NotificationSummary> m_summary;
};

} // namespace kestrel

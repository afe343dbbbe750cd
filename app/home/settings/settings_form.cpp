#include "app/home/settings/settings_form.h"

#include "app/core/error_helper.h"
#include "app/desktop/notification_service.h"
#include "app/settings/settings_notifier.h"
#include "app/shell/screen_page.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrel {

SettingsForm::SettingsForm(SettingsNotifier &holder, ScreenPage &page, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_page(&page)
    , m_baseline(holder.state())
{
}

SettingsForm::~SettingsForm() = default;

SettingsNotifier &SettingsForm::holder() const
{
    return m_holder;
}

const CompanySettings &SettingsForm::baseline() const
{
    return m_baseline;
}

CompanySettings SettingsForm::updated() const
{
    CompanySettings::Changes changes;
    changes.financialYearEndMonth = m_yearEndMonth;
    changes.financialYearEndDay = m_yearEndDay;
    changes.companionRequiredRoles = m_requiredRoles;
    return m_baseline.copyWith(changes);
}

bool SettingsForm::hasUnsavedChanges() const
{
    return updated().toRow() != m_baseline.toRow();
}

int SettingsForm::yearEndMonth() const
{
    return m_yearEndMonth;
}

void SettingsForm::setYearEndMonth(int month)
{
    m_yearEndMonth = month;
}

int SettingsForm::yearEndDay() const
{
    return m_yearEndDay;
}

void SettingsForm::setYearEndDay(int day)
{
    m_yearEndDay = day;
}

QStringList SettingsForm::requiredRoles() const
{
    return m_requiredRoles;
}

void SettingsForm::setRequiredRoles(const QStringList &roles)
{
    m_requiredRoles = roles;
}

QWidget *SettingsForm::field(const QString &jsonKey)
{
    if (QWidget *existing = m_fields.value(jsonKey))
        return existing;
    auto *edit = new QLineEdit;
    edit->setAccessibleName(jsonKey);
    m_fields.insert(jsonKey, edit);
    return edit;
}

QWidget *SettingsForm::makeSaveButton(QWidget *parent)
{
    return new QWidget(parent);
}

QCoro::Task<> SettingsForm::save()
{
    co_return;
}

void SettingsForm::refill()
{
    m_baseline = m_holder.state();
    m_yearEndMonth = m_baseline.financialYearEndMonth;
    m_yearEndDay = m_baseline.financialYearEndDay;
    m_requiredRoles = m_baseline.companionRequiredRoles;
    Q_EMIT refilled();
}

void SettingsForm::showMessage(const QString &text, bool error)
{
    if (m_page)
        m_page->showMessage(text, error);
}

void SettingsForm::go(const QString &location)
{
    if (m_page)
        m_page->navigate(location);
}

bool SettingsForm::summaryLoading() const
{
    return m_summaryLoading;
}

std::optional<NotificationSummary> SettingsForm::summary() const
{
    return m_summary;
}

QCoro::Task<> SettingsForm::loadSummary()
{
    co_return;
}

} // namespace kestrel

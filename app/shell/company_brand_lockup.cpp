/*
 * Shows the company's logo beside its name and refreshes both whenever the settings report a
 * change. rebuild measures the width the full name needs, which caps the widget and feeds its size
 * hint. elide then shortens only the label's text to the room left, so m_fullName, the tooltip and
 * shownName keep the whole name.
 */
#include "app/shell/company_brand_lockup.h"

#include "app/settings/settings_notifier.h"
#include "app/ui/brand_logo.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrel {

CompanyBrandLockup::CompanyBrandLockup(SettingsNotifier &settings, const QFont &nameFont, const QColor &nameColour,
                                       int logoSize, qreal logoRadius, QWidget *parent)
    : QWidget(parent)
    , m_settings(&settings)
    , m_logo(new BrandLogo(logoSize, logoRadius, this))
    , m_name(new QLabel(this))
{
    setObjectName(QStringLiteral("companyBrandLockup"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    m_name->setObjectName(QStringLiteral("brandName"));
    m_name->setFont(nameFont);
    m_name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(nameColour.name(QColor::HexArgb)));
    m_name->setMinimumWidth(0);
    // Ignoring the label's own size hint lets the layout squeeze it below its text width, which is
    // what makes eliding possible.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_logo);
    row->addWidget(m_name, 1);
    connect(&settings, &SettingsNotifier::changed, this, &CompanyBrandLockup::rebuild);
    rebuild();
}

QString CompanyBrandLockup::resolveBrandName(const QString &companyName)
{
    const QString trimmed = companyName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("My Company") : trimmed;
}

QString CompanyBrandLockup::shownName() const
{
    return m_fullName;
}

void CompanyBrandLockup::rebuild()
{
    if (!m_settings)
        return;
    const CompanySettings &settings = m_settings->state();
    m_logo->setLogo(settings.logoBytes(), settings.logoUrl);
    m_fullName = resolveBrandName(settings.companyName);
    m_name->setToolTip(m_fullName);
    // With a logo 32 wide and a name of 100 this gives 32 + 10 + 100 + 2 = 144, which leaves elide
    // 102 pixels, enough to show the name uncut.
    m_naturalWidth = m_logo->width() + kGap + QFontMetrics(m_name->font()).horizontalAdvance(m_fullName) + 2;
    setMaximumWidth(m_naturalWidth); // no wider than its content
    updateGeometry();
    // A new name need not change the widget's size, so a resize event cannot be relied on to
    // update the label.
    elide();
}

QSize CompanyBrandLockup::sizeHint() const
{
    return {m_naturalWidth, qMax(m_logo->height(), QFontMetrics(m_name->font()).height())};
}

QSize CompanyBrandLockup::minimumSizeHint() const
{
    return {m_logo->width(), sizeHint().height()};
}

void CompanyBrandLockup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void CompanyBrandLockup::elide()
{
    const int room = qMax(0, width() - m_logo->width() - kGap);
    m_name->setText(QFontMetrics(m_name->font()).elidedText(m_fullName, Qt::ElideRight, room));
}

} // namespace kestrel

#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kestrel {

class BrandLogo;
class SettingsNotifier;

// The company's logo and name in one row no wider than its content, following the settings.
class CompanyBrandLockup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 10;

    CompanyBrandLockup(SettingsNotifier &settings, const QFont &nameFont, const QColor &nameColour,
                       int logoSize = 32, qreal logoRadius = 8, QWidget *parent = nullptr);

    // The trimmed name, or "My Company" when nothing is left.
    static QString resolveBrandName(const QString &companyName);

    QString shownName() const;
    BrandLogo *logo() const { return m_logo; }
    QLabel *nameLabel() const { return m_name; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void elide();

    QPointer<SettingsNotifier> m_settings;
    BrandLogo *m_logo;
    QLabel *m_name;
    QString m_fullName;
    int m_naturalWidth = 0;
};

} // namespace kestrel

#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace kestrel {

class CompanyBrandLockup;
class SettingsNotifier;
class SideRailEntry;

// The dark side rail of wide windows: the brand lockup, a thin accent line, the scrollable
// destinations and the Settings row at the foot.
class SideRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;

    explicit SideRail(SettingsNotifier &settings, QWidget *parent = nullptr);

    void setLocation(const QString &location);
    const QList<SideRailEntry *> &entries() const { return m_entries; }
    SideRailEntry *settingsRow() const { return m_settingsRow; }
    SideRailEntry *entryFor(const QString &path) const;
    CompanyBrandLockup *brandLockup() const { return m_lockup; }

Q_SIGNALS:
    void navigateRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SideRailEntry *addEntry(SideRailEntry *entry);

    CompanyBrandLockup *m_lockup;
    QList<SideRailEntry *> m_entries;
    SideRailEntry *m_settingsRow = nullptr;
};

} // namespace kestrel

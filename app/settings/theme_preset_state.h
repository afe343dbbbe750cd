#pragma once

#include "app/settings/settings_notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kestrel {

// The colour preset that follows the settings' theme id. Emits `changed` only when the id
// changes, so the root restyles the application on a new preset and not on every other save.
// The theme layer turns the id into its preset (an unknown id gives the first preset there).
class ThemePresetState : public QObject {
    Q_OBJECT
public:
    explicit ThemePresetState(SettingsNotifier &settings, QObject *parent = nullptr);

    const QString &themeId() const { return m_themeId; }

Q_SIGNALS:
    void changed();

private:
    void follow();

    QPointer<SettingsNotifier> m_settings;
    QString m_themeId;
};

// The one preset state, watching `settingsProvider()`; created on first read.
ThemePresetState &themePresetProvider();
void disposeThemePresetProvider();

} // namespace kestrel

#pragma once

#include <QObject>
#include <QPointer>

namespace kestrel {

class ThemePresetState;

// Keeps the application styled in the preset the settings name: applies it at once and again on
// every change of the preset state.
class ThemeController : public QObject {
    Q_OBJECT
public:
    explicit ThemeController(ThemePresetState &state, QObject *parent = nullptr);

private:
    void applyCurrent();

    QPointer<ThemePresetState> m_state;
};

} // namespace kestrel

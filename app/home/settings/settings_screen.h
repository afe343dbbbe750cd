#pragma once

#include "app/shell/screen_page.h"

#include <QPointer>

class QTabWidget;

namespace kestrel {

class SettingsForm;

// The owner's settings: one form over four tabs (Company, Documents, SARS, Account). Theme and
// default template are stored at once; everything else waits for Save Settings, or for the window
// being minimised, hidden or the program quitting with unsaved edits.
class SettingsScreen : public ScreenPage {
    Q_OBJECT
public:
    enum Tab { Company, Documents, Sars, Account };

    explicit SettingsScreen(QWidget *parent = nullptr);
    ~SettingsScreen() override;

    SettingsForm &form() const { return *m_form; }
    QTabWidget *tabs() const { return m_tabs; }
    // Starts a save of the unsaved edits, if any; the local copy is written before this returns.
    void saveUnsavedEdits();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tab's content in a scrolling column of at most 880, centred.
    QWidget *scrolling(QWidget *content);

    SettingsForm *m_form;
    QTabWidget *m_tabs;
    QPointer<QWidget> m_window;
};

} // namespace kestrel

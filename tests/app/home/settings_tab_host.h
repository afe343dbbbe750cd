#pragma once

// A settings page holding one of the SARS and Account tabs over its own form, as the settings
// screen holds them, for the tab tests.
#include "app/core/detach.h"
#include "app/home/settings/account_tab.h"
#include "app/home/settings/sars_tab.h"
#include "app/home/settings/settings_form.h"
#include "app/settings/settings_provider.h"
#include "app/shell/screen_page.h"

#include <QVBoxLayout>

namespace kestrel::test {

class TabHost : public ScreenPage {
public:
    explicit TabHost(bool account)
        : ScreenPage(QStringLiteral("Settings"), Body::Scrolling)
        , form(new SettingsForm(settingsProvider(), *this, this))
    {
        if (account)
            tab = new AccountTab(*form, this);
        else
            tab = new SarsTab(*form, this);
        column()->addWidget(tab);
        detach(form->loadSummary(), this);
    }

    SettingsForm *form;
    QWidget *tab;
};

} // namespace kestrel::test

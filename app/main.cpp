#include "app/app.h"
#include "app/back_office/data_export/backup_file_dialog.h"
#include "app/core/startup_marks.h"
#include "app/startup/app_startup.h"
#include "app/desktop/share_dialog.h"
#include "app/startup/startup_root.h"
#include "app/desktop/tray_notification_presenter.h"

#include "engine/app_entry.h"
#include "engine/engine.h"

// The engine calls this from inside its own start, before the event loop runs, and expects the root
// at once: the root shows a splash while start-up runs in its fixed order (continuing once the loop
// runs), and then becomes the application. The app takes no arguments; the host's are ignored.
KESTREL_APP_EXPORT bool kestrel_app_main(kestrel::engine::Engine &engine, const std::vector<std::string> &)
{
    kestrel::StartupMarks::mark("app-entry");
    // Files and notices leave the program through the desktop's own facilities.
    kestrel::ShareDialog::install();
    kestrel::TrayNotificationPresenter::install();
    kestrel::installBackupFileDialog();
    engine.setRootWidget(new kestrel::StartupRoot(&kestrel::AppStartup::run, [] { return new kestrel::KestrelApp; }));
    return true;
}

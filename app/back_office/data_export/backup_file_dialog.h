#pragma once

namespace kestrel {

// The system's open-file dialog for one backup file (JSON), as the restore's file chooser.
void installBackupFileDialog();

} // namespace kestrel

#pragma once

#include "app/shell/screen_page.h"

namespace kestrel {

// The owner's compliance page: four tiles leading to the ownership register, the document vault,
// SARS reporting and the tax calculator. It loads nothing.
class ComplianceVaultScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ComplianceVaultScreen(QWidget *parent = nullptr);
};

} // namespace kestrel

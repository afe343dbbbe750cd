#pragma once

class QWidget;

namespace kestrel {

// The root of the app's screens.
QWidget *createRootWidget();

} // namespace kestrel

#pragma once

#include "engine/method_channel.h"

#include <QPointer>

class QWidget;

namespace kestrel::host {

inline constexpr char kWindowChannelName[] = "kestrel/window";

// Answers one call on the window channel for the given top-level window.
engine::MethodReply handleWindowCommand(QWidget *window, const engine::MethodCall &call);

} // namespace kestrel::host

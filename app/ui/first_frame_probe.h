#pragma once

class QWidget;

namespace kestrel {

// The start-up bench's hook. With KESTREL_FIRST_FRAME_PROBE set, the first frame painted of the
// watched widget writes the start-up marks and "first-frame <what> <CLOCK_MONOTONIC ns>" to stderr,
// once per process; with the value "exit" the program then ends. Without it, watch does nothing.
class FirstFrameProbe {
public:
    static void watch(QWidget *widget, const char *what);
};

} // namespace kestrel

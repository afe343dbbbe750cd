#pragma once

namespace kestrel {

// One scale over the controls' animations and press-and-hold times. The app runs at 1; a test sets 0
// so an animation ends and a long press counts on the next turn of the event loop, rather than
// waiting them out.
class UiTiming {
public:
    static void setScale(double scale);
    static double scale();
    // `ms` at the current scale, rounded.
    static int scaled(int ms);
};

} // namespace kestrel

#pragma once

// A test hook that makes the moments around a quit request reproducible. With the
// environment variable OBK_TEST_HOLD_AT naming a point, the program stops there,
// writes "Held at <point>" to standard error and goes on once a quit has been
// requested (SignalHandler::quitRequested); with OBK_TEST_HANG_AT naming a point it
// stays there for good, as a step that never returns would. Either may name several
// points, separated by commas. Both are read once, by the first call (main's first
// line); when they are unset every call returns at once.
namespace TestHold {

void at(const char *point);

} // namespace TestHold

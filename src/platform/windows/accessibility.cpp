// Screen readers on Windows hear Qt's UI Automation bridge alone. What the
// AT-SPI bus needs on Linux is not needed here: UI Automation is asked in the
// screen's device pixels already, and it is no bus that a screen reader can
// restart under the program. Which events are heard is the bridge's own
// choice: an update handler of ours would take the place of Qt's.

#include "system.h"

const bool SystemReadsHelpText = true;

void WatchAccessibilityBus(bool (*)(QAccessibleEvent *)) {}

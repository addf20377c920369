#pragma once

class QMenu;

namespace platform {

// In the open menu, a letter that several entries carry moves on to the next of them with each
// press, skipping greyed entries, and Return chooses; a letter only one entry carries chooses
// it at once. A greyed entry thus never holds the key that an entry beside it shares.
void accessKeysSkipDisabled(QMenu* menu);

}  // namespace platform

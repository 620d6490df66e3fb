#pragma once

namespace kaleidra {

/// `kaleidra --native-messaging-host`, as a browser starts it for the Kaleidra extension:
/// waits for the session's Kaleidra, then relays the extension's messages to it and its
/// answers back, unchanged, until either side ends. Kaleidra checks what comes; this
/// process only carries it. Returns the exit status.
int runNativeMessagingHost();

} // namespace kaleidra

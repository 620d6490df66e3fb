#pragma once

namespace kaleidra {

/// `kaleidra --native-messaging-host`, as a browser starts it for the Kaleidra extension:
/// waits for the session's Kaleidra, then relays the extension's messages to it and its
/// answers back, whole frames unchanged, until the browser ends; when Kaleidra ends it waits
/// for the next one. Kaleidra checks what comes; this process only carries it, with no limit
/// but a frame's. Returns the exit status.
int runNativeMessagingHost();

} // namespace kaleidra

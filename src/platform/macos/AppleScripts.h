#pragma once

#include <QString>

/// The AppleScript texts of the Mac backend: every value the scripts name is quoted, so that
/// nothing a title or an address holds can end its string.
namespace kaleidra::platform::macos::scripts {

/// A value made safe to stand inside a double-quoted script string: backslashes first,
/// then double quotes, then line breaks, so nothing in it can end the string or the line.
QString quoted(const QString& value);

/// Brings the application with this bundle identifier to the front.
QString activateApplication(const QString& applicationId);

/// Closes a window through the system's UI scripting: the first close button of the first
/// window whose name contains the title, else the first button of the first window.
QString closeWindowViaSystemEvents(const QString& processName, const QString& windowTitle);

/// Selects tab T of window W in a browser, but only while that tab still shows the
/// address; otherwise the first tab of the browser with that address; otherwise none.
/// `safariStyle` browsers select with "current tab", the others with "active tab index".
QString selectTab(const QString& browser, bool safariStyle, int window, int tab,
                  const QString& address);

/// Closes tab T of window W in a browser under the same check as selectTab.
QString closeTab(const QString& browser, int window, int tab, const QString& address);

/// Lists every tab of a browser as "title|||address|||window|||tab" texts.
/// `titleProperty` is "name" for Safari and "title" for the Chromium family.
QString listTabs(const QString& browser, const QString& titleProperty);

} // namespace kaleidra::platform::macos::scripts

/*
 * Builds AppleScript source as QStrings and does not run any of it. Each value from outside
 * (bundle id, process name, title, browser name, address) passes through quoted() before it sits
 * inside a string literal. The two tab actions share checkedTabHead: that head first tries the
 * window and tab numbers from an earlier scan and returns early when the URL there still matches,
 * and otherwise falls through to a loop, appended by the caller, that looks through every tab for
 * the same URL. listTabs yields records in the form that scan reads, joined by "|||".
 */
#include "platform/macos/AppleScripts.h"

#include <QStringList>

namespace kaleidra::platform::macos::scripts {

QString quoted(const QString& value) {
    QString text = value;
    // Backslashes go first; done later, they would double the backslashes that the quote and
    // newline escapes add.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // Unicode line and paragraph separators are folded into \n, the same as a plain newline.
    text.replace(QChar(0x2028), QLatin1String("\\n"));
    text.replace(QChar(0x2029), QLatin1String("\\n"));
    return text;
}

QString activateApplication(const QString& applicationId) {
    return QStringLiteral("tell application id \"") + quoted(applicationId) +
           QStringLiteral("\" to activate");
}

// Clicks the close button of the first window whose name contains the title, so a partial title
// still matches; on any error it clicks button 1 of the process's first window instead, and an
// inner try swallows errors from that fallback too.
QString closeWindowViaSystemEvents(const QString& processName, const QString& windowTitle) {
    const QString p = quoted(processName);
    const QString n = quoted(windowTitle);
    return QStringLiteral("tell application \"System Events\"\n"
                          "    try\n"
                          "        tell process \"") +
           p +
           QStringLiteral("\"\n"
                          "            click (first button whose subrole is \"AXCloseButton\") "
                          "of (first window whose name contains \"") +
           n +
           QStringLiteral("\")\n"
                          "        end tell\n"
                          "    on error\n"
                          "        try\n"
                          "            tell process \"") +
           p +
           QStringLiteral("\"\n"
                          "                click button 1 of (first window)\n"
                          "            end tell\n"
                          "        end try\n"
                          "    end try\n"
                          "end tell");
}

namespace {
// The shared head of the tab scripts: a check that tab T of window W still shows the
// address the card shows. The indices come from a scan up to 15 seconds old.
QString checkedTabHead(const QString& browser, int window, int tab, const QString& address,
                       const QString& action, bool activate) {
    // The action runs and returns only when the URL at the stored indices still equals the
    // address; an error such as a window index that is gone is caught, so control reaches the
    // caller's fallback scan.
    QStringList lines;
    lines << QStringLiteral("tell application \"%1\"").arg(quoted(browser));
    // Only selectTab asks for this; closeTab passes false and leaves the browser where it is.
    if (activate)
        lines << QStringLiteral("    activate");
    lines << QStringLiteral("    set targetURL to \"%1\"").arg(quoted(address))
          << QStringLiteral("    try")
          << QStringLiteral("        if URL of tab %1 of window %2 is targetURL then")
                 .arg(tab)
                 .arg(window)
          << action << QStringLiteral("            return") << QStringLiteral("        end if")
          << QStringLiteral("    end try");
    // Ends without an end tell, since each caller appends its fallback loop and the closing end
    // tell.
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// safariStyle picks between the current tab property and the active tab index property; for window
// 2 and tab 3 the other style's line reads set active tab index to 3.
QString selectTab(const QString& browser, bool safariStyle, int window, int tab,
                  const QString& address) {
    const QString select =
        safariStyle
            ? QStringLiteral(
                  "            tell window %1\n                set current tab to tab %2\n"
                  "            end tell")
                  .arg(window)
                  .arg(tab)
            : QStringLiteral("            tell window %1\n                set active tab index to "
                             "%2\n            end tell")
                  .arg(window)
                  .arg(tab);
    // In the fallback loop i counts from 1, since it starts at 0 and is raised before each check,
    // matching the 1-based active tab index.
    const QString found = safariStyle
                              ? QStringLiteral("                set current tab of w to t")
                              : QStringLiteral("                set active tab index of w to i");
    // After a match, setting the window's index to 1 brings that window to the front of the
    // browser's windows.
    return checkedTabHead(browser, window, tab, address, select, true) + QLatin1Char('\n') +
           QStringLiteral("    repeat with w in windows\n"
                          "        set i to 0\n"
                          "        repeat with t in tabs of w\n"
                          "            set i to i + 1\n"
                          "            if URL of t is targetURL then\n") +
           found +
           QStringLiteral("\n"
                          "                set index of w to 1\n"
                          "                return\n"
                          "            end if\n"
                          "        end repeat\n"
                          "    end repeat\n"
                          "end tell");
}

// Closes by number when the tab at those indices still shows the address, else closes the first
// tab anywhere whose URL matches.
QString closeTab(const QString& browser, int window, int tab, const QString& address) {
    const QString close =
        QStringLiteral("            close tab %1 of window %2").arg(tab).arg(window);
    return checkedTabHead(browser, window, tab, address, close, false) + QLatin1Char('\n') +
           QStringLiteral("    repeat with w in windows\n"
                          "        repeat with t in tabs of w\n"
                          "            if URL of t is targetURL then\n"
                          "                close t\n"
                          "                return\n"
                          "            end if\n"
                          "        end repeat\n"
                          "    end repeat\n"
                          "end tell");
}

// Returns one string per tab, title, URL, window and tab number joined by "|||", with both numbers
// 1-based; titleProperty goes in unquoted as a property name, and the try around each window skips
// a window that fails rather than ending the list.
QString listTabs(const QString& browser, const QString& titleProperty) {
    const QStringList lines{
        QStringLiteral("tell application \"%1\"").arg(quoted(browser)),
        QStringLiteral("    set tabList to {}"),
        QStringLiteral("    repeat with wIdx from 1 to (count of windows)"),
        QStringLiteral("        try"),
        QStringLiteral("            set w to window wIdx"),
        QStringLiteral("            set tList to tabs of w"),
        QStringLiteral("            repeat with tIdx from 1 to (count of tList)"),
        QStringLiteral("                set t to item tIdx of tList"),
        QStringLiteral("                set end of tabList to (%1 of t & \"|||\" & URL of t & "
                       "\"|||\" & (wIdx as string) & \"|||\" & (tIdx as string))")
            .arg(titleProperty),
        QStringLiteral("            end repeat"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    return tabList"),
        QStringLiteral("end tell"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace kaleidra::platform::macos::scripts

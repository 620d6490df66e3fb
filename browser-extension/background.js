// Kaleidra's side in the browser: lists the tabs for Kaleidra, selects or closes one when it
// asks, and sends the list again whenever a tab changes. It keeps nothing and talks to
// nothing but Kaleidra, through the native messaging host "io.github.kaleidra.kaleidra".
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "io.github.kaleidra.kaleidra";
const MAX_TABS = 5000;        // Kaleidra reads no more
const MAX_TITLE = 1024;       // nor longer titles
const MAX_URL = 8192;         // nor longer addresses
const SETTLE_MS = 150;        // a burst of changes goes out as one list
const RETRY_MINUTES = 1;      // a missing host or Kaleidra is looked for again this often

let port = null;
let greeted = false;          // Kaleidra said hello on this connection
let pending = null;           // the timer of a list about to go out

async function browserName() {
  if (api.runtime.getBrowserInfo) {
    const info = await api.runtime.getBrowserInfo();
    return info.name;         // "Firefox"
  }
  if (navigator.brave && (await navigator.brave.isBrave()))
    return "Brave Browser";
  const brands = (navigator.userAgentData?.brands ?? []).map((b) => b.brand);
  return brands.includes("Google Chrome") ? "Google Chrome" : "Chromium";
}

async function tabList() {
  const windows = await api.windows.getAll({ populate: true, windowTypes: ["normal"] });
  const tabs = [];
  for (const w of windows)
    for (const t of w.tabs ?? []) {
      if (tabs.length >= MAX_TABS)
        break;
      tabs.push({
        id: t.id,
        windowId: t.windowId,
        index: t.index,
        title: (t.title ?? "").slice(0, MAX_TITLE),
        url: (t.url ?? t.pendingUrl ?? "").slice(0, MAX_URL),
        active: Boolean(t.active),
        lastAccessed: Number.isFinite(t.lastAccessed) ? t.lastAccessed : 0,
      });
    }
  return tabs;
}

function post(message) {
  try {
    port?.postMessage(message);
  } catch (e) {
    port = null;             // the host is gone; the next change or alarm connects again
  }
}

async function sendTabs() {
  pending = null;
  if (greeted)
    post({ type: "tabs", tabs: await tabList() });
}

function tabsChanged() {
  if (greeted && pending === null)
    pending = setTimeout(sendTabs, SETTLE_MS);
}

async function act(message) {
  const tab = Number(message.tab);
  try {
    if (message.type === "select") {
      const t = await api.tabs.update(tab, { active: true });
      await api.windows.update(t.windowId, { focused: true });
    } else {
      await api.tabs.remove(tab);
    }
    return true;
  } catch (e) {
    return false;             // the tab went away meanwhile
  }
}

async function received(message) {
  switch (message?.type) {
    case "hello":
      greeted = true;
      post({ type: "hello", browser: await browserName() });
      await sendTabs();
      break;
    case "list":
      post({ type: "tabs", id: message.id, tabs: await tabList() });
      break;
    case "select":
    case "close":
      post({ type: "done", id: message.id, ok: await act(message) });
      break;
  }
}

function connect() {
  if (port)
    return;
  greeted = false;
  try {
    port = api.runtime.connectNative(HOST);
  } catch (e) {
    port = null;
    return;
  }
  port.onMessage.addListener((message) => { received(message); });
  port.onDisconnect.addListener(() => {
    port = null;
    greeted = false;
  });
}

for (const event of [api.tabs.onCreated, api.tabs.onRemoved, api.tabs.onActivated,
                     api.tabs.onMoved, api.tabs.onAttached, api.tabs.onDetached,
                     api.windows.onCreated, api.windows.onRemoved])
  event.addListener(() => { connect(); tabsChanged(); });
api.tabs.onUpdated.addListener((id, change) => {
  if ("title" in change || "url" in change)
    tabsChanged();
});
api.alarms.onAlarm.addListener(() => connect());
api.alarms.create("kaleidra-connect", { periodInMinutes: RETRY_MINUTES });
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();

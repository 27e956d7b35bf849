// The suite on a booted device of either kind, driven through the screen page in headless
// Chromium by tapping points as a finger does; every tap is a mouse click at a point of the
// screen, computed from where the shell says each thing lies. Checked: a selected row's
// text shows in the highlight colour on the selection colour, the tray icon comes from the
// service's folder (or shows nothing when its picture is missing), message boxes show
// their whole text, long texts end inside their columns, a bubble has one OK, a tray menu
// opens over the window in front; and a tap reaches a log row, a spin's arrows, an edit
// field, a tree's expander and check box, a menu item and the outside of a menu, a
// picture button and a column scrolled into view.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { colourShare, launchBrowser } from "./headless.mjs";

const [url, kind, handset, samples, shotPrefix] = process.argv.slice(2);
const pocket = kind === "PocketPC";
const origin = new URL(url).origin;
const token = new URL(url).searchParams.get("token");
const browser = await launchBrowser();
const product = "\\Program Files\\Tarvel\\Sentrix\\";

let page, context, screenBox;

async function state() {
  return (await context.request.get(origin + "/state?token=" + token)).json();
}
// Polls the shell's state until `check` gives something; fails with `what` after 20 s.
async function until(check, what) {
  const end = Date.now() + 20000;
  let last;
  for (;;) {
    last = await state();
    const got = check(last);
    if (got) return got;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; screen: " + JSON.stringify(last).slice(0, 3000));
    await new Promise((r) => setTimeout(r, 100));
  }
}
const title = (want) => (s) => s.window && s.window.title === want && s;
const mainWindow = (s) => s.window && s.window.class === "TarvelKivCEMain" && s;
// The page draws a state a moment after the shell has it: waits until it shows the window
// of `s`, under its title.
async function drawn(s) {
  await page.waitForFunction(([t, handle]) => document.getElementById("title").textContent === t &&
    [...document.querySelectorAll("#content .window")].some((e) => e.dataset.handle === handle), [s.window.title, s.window.handle]);
}
// Every control of a window, children too (their rects are all the window's).
function controls(w) {
  const out = [];
  const walk = (list) => { for (const c of list || []) { out.push(c); walk(c.children); } };
  walk(w && w.controls);
  return out;
}
const control = (s, test) => controls(s.window).find((c) => c.visible && test(c));
const onScreen = (w, c, x, y) => [w.rect[0] + c.rect[0] + x, w.rect[1] + c.rect[1] + y];
// A tap at a point of the screen, answered by the shell before it returns.
async function tap([x, y]) {
  const answered = page.waitForResponse((r) => r.url().includes("/input"));
  await page.mouse.click(screenBox.x + x + 0.5, screenBox.y + y + 0.5);
  await answered;
}
async function drag([x1, y1], [x2, y2]) {
  await page.mouse.move(screenBox.x + x1, screenBox.y + y1);
  await page.mouse.down();
  for (let i = 1; i <= 6; ++i) await page.mouse.move(screenBox.x + x1 + ((x2 - x1) * i) / 6, screenBox.y + y1 + ((y2 - y1) * i) / 6);
  const released = page.waitForResponse((r) => r.url().includes("/input") && r.request().postData().includes("release"));
  await page.mouse.up();
  await released;
}
const center = (r) => [Math.floor(r[0] + r[2] / 2), Math.floor(r[1] + r[3] / 2)];
const softKey = (s, i) => [i === 0 ? 30 : s.width - 30, s.height - 13];
// The point of a list row's cell as the list shows it now.
function cellPoint(w, c, row, column) {
  let x = c.checkboxes ? 16 : 0;
  for (let i = 0; i < column; ++i) x += c.columns[i].width;
  return onScreen(w, c, x + 8 - (c.scrollX || 0), (c.headerHeight || 0) + (row - (c.top || 0)) * c.rowHeight + c.rowHeight / 2);
}
function treePart(w, c, index, part) {
  const item = c.items[index];
  const x = item.depth * c.indent + (part === "expander" ? c.indent / 2 : part === "check" ? c.indent + c.stateWidth / 2
    : c.indent + c.stateWidth + c.iconWidth + 10);
  return onScreen(w, c, x, (index - (c.top || 0)) * c.rowHeight + c.rowHeight / 2);
}
function menuItem(s, text) {
  for (const level of s.menu || []) for (const item of level.items) if (item.text === text) return center(item.rect);
  throw new Error("no menu item " + text + " in " + JSON.stringify(s.menu));
}
const menuOpen = (s) => (s.menu || []).length > 0;
function push(file, where) { execFileSync(handset, ["push", file, where]); }
// Keeps a screenshot of the whole screen as <prefix>-<name>.png.
async function shoot(name) { writeFileSync(`${shotPrefix}-${name}.png`, await page.locator("#screen").screenshot()); }

// The selected row of the list on the screen shows the selection colour behind the
// highlight text colour, whatever picture its owner draws behind both.
async function selectedRowReadable(what, s) {
  await drawn(s);
  const row = page.locator("#content .row.selected").first();
  await row.waitFor();
  const shot = await row.screenshot();
  writeFileSync(`${shotPrefix}-selected-${what}.png`, shot);
  const [fill, text] = await colourShare(context, shot, [[0x0a, 0x24, 0x6a], [0xff, 0xff, 0xff]]);
  assert.ok(fill > 0.5, `${what}: the selected row shows ${(fill * 100).toFixed(0)} % of the selection colour`);
  assert.ok(text > 0.004, `${what}: the selected row's text is not in the highlight colour (${(text * 100).toFixed(1)} %)`);
}

try {
  context = await browser.newContext({ viewport: { width: 420, height: 700 }, deviceScaleFactor: 1 });
  page = await context.newPage();
  // The page's icon is asked for without the token; there is none, so 404, not 403.
  assert.equal((await context.request.get(origin + "/favicon.ico")).status(), 404, "the favicon request");
  await page.goto(url);
  screenBox = await page.locator("#screen").boundingBox();
  let s = await until((x) => x.window && x.window.class === "TarvelKivCEMain" && x.tray.length > 0 && x, "the scanner and the tray icon");
  await page.waitForFunction(() => document.querySelectorAll("#tray .trayicon").length > 0);

  // The tray icon: the service's picture from the service's own folder, or nothing at all
  // when the picture is missing; never its number.
  const icon = s.tray[0];
  assert.equal(icon.icon.module, product + "KivSVC.dll", "the icon names the library that added it");
  if (pocket) {
    await page.waitForFunction(() => { const i = document.querySelector("#tray img"); return i && i.complete && getComputedStyle(i).visibility === "hidden"; });
  } else {
    await page.waitForFunction(() => { const i = document.querySelector("#tray img"); return i && i.complete && i.naturalWidth > 0; });
  }
  assert.ok(!(await page.locator("#titlebar").textContent()).includes(String(icon.id)), "the title bar shows the icon's number");
  await shoot("main");
  if (!pocket) await selectedRowReadable("main list", s);

  // A bubble of the real-time scan shows one OK, below its text, and a tap on it closes it.
  push(`${samples}/eicar.com`, "\\My Documents\\eicar.com");
  s = await until((x) => x.bubbles.length > 0 && x, "the real-time scan's bubble");
  await page.locator(".bubble iframe").waitFor();
  await page.frameLocator(".bubble iframe").locator("body").waitFor();
  assert.equal(await page.frameLocator(".bubble iframe").locator("input, button").count(), 0, "the bubble's text has a button of its own");
  assert.equal(await page.locator(".bubble button").count(), 1, "the bubble shows one OK");
  await shoot("bubble");
  await tap(center(s.bubbles[0].buttons[0].rect));
  await until((x) => x.bubbles.length === 0 && x, "the bubble to close");

  // The tray icon's menu opens over the scanner's window; a tap outside it closes it and
  // chooses nothing.
  await tap(center(icon.rect));
  s = await until((x) => menuOpen(x) && x, "the tray menu");
  assert.equal(s.window.class, "TarvelKivCEMain", "the window behind the tray menu");
  if (pocket) assert.equal(await page.locator("#content button.drawn").count(), 5, "the picture buttons behind the menu");
  else assert.ok((await page.locator("#content").textContent()).includes("Virus scan"), "the rows behind the menu");
  await shoot("tray-menu");
  const menuTop = s.menu[0].rect[1];
  await tap([10, Math.max(30, menuTop - 30)]);
  s = await until((x) => !menuOpen(x) && x, "the menu to close");
  assert.equal(s.window.class, "TarvelKivCEMain", "a tap outside the menu chose something");

  // The real-time scan goes off through the menu: its question shows whole, wrapped.
  await tap(center(icon.rect));
  s = await until((x) => menuOpen(x) && x, "the tray menu again");
  await tap(menuItem(s, "Real-time scan"));
  s = await until((x) => x.window && x.window.kind === "messagebox" && x, "the question");
  const question = s.window.controls[0].text;
  assert.ok(question.startsWith("Turning off the real-time scan"), question);
  const box = page.locator(".box .text");
  await page.waitForFunction((t) => document.querySelector(".box .text")?.textContent === t, question);
  const fits = await box.evaluate((e) => ({
    lines: Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight)),
    wide: e.scrollWidth <= e.clientWidth, inBox: e.parentElement.scrollHeight <= e.parentElement.clientHeight + 1,
  }));
  assert.ok(fits.lines >= 2 && fits.wide && fits.inBox, "the question is cut: " + JSON.stringify(fits));
  assert.ok(s.under && s.under.class === "TarvelKivCEMain", "the box shows over the window in front");
  await shoot("question");
  await tap(softKey(s, 0));  // Yes
  await until((x) => x.window && x.window.kind !== "messagebox" && x, "the answer");

  // Two files for a scan, now that nothing removes them on arrival.
  push(`${samples}/eicar.com`, "\\My Documents\\a-rather-long-file-name-for-the-result-column.com");
  push(`${samples}/eicar.com`, "\\Temp\\second-sample.com");

  // The scan, through the scanner's own screens: on a Smartphone the virus-scan list (its
  // first row selected, a tap on it opens it), on a Pocket PC the operation button's menu.
  if (pocket) {
    s = await state();
    const operation = control(s, (c) => c.id === 122);
    await tap(onScreen(s.window, operation, 10, 9));
    s = await until((x) => menuOpen(x) && x, "the operation menu");
    await tap(menuItem(s, "Scan"));
  } else {
    s = await state();
    const list = control(s, (c) => c.kind === "listview");
    await tap(cellPoint(s.window, list, 0, 0));
    s = await until(title("Virus scan"), "the virus-scan list");
    await selectedRowReadable("virus-scan list", s);
    await tap(cellPoint(s.window, control(s, (c) => c.kind === "listview"), 0, 0));
  }
  s = await until((x) => { const l = x.window && control(x, (c) => c.kind === "listview" && c.header); return l && l.rows.length >= 2 && x.window.softkeys.some((k) => k.text === "Done") && x; }, "the scan's detections");
  // The columns are wider than the screen: a drag to the left shows the status column,
  // header and rows together, and a tap on a status cell selects that row.
  let results = control(s, (c) => c.kind === "listview" && c.header);
  assert.ok(results.contentWidth > results.shownWidth, "the result columns fit the screen");
  // The page draws the state it was sent a moment later, so the finished list is awaited on
  // the page; and it replaces its whole content at each state it draws, so the places are
  // read in one step (an element found in one step may be gone in the next).
  const statusPlaces = async (headerLeftOf) => (await page.waitForFunction((limit) => {
    const header = [...document.querySelectorAll("#content .header .cell")].find((e) => e.textContent === "Status");
    const rows = document.querySelectorAll("#content .list .row");
    if (document.getElementById("soft1").textContent !== "Done" || !header || rows.length < 2) return null;
    const places = { header: header.getBoundingClientRect().toJSON(), list: document.querySelector("#content .list").getBoundingClientRect().toJSON(),
      rowCell: rows[1].querySelectorAll(".cell")[2].getBoundingClientRect().toJSON() };
    return (limit === null || places.header.x < limit) && places;
  }, headerLeftOf)).jsonValue();
  let places = await statusPlaces(null);
  const listBox = places.list;
  assert.ok(places.header.x >= listBox.x + listBox.width, "the status column shows before scrolling: " + JSON.stringify(places));
  const from = onScreen(s.window, results, 200, results.headerHeight + 5);
  await drag(from, [from[0] - 180, from[1]]);
  s = await until((x) => { const l = control(x, (c) => c.kind === "listview" && c.header); return l.scrollX > 0 && x; }, "the columns to scroll");
  results = control(s, (c) => c.kind === "listview" && c.header);
  places = await statusPlaces(listBox.x + listBox.width - 20);
  const header = places.header;
  assert.ok(header.x >= listBox.x && header.x + 20 <= listBox.x + listBox.width, "the status header is not in view: " + JSON.stringify(places));
  assert.equal(Math.round(places.rowCell.x), Math.round(header.x), "the rows did not scroll with the header");
  await shoot("scrolled");
  await tap(cellPoint(s.window, results, 1, 2));
  s = await until((x) => control(x, (c) => c.kind === "listview" && c.header).rows[1].selected && x, "the tapped row to be selected");
  await tap(softKey(s, 0));  // Done
  await until((x) => x.window && x.window.title !== "Virus scan" || (x.window && !control(x, (c) => c.kind === "listview" && c.header)), "the scan window to close");
  if (!pocket) {
    s = await until(title("Virus scan"), "the virus-scan list");
    await page.keyboard.press("Escape");
  }
  s = await until(mainWindow, "the main window");

  // The log viewer: long events end inside their column; a tap on the third row selects
  // it, a second tap opens that entry, not the first of its date.
  const openFromMenu = async (label) => {
    s = await state();
    if (pocket) await tap(onScreen(s.window, control(s, (c) => c.id === 123), 10, 9));
    else await tap(softKey(s, 0));
    s = await until((x) => menuOpen(x) && x, "the menu");
    await tap(menuItem(s, label));
  };
  await openFromMenu("View log");
  s = await until((x) => { const l = x.window && x.window.title === "Log" && control(x, (c) => c.kind === "listview"); return l && l.rows.length >= 4 && x; }, "the log");
  await drawn(s);
  const log = control(s, (c) => c.kind === "listview");
  const longRow = log.rows.findIndex((r) => r.cells[1].includes("a-rather-long-file-name"));
  assert.ok(longRow >= 0, "the long event is not in the log: " + JSON.stringify(log.rows));
  // Found and measured in one step, as the scan list's places are.
  const cut = await (await page.waitForFunction((row) => {
    const e = document.querySelectorAll("#content .list .row")[row]?.querySelectorAll(".cell")[1];
    if (!e || !e.textContent.includes("a-rather-long-file-name")) return null;
    const r = e.getBoundingClientRect(), list = e.closest(".list").getBoundingClientRect();
    return { overflows: e.scrollWidth > e.clientWidth, ellipsis: getComputedStyle(e).textOverflow, right: r.right, listRight: list.right };
  }, longRow)).jsonValue();
  assert.ok(cut.overflows && cut.ellipsis === "ellipsis" && cut.right <= cut.listRight + 0.5, "the event's end: " + JSON.stringify(cut));
  await shoot("log");
  await tap(cellPoint(s.window, log, 2, 0));
  s = await until((x) => { const l = control(x, (c) => c.kind === "listview"); return (!l || l.rows[2].selected) && x; },
    "the third row to be selected");
  assert.ok(control(s, (c) => c.kind === "listview"), "the first tap opened the entry");
  await tap(cellPoint(s.window, log, 2, 0));
  s = await until((x) => x.window && !control(x, (c) => c.kind === "listview") && x, "the entry to open");
  const detail = controls(s.window).map((c) => c.text).join("\n");
  assert.ok(detail.includes(log.rows[2].cells[1]), "the entry opened is not the third: " + detail);
  await page.keyboard.press("Escape");
  s = await until(title("Log"), "the log again");
  await tap(softKey(s, 0));  // Done
  await until(mainWindow, "the main window");

  // Settings: the spin list's arrows step it forward and back.
  await openFromMenu(pocket ? "Settings" : "System settings");
  s = await until(title("Settings"), "the settings");
  // The spin list with the most entries, so that forward and back differ.
  const spin = controls(s.window).filter((c) => c.kind === "spinlist").sort((a, b) => b.items.length - a.items.length)[0];
  assert.ok(spin.items.length >= 3, "no spin list of three entries: " + JSON.stringify(spin));
  const first = spin.text;
  await tap(onScreen(s.window, spin, spin.rect[2] - 6, spin.rect[3] / 2));
  s = await until((x) => control(x, (c) => c.id === spin.id).text !== first && x, "the next entry");
  const second = control(s, (c) => c.id === spin.id).text;
  assert.equal(second, spin.items[(spin.selected + 1) % spin.items.length]);
  await tap(onScreen(s.window, spin, 6, spin.rect[3] / 2));
  s = await until((x) => control(x, (c) => c.id === spin.id).text === first && x, "the entry before");
  await tap(softKey(s, 1));  // Cancel
  await until(mainWindow, "the main window");

  // The folder chooser (on a Pocket PC its picture button): a tap on an expander opens the
  // folder, a tap on a check box unchecks it and leaves its parent partly checked.
  if (pocket) {
    s = await state();
    await tap(onScreen(s.window, control(s, (c) => c.id === 40097), 8, 7));
  } else {
    await openFromMenu("Virus scan");
    s = await until(title("Virus scan"), "the virus-scan list");
    await tap(cellPoint(s.window, control(s, (c) => c.kind === "listview"), 1, 0));
    await tap(cellPoint(s.window, control(s, (c) => c.kind === "listview"), 1, 0));
  }
  s = await until((x) => x.window && x.window.title === "Choose what to scan" && control(x, (c) => c.kind === "tree") && x, "the chooser");
  let tree = control(s, (c) => c.kind === "tree");
  const docs = tree.items.findIndex((i) => i.text === "My Documents");
  assert.ok(docs >= 0 && !tree.items[docs].expanded);
  await tap(treePart(s.window, tree, docs, "expander"));
  s = await until((x) => control(x, (c) => c.kind === "tree").items[docs].expanded && x, "the folder to open");
  tree = control(s, (c) => c.kind === "tree");
  assert.ok(tree.items.some((i) => i.depth === 2 && i.text === "notes.txt"), "the folder's files are not shown");
  await tap(treePart(s.window, tree, docs, "check"));
  s = await until((x) => control(x, (c) => c.kind === "tree").items[docs].state === 3 && x, "the folder to be unchecked");
  assert.equal(control(s, (c) => c.kind === "tree").items[0].state, 2, "the root is not partly checked");
  await shoot("chooser");
  await tap(softKey(s, pocket ? 0 : 1));  // OK, or Close

  // The help page of the installed language: on a Pocket PC the one that tells of its
  // buttons and taps, on a Smartphone the one that tells of its keys.
  if (!pocket) {
    s = await until(title("Virus scan"), "the virus-scan list");
    await tap(softKey(s, 1));  // Close
  }
  s = await until(mainWindow, "the main window");
  if (pocket) await tap(onScreen(s.window, control(s, (c) => c.id === 124), 10, 9));
  else await tap(softKey(s, 1));
  s = await until((x) => menuOpen(x) && x, "the help menu");
  await tap(menuItem(s, "Help topics"));
  s = await until((x) => x.window && control(x, (c) => c.kind === "html") && x, "the help page");
  await page.frameLocator("#content iframe.page").locator("h2").first().waitFor();
  const help = await page.frameLocator("#content iframe.page").locator("body").innerText();
  assert.equal(help.includes("Tap the buttons along the bottom"), pocket, "the help page's English: " + help.slice(0, 200));
  assert.equal(help.includes("press its digit"), !pocket, "the help page's English: " + help.slice(0, 200));
  await page.keyboard.press("Escape");
  await until(mainWindow, "the main window after the help");

  // The call firewall's new entry: a tap on the number field takes what is typed next.
  await tap(center(icon.rect));
  s = await until((x) => menuOpen(x) && x, "the tray menu");
  await tap(menuItem(s, "Call firewall"));
  s = await until(title("Call Firewall"), "the call firewall");
  await tap(softKey(s, 0));  // New
  s = await until(title("Add"), "the new entry");
  const edits = controls(s.window).filter((c) => c.kind === "edit");
  assert.equal(edits.length, 2);
  await tap(onScreen(s.window, edits[1], 10, 10));
  s = await until((x) => control(x, (c) => c.id === edits[1].id).focused && x, "the number field to take the focus");
  for (const digit of "13900000001") await page.keyboard.press(digit);
  s = await until((x) => control(x, (c) => c.id === edits[1].id).text === "13900000001" && x, "the typed number");
  assert.equal(control(s, (c) => c.id === edits[0].id).text, "", "the number went into the name field");
  await tap(softKey(s, 1));  // Cancel
  s = await until(title("Call Firewall"), "the call firewall again");

  // The task manager's selected row.
  await tap(center(icon.rect));
  s = await until((x) => menuOpen(x) && x, "the tray menu");
  await tap(menuItem(s, "Task manager"));
  s = await until(title("Task Manager"), "the task manager");
  await selectedRowReadable("task manager", s);
  await shoot("tasks");
  console.log(`suite browser scenario on ${kind} passed`);
} finally {
  await browser.close();
}

// The home screen in headless Chromium on one handset kind: every row of the start menu
// shows its program's picture as the page serves it (the Call Firewall's picture painted
// with the shipped picture's colours), a click on a row starts its program, and when that
// ends the home screen is back. On a Pocket PC the rows are the title bar's Start menu.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { launchBrowser, pixels, waitText } from "./headless.mjs";

const [url, kind, shotPath, callPicture] = process.argv.slice(2);
const browser = await launchBrowser();
const names = ["Call Firewall", "SMS Firewall", "Tarvel Antivirus", "Task Manager", "Upgrade"];
const pocket = kind === "PocketPC";
const rows = pocket ? "#overlay .start-menu .home-row" : "#content .home-row";

try {
  const context = await browser.newContext({ viewport: { width: 420, height: 760 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(url);
  await waitText(page, "#title", "Home");
  // The date, and the tray once the service has put its icon there.
  await page.waitForSelector("#content .home-date", { timeout: 20000 });
  await page.waitForSelector("#tray span", { timeout: 30000 });
  const screen = page.locator("#screen");
  if (pocket) {
    assert.equal(await page.locator("#content .home-row").count(), 0, "the Pocket PC's home screen lists no programs");
    await page.waitForTimeout(300);
    writeFileSync(shotPath, await screen.screenshot());
    await page.locator("#start").click();
  }
  await page.waitForFunction(([s, n]) => document.querySelectorAll(s).length === n, [rows, names.length], { timeout: 20000 });
  assert.deepEqual(await page.locator(rows + " .name").allTextContents(), names);
  // Every row's picture has arrived and is one.
  await page.waitForFunction((s) => [...document.querySelectorAll(s + " img")].every((i) => i.complete && i.naturalWidth > 0),
    rows, { timeout: 20000 });
  await page.waitForTimeout(300);
  const shot = await screen.screenshot();
  writeFileSync(pocket ? shotPath.replace(/\.png$/, "-start.png") : shotPath, shot);

  // The Call Firewall's picture is painted: the top-left of its 16 x 16 picture has the
  // shipped picture's colour there.
  const box = await page.locator(rows, { hasText: "Call Firewall" }).locator("img").boundingBox();
  const origin = await screen.boundingBox();
  const [shown] = await pixels(context, shot, [[Math.round(box.x - origin.x + 3), Math.round(box.y - origin.y + 3)]]);
  const [shipped] = await pixels(context, Buffer.from(callPicture, "base64"), [[3, 3]]);
  assert.ok(shown.every((c, i) => Math.abs(c - shipped[i]) <= 12), `the picture shows rgb(${shown}), not rgb(${shipped})`);

  // A click on a row starts its program; the home screen comes back when it ends.
  await page.locator(rows, { hasText: "Call Firewall" }).click();
  await waitText(page, "#title", "Call Firewall");
  assert.equal(await page.locator(rows).count(), 0, "the rows stay over the program");
  await page.locator("#soft2").click();
  await page.waitForSelector("#overlay .menu", { timeout: 20000 });
  await page.locator("#keypad [data-key='7']").click();  // the menu's seventh item: the exit
  await waitText(page, "#title", "Home");
  console.log(`home screen on ${kind} passed`);
} finally {
  await browser.close();
}

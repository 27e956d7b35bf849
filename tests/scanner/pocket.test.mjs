// The scanner's Pocket PC main window in headless Chromium: its background picture and
// its five owner-drawn picture buttons are painted where the program puts them, compared
// pixel by pixel at chosen points of a screenshot (inside each button, between them and
// on the background) against the colours of the shipped pictures; a tap on the folder
// button opens the folder chooser, where a tap on an item's text selects it and only a
// tap on its check box flips the mark.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { launchBrowser, pixels, waitText } from "./headless.mjs";

const [url, shotPath] = process.argv.slice(2);
const browser = await launchBrowser();

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
// The background picture is a vertical gradient from #f1f6fb at the top to #c9d9ec.
const background = (y) => hex("#f1f6fb").map((top, i) => Math.round(top + (hex("#c9d9ec")[i] - top) * (y / 320)));

try {
  const context = await browser.newContext({ viewport: { width: 420, height: 760 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(url);
  await waitText(page, "#title", "Tarvel杀毒");
  const buttons = page.locator("#content button.drawn");
  await page.waitForFunction(() => document.querySelectorAll("#content button.drawn").length === 5, null, { timeout: 20000 });
  // Every picture has arrived before the screenshot.
  await page.waitForFunction(async () => {
    const urls = [...document.querySelectorAll("#content [data-picture]")].map((e) => e.dataset.picture);
    if (urls.length < 6) return false;
    const loaded = await Promise.all(urls.map((u) => new Promise((done) => {
      const img = new Image();
      img.onload = () => done(img.naturalWidth > 0);
      img.onerror = () => done(false);
      img.src = u;
    })));
    return loaded.every(Boolean);
  }, null, { timeout: 20000 });
  assert.equal(await page.locator("#softkeys").isVisible(), false, "a window without soft keys keeps the bar's space");
  await page.waitForTimeout(300);
  const shot = await page.locator("#screen").screenshot();
  writeFileSync(shotPath, shot);

  // Points in the main window's client area, which starts below the 24-pixel title bar.
  const top = 24;
  const face = hex("#d8e2f0"), arrow = hex("#2a9d8f");
  const cases = [
    ["background near the top", [120, 10], background(10)],
    ["background in the middle", [200, 150], background(150)],
    ["between the first two buttons", [32, 281], background(281)],
    ["button 122's face", [4, 281], face],
    ["button 123's face", [36, 281], face],
    ["button 124's face", [68, 281], face],
    ["button 125's face", [115, 281], face],
    ["button 125's arrow", [120, 284], arrow],
    ["button 126's face", [140, 277], face],
    ["button 126's folder", [146, 282], hex("#e9c46a")],
  ];
  const got = await pixels(context, shot, cases.map(([, [x, y]]) => [x, y + top]));
  const tolerance = 12;
  cases.forEach(([name, , wanted], i) => {
    const far = got[i].some((c, k) => Math.abs(c - wanted[k]) > tolerance);
    assert.ok(!far, `${name}: got rgb(${got[i]}) wanted rgb(${wanted})`);
  });

  // The folder button opens the chooser.
  await buttons.nth(4).click();
  await waitText(page, "#content", "My Documents");
  const row = page.locator("#content .row", { hasText: "My Documents" }).first();
  const before = await row.locator(".check").textContent();
  await row.locator("span", { hasText: "My Documents" }).last().click();
  await page.waitForFunction(() => [...document.querySelectorAll("#content .row.selected")].some((r) => r.textContent.includes("My Documents")), null, { timeout: 20000 });
  assert.equal(await row.locator(".check").textContent(), before, "a tap on the text flipped the mark");
  await row.locator(".check").click();
  await page.waitForFunction(([b]) => {
    const r = [...document.querySelectorAll("#content .row")].find((e) => e.textContent.includes("My Documents"));
    return r && r.querySelector(".check").textContent !== b;
  }, [before], { timeout: 20000 });
  console.log("pocket browser scenario passed");
} finally {
  await browser.close();
}

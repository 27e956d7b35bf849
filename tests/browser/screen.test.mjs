// The handset's screen page in headless Chromium: the token guards every address, the
// soft keys and Chinese texts show in a real CJK font (compared by screenshot against a
// reference rendering), and the keypad, the keyboard and taps drive the program.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { launchBrowser, waitText as waitTextFor } from "./headless.mjs";

const [url, shotPath] = process.argv.slice(2);
const origin = new URL(url).origin;
const token = new URL(url).searchParams.get("token");
const browser = await launchBrowser();
const waitText = (page, selector, wanted) => waitTextFor(page, selector, wanted, 15000);

async function text(page, selector) {
  return (await page.locator(selector).textContent()) ?? "";
}

try {
  const context = await browser.newContext({ viewport: { width: 420, height: 700 } });
  const page = await context.newPage();

  // Nothing answers without the token, or with a wrong one.
  for (const path of ["/screen", "/state", "/screen.js", "/screen.css"]) {
    for (const query of ["", "?token=", "?token=" + "0".repeat(token.length)]) {
      const r = await context.request.get(origin + path + query);
      assert.equal(r.status(), 403, path + query);
    }
  }
  const denied = await context.request.post(origin + "/input", { data: { key: "F1" } });
  assert.equal(denied.status(), 403);
  assert.equal((await context.request.get(origin + "/picture?pid=1&file=tray.png")).status(), 403);

  await page.goto(url);
  await waitText(page, "#soft1", "菜单");
  assert.equal(await text(page, "#soft2"), "确认");
  assert.equal(await text(page, "#title"), "屏幕测试");

  // The tray icon's picture comes from beside the program; nothing else is served.
  const tray = page.locator("#tray img");
  await tray.waitFor();
  await page.waitForFunction(() => document.querySelector("#tray img").naturalWidth > 0);
  const state = await (await context.request.get(origin + "/state?token=" + token)).json();
  const pic = (pid, file) => origin + "/picture?token=" + token + "&pid=" + pid + "&file=" + encodeURIComponent(file);
  assert.equal((await context.request.get(pic(state.pid, "tray.png"))).status(), 200);
  for (const file of ["../ScreenTest/tray.png", "..\\tray.png", "ScreenTest.exe", "\\Windows\\x.png", "none.png"])
    assert.equal((await context.request.get(pic(state.pid, file))).status(), 404, file);
  assert.equal((await context.request.get(pic(1, "tray.png"))).status(), 404, "a process that shows nothing");
  const size = await page.locator("#screen").boundingBox();
  assert.equal(Math.round(size.width), 240);
  assert.equal(Math.round(size.height), 320);

  // The Chinese labels are drawn with the CJK font, not with boxes of a fallback.
  const cdp = await context.newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument");
  for (const selector of ["#soft1", "#title"]) {
    const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    assert.ok(fonts.some((f) => /WenQuanYi/i.test(f.familyName)), selector + " font: " + JSON.stringify(fonts));
  }

  // Screenshot of the soft-key bar against a reference bar with the expected labels,
  // laid out by the same style sheet; a bar with other labels must differ.
  const bar = await page.locator("#softkeys").screenshot();
  const reference = await context.newPage();
  async function referenceBar(left, right) {
    await reference.setContent(
      `<link rel="stylesheet" href="${origin}/screen.css?token=${token}">` +
        `<div id="device"><div id="screen" style="width:240px;height:320px"><div id="softkeys">` +
        `<button id="soft1" class="softkey"></button><button id="soft2" class="softkey"></button></div></div></div>`,
      { waitUntil: "load" });
    await reference.evaluate(([l, r]) => {
      document.getElementById("soft1").textContent = l;
      document.getElementById("soft2").textContent = r;
    }, [left, right]);
    await reference.evaluate(() => document.fonts.ready);
    return reference.locator("#softkeys").screenshot();
  }
  assert.ok(bar.equals(await referenceBar("菜单", "确认")), "the soft-key bar differs from its reference");
  assert.ok(!bar.equals(await referenceBar("确认", "菜单")), "the comparison cannot tell labels apart");
  writeFileSync(shotPath, await page.screenshot());

  // The keyboard's F1 opens the popup; a click on an item opens the dialog; typed digits
  // go to its number field; the left soft key confirms.
  await page.keyboard.press("F1");
  await page.locator(".menu .item", { hasText: "设置" }).click();
  await waitText(page, "#title", "设置");
  await waitText(page, "#soft1", "确定");
  await page.keyboard.press("4");
  await page.keyboard.press("2");
  await waitText(page, "#content", "42");
  await page.locator("#soft1").click();
  await waitText(page, "#content", "号码 42");

  // A bubble: its HTML shows in a sandboxed frame where no script runs; its button
  // sends its command to the program and closes it.
  await page.keyboard.press("F1");
  await page.locator(".menu .item", { hasText: "通知" }).click();
  const frameElement = page.locator(".bubble iframe");
  await frameElement.waitFor();
  assert.equal(await frameElement.getAttribute("sandbox"), "");
  const frame = page.frameLocator(".bubble iframe");
  await frame.locator("b").waitFor();
  // Had the script run, it would have replaced the body's text, bold path and all.
  const bubbleText = await frame.locator("body").innerText();
  assert.ok(bubbleText.includes("文件路径"), bubbleText);
  assert.ok(!bubbleText.includes("SCRIPT RAN"), "a bubble's script ran");
  assert.equal(await frame.locator("b").count(), 1);
  await page.locator(".bubble button", { hasText: "确定" }).click();
  await waitText(page, "#content", "通知已确认");
  assert.equal(await page.locator(".bubble").count(), 0);

  // A message box: its buttons are the soft keys; the keypad's left soft key answers Yes.
  await page.locator("#keypad button[data-key=F2]").click();
  await waitText(page, ".box", "是否继续？");
  assert.equal(await text(page, "#soft1"), "Yes");
  await page.locator("#keypad button[data-key=F1]").click();
  await waitText(page, "#content", "已确认");
  // The keypad's star and hash keys reach the shell as keys.
  for (const name of ["*", "#"]) {
    const sent = page.waitForRequest((r) => r.url().includes("/input") && r.method() === "POST");
    const answered = page.waitForResponse((r) => r.url().includes("/input"));
    await page.locator(`#keypad button[data-key="${name}"]`).click();
    assert.deepEqual(JSON.parse((await sent).postData()), { key: name });
    assert.equal((await answered).status(), 200, name + " is no key of the shell");
  }
  console.log("browser scenario passed");
} finally {
  await browser.close();
}

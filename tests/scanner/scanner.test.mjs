// The scanner's scan through the handset's screen page in headless Chromium: a tap on the
// virus-scan row, the keypad's 1 for the scan, the detections newest first, the summary,
// a screenshot, the log viewer from the soft-key menu, the row icons, and the about box
// closed by its title bar's OK button.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { launchBrowser, waitText } from "./headless.mjs";

const [url, shotPath] = process.argv.slice(2);
const browser = await launchBrowser();

try {
  const context = await browser.newContext({ viewport: { width: 420, height: 700 } });
  const page = await context.newPage();
  await page.goto(url);
  await waitText(page, "#title", "Tarvel杀毒");
  await waitText(page, "#content", "病毒扫描");
  assert.equal(await page.locator("#soft1").textContent(), "菜单");
  // Each of the seven rows shows its icon, served from the program's pictures folder.
  await page.waitForFunction(() => {
    const icons = [...document.querySelectorAll("#content .row img.icon")];
    return icons.length === 7 && icons.every((i) => i.complete && i.naturalWidth > 0);
  }, null, { timeout: 20000 });
  const iconUrl = new URL(await page.locator("#content .row img.icon").first().getAttribute("src"), url);
  assert.equal(iconUrl.searchParams.get("file"), "pictures\\184.svg");
  const icon = await context.request.get(iconUrl.href);
  assert.equal(icon.status(), 200);
  assert.equal(icon.headers()["content-type"], "image/svg+xml");
  assert.ok(/sandbox/.test(icon.headers()["content-security-policy"]), "a served SVG could run scripts");

  // A tap on the row opens the virus-scan screen; the keypad's 1 starts the scan.
  await page.locator("#content .row", { hasText: "病毒扫描" }).click();
  await waitText(page, "#content", "选择查杀对象");
  await page.locator("#keypad button[data-key='1']").click();
  await waitText(page, "#content", "本次共扫描文件");
  await waitText(page, "#content", "发现病毒 2 个");
  assert.equal(await page.locator("#soft1").textContent(), "完成");

  const rows = await page.locator("#content .row").allTextContents();
  const newer = rows.findIndex((r) => r.includes("Tarvel.Test.Sample") && r.includes("\\Temp\\sample2.txt"));
  const older = rows.findIndex((r) => r.includes("EICAR.Test.File") && r.includes("\\My Documents\\eicar.com"));
  assert.ok(newer >= 0 && older >= 0, "rows: " + JSON.stringify(rows));
  assert.ok(newer < older, "the newest detection is not first: " + JSON.stringify(rows));
  assert.ok(rows[newer].includes("清除成功") && rows[older].includes("清除成功"), JSON.stringify(rows));
  writeFileSync(shotPath, await page.screenshot());

  // Done, Back, then the log viewer from the menu: the start, both detections, the summary.
  await page.locator("#soft1").click();
  await waitText(page, "#soft2", "返回");
  await page.locator("#soft2").click();
  await waitText(page, "#soft2", "帮助");
  await page.locator("#soft1").click();
  await page.locator(".menu .item", { hasText: "查看日志" }).click();
  await waitText(page, "#title", "日志");
  const log = await page.locator("#content").textContent();
  for (const wanted of ["手动扫描", "EICAR.Test.File,\\My Documents\\eicar.com,清除成功",
                        "Tarvel.Test.Sample,\\Temp\\sample2.txt,清除成功", "本次共扫描文件"]) {
    assert.ok(log.includes(wanted), wanted + " missing from the log: " + log);
  }
  // Help: the page shows in the handset's browser, in a frame where nothing runs.
  await page.locator("#soft1").click();
  await waitText(page, "#soft2", "帮助");
  await page.locator("#soft2").click();
  await page.locator(".menu .item", { hasText: "帮助主题" }).click();
  await waitText(page, "#title", "帮助");
  const frame = page.locator("#content iframe.page");
  assert.equal(await frame.getAttribute("sandbox"), "", "the help page is not sandboxed");
  await page.frameLocator("#content iframe.page").locator("h2", { hasText: "病毒扫描" }).waitFor({ timeout: 20000 });
  writeFileSync(shotPath.replace(/\.png$/, "-help.png"), await page.screenshot());
  // The about box's title bar has an OK button, and a tap on it closes the box.
  await page.locator("#keypad button[data-key='back']").click();
  await waitText(page, "#title", "Tarvel杀毒");
  assert.equal(await page.locator("#done").isVisible(), false, "the main window has no OK button");
  await page.locator("#soft2").click();
  await page.locator(".menu .item", { hasText: "关于" }).click();
  await waitText(page, "#title", "关于");
  assert.equal(await page.locator("#title").textContent(), "关于", "the OK button is not part of the title");
  await page.locator("#done").click();
  await waitText(page, "#title", "Tarvel杀毒");
  console.log("scanner browser scenario passed");
} finally {
  await browser.close();
}

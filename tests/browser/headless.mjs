// What the screen page's browser scenarios share: headless Chromium as the machine has it,
// a wait for a text on the page, and a screenshot's pixels read back through a canvas.
import { chromium } from "playwright-core";

// Chromium of $CHROMIUM or /usr/bin/chromium; without its sandbox when run as root, which
// the sandbox refuses.
export function launchBrowser() {
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args });
}

// Waits until the text of the element `selector` holds `wanted`.
export async function waitText(page, selector, wanted, timeout = 20000) {
  await page.waitForFunction(
    ([s, w]) => (document.querySelector(s)?.textContent ?? "").includes(w), [selector, wanted], { timeout });
}

// Decodes a PNG on a page of its own and reads, for `points`, the colour at each point, or,
// for `colours`, the share of its pixels near each colour.
async function readPicture(context, png, query) {
  const reader = await context.newPage();
  const got = await reader.evaluate(async ([data, { points, colours }]) => {
    const img = new Image();
    img.src = "data:image/png;base64," + data;
    await img.decode();
    const canvas = document.createElement("canvas");
    canvas.width = img.width;
    canvas.height = img.height;
    const g = canvas.getContext("2d");
    g.drawImage(img, 0, 0);
    if (points) return points.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3)));
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const counts = colours.map(() => 0);
    for (let i = 0; i < d.length; i += 4)
      colours.forEach((c, k) => { if (Math.abs(d[i] - c[0]) + Math.abs(d[i + 1] - c[1]) + Math.abs(d[i + 2] - c[2]) < 40) counts[k] += 1; });
    return counts.map((n) => n / (img.width * img.height));
  }, [png.toString("base64"), query]);
  await reader.close();
  return got;
}

// The colours ([r, g, b]) of a PNG at the given points.
export const pixels = (context, png, points) => readPicture(context, png, { points });
// How many of a PNG's pixels lie near each of the given colours, as shares of all.
export const colourShare = (context, png, colours) => readPicture(context, png, { colours });

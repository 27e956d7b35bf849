// The handset's screen: shows the foreground window the shell reports and sends the
// keypad's keys and taps back. Every text is set as text; bubble HTML runs in a sandbox.
"use strict";
(function () {
  const token = new URLSearchParams(location.search).get("token") || "";
  const q = "?token=" + encodeURIComponent(token);
  const screen = document.getElementById("screen");
  let busy = false;
  let last = "";
  let pid = null;

  // A picture shipped beside a program, served by the shell.
  function picture(owner, file) {
    return "picture" + q + "&pid=" + encodeURIComponent(owner) + "&file=" + encodeURIComponent(file);
  }

  // A display list as SVG: pictures tiled over their rectangles, fills, texts, icons and
  // focus frames, in the order they were drawn.
  const svgNs = "http://www.w3.org/2000/svg";
  let patterns = 0;
  function svg(tag, attrs) {
    const e = document.createElementNS(svgNs, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
    return e;
  }
  function drawing(ops, width, height) {
    const root = svg("svg", { width: width, height: height, viewBox: "0 0 " + width + " " + height });
    root.classList.add("drawing");
    const defs = svg("defs", {});
    root.appendChild(defs);
    for (const op of ops) {
      const [x, y, w, h] = op.rect || op.focus || [0, 0, 0, 0];
      if (op.picture !== undefined) {
        if (pid === null) continue;
        const [pw, ph] = op.size || [w, h];
        const id = "picture" + ++patterns;
        const pattern = svg("pattern", { id: id, patternUnits: "userSpaceOnUse", x: x, y: y, width: pw, height: ph });
        pattern.appendChild(svg("image", { href: picture(pid, op.picture), width: pw, height: ph, preserveAspectRatio: "none" }));
        defs.appendChild(pattern);
        root.appendChild(svg("rect", { x: x, y: y, width: w, height: h, fill: "url(#" + id + ")" }));
      } else if (op.fill !== undefined) {
        root.appendChild(svg("rect", { x: x, y: y, width: w, height: h, fill: op.fill }));
      } else if (op.image !== undefined) {
        if (pid !== null) root.appendChild(svg("image", { href: picture(pid, op.image), x: x, y: y, width: w, height: h }));
      } else if (op.text !== undefined) {
        const anchor = { center: ["middle", x + w / 2], right: ["end", x + w] }[op.align] || ["start", x];
        const t = svg("text", { x: anchor[1], y: y + h / 2, fill: op.colour || "#000", "text-anchor": anchor[0],
          "dominant-baseline": "central" });
        t.textContent = op.text;
        root.appendChild(t);
      } else if (op.focus !== undefined) {
        root.appendChild(svg("rect", { x: x + 0.5, y: y + 0.5, width: w - 1, height: h - 1, fill: "none", stroke: "#000",
          "stroke-dasharray": "1 1" }));
      }
    }
    return root;
  }
  // The name a tap gives a control that shows no text: the first picture it draws.
  function pictureName(ops) {
    const p = (ops || []).find((op) => op.picture !== undefined || op.image !== undefined);
    return p ? (p.picture !== undefined ? p.picture : p.image) : "";
  }
  function place(e, rect) {
    e.classList.add("placed");
    e.style.left = rect[0] + "px";
    e.style.top = rect[1] + "px";
    e.style.width = rect[2] + "px";
    e.style.height = rect[3] + "px";
  }

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = text;
    return e;
  }

  async function send(input) {
    busy = true;
    try {
      await fetch("input" + q, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(input) });
    } finally {
      busy = false;
      refresh();
    }
  }
  function key(name) { send({ key: name }); }
  function tap(text) { send({ tap: text }); }

  function control(c, parent) {
    if (!c.visible) return;
    let e = null;
    const kind = c.kind;
    if (kind === "static") { if (c.text) e = el("div", "line", c.text); }
    else if (kind === "icon") {
      // The picture its module names; a picture that cannot be found shows nothing.
      if (c.picture && pid !== null) {
        e = el("img", "icon");
        e.src = picture(pid, c.picture);
        e.alt = "";
      }
    }
    else if (kind === "edit") e = el("div", "line edit", c.text);
    else if (kind === "button" && c.drawn && c.drawn.drawing && c.drawn.drawing.length) {
      // An owner-drawn button shows what its owner drew, where it is.
      e = el("button", "drawn");
      e.title = c.text || pictureName(c.drawn.drawing);
      place(e, c.rect);
      e.appendChild(drawing(c.drawn.drawing, c.rect[2], c.rect[3]));
      const name = c.text || pictureName(c.drawn.drawing);
      e.onclick = () => tap(name);
    }
    else if (kind === "button") { e = el("button", "", c.text); e.onclick = () => tap(c.text); }
    else if (kind === "checkbox" || kind === "radio") {
      e = el("div", "line", (c.checked ? "\u2611 " : "\u2610 ") + c.text); e.onclick = () => tap(c.text);
    } else if (kind === "groupbox") e = el("div", "line header", c.text);
    else if (kind === "spinlist") e = el("div", "line spin", c.text);
    else if (kind === "listbox") {
      e = el("div", "rows");
      (c.items || []).forEach((text, i) => {
        const r = el("div", "row" + (i === c.selected ? " selected" : ""), text);
        r.onclick = () => tap(text);
        e.appendChild(r);
      });
    }
    else if (kind === "progress") {
      e = el("div", "progress");
      const bar = el("div");
      const span = (c.max - c.min) || 1;
      bar.style.width = Math.max(0, Math.min(100, (100 * (c.position - c.min)) / span)) + "%";
      e.appendChild(bar);
    } else if (kind === "listview") e = listView(c);
    else if (kind === "tree") e = tree(c);
    else if (kind === "html") e = page(c);
    else if (kind !== "spinner" && c.text) e = el("div", "line", c.text);
    if (c.drawing && c.drawing.length && c.rect) {
      // A control of the program's own class shows what it painted.
      const layer = el("div");
      place(layer, c.rect);
      layer.appendChild(drawing(c.drawing, c.rect[2], c.rect[3]));
      parent.appendChild(layer);
    }
    if (e) {
      if (c.focused) e.classList.add("focused");
      e.dataset.id = c.id;
      parent.appendChild(e);
    }
    for (const child of c.children || []) control(child, parent);
  }

  function listView(c) {
    const box = el("div", "rows");
    const widths = (c.columns || []).map((col) => col.width);
    if (c.header && c.columns && c.columns.length) {
      const h = el("div", "header");
      c.columns.forEach((col) => { const s = el("span", "cell", col.text); s.style.width = col.width + "px"; h.appendChild(s); });
      box.appendChild(h);
    }
    for (const row of c.rows || []) {
      const r = el("div", "row" + (row.selected ? " selected" : ""));
      let first = "";
      if (c.checkboxes) r.appendChild(el("span", "", row.checked ? "\u2611 " : "\u2610 "));
      if (row.drawn && row.drawn.texts && row.drawn.texts.length) {
        if (row.drawn.background && pid !== null) r.style.backgroundImage = "url(" + JSON.stringify(picture(pid, row.drawn.background)) + ")";
        for (const image of row.drawn.images || []) {
          if (!image.file || pid === null) continue;
          const img = el("img", "icon");
          img.src = picture(pid, image.file);
          img.alt = "";
          r.appendChild(img);
        }
        r.appendChild(el("span", "", row.drawn.texts.map((t) => t.text).join("  ")));
        first = row.drawn.texts[row.drawn.texts.length - 1].text;
        if (row.drawn.highlighted) r.classList.add("selected");
      } else {
        row.cells.forEach((text, i) => {
          const s = el("span", "cell", text);
          if (widths[i]) s.style.width = widths[i] + "px";
          r.appendChild(s);
        });
        first = row.cells[0];
      }
      r.onclick = () => tap(first);
      box.appendChild(r);
    }
    return box;
  }

  // A page of markup in a frame without scripts, forms or plug-ins, as bubbles are.
  function page(c) {
    if (!c.html) return el("div", "line", c.text);
    const frame = document.createElement("iframe");
    frame.className = "page";
    frame.setAttribute("sandbox", "");
    frame.setAttribute("referrerpolicy", "no-referrer");
    frame.srcdoc = c.html;
    if (c.rect) frame.style.height = c.rect[3] + "px";
    return frame;
  }

  function tree(c) {
    const box = el("div", "rows");
    const marks = { 1: "\u2611 ", 2: "\u25A3 ", 3: "\u2610 " };
    for (const item of c.items || []) {
      const r = el("div", "row" + (item.selected ? " selected" : ""));
      r.style.paddingLeft = 3 + 12 * item.depth + "px";
      r.appendChild(el("span", "", item.children ? (item.expanded ? "\u25BE " : "\u25B8 ") : "  "));
      if (marks[item.state]) {
        // The check box is a tap target of its own, as on the touch platforms.
        const box = el("span", "check", marks[item.state]);
        const prefix = { 1: "[x] ", 2: "[~] ", 3: "[ ] " }[item.state];
        box.onclick = (ev) => { ev.stopPropagation(); tap(prefix + item.text); };
        r.appendChild(box);
      }
      r.appendChild(el("span", "", item.text));
      r.onclick = () => tap(item.text);
      box.appendChild(r);
    }
    return box;
  }

  function menu(levels, overlay) {
    levels.forEach((level, depth) => {
      const m = el("div", "menu");
      m.style.left = depth * 16 + "px";
      m.style.bottom = depth * 8 + "px";
      let n = 0;
      for (const item of level.items) {
        if (item.separator) { m.appendChild(el("div", "separator")); continue; }
        n += 1;
        const e = el("div", "item" + (item.highlighted ? " highlighted" : "") + (item.grayed ? " grayed" : ""),
          n + " " + item.text + (item.checked ? " \u2713" : "") + (item.popup ? " \u25B8" : ""));
        e.onclick = () => tap(item.text);
        m.appendChild(e);
      }
      overlay.appendChild(m);
    });
  }

  function messageBox(w, overlay) {
    const box = el("div", "box");
    box.appendChild(el("div", "caption", w.title));
    for (const c of w.controls) box.appendChild(el("div", "line", c.text));
    overlay.appendChild(box);
  }

  function bubbles(list, overlay) {
    for (const b of list) {
      const box = el("div", "bubble");
      box.appendChild(el("div", "caption", b.title));
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "");
      frame.setAttribute("referrerpolicy", "no-referrer");
      frame.srcdoc = b.html;
      box.appendChild(frame);
      for (const button of b.buttons) {
        const e = el("button", "", button.text);
        e.onclick = () => tap(button.text);
        box.appendChild(e);
      }
      overlay.appendChild(box);
    }
  }

  function render(s) {
    pid = s.pid;
    screen.style.width = s.width + "px";
    screen.style.height = s.height + "px";
    const w = s.window;
    const isBox = w && w.kind === "messagebox";
    document.getElementById("title").textContent = w ? w.title : "";
    // The title bar's OK closes the dialog, as a tap on it does on the handset.
    document.getElementById("done").hidden = !(w && w.done);
    document.getElementById("clock").textContent = s.clock;
    const tray = document.getElementById("tray");
    tray.replaceChildren();
    for (const icon of s.tray) {
      const t = el("span", "", icon.icon && icon.icon.file ? "" : "\u25CF");
      if (icon.icon && icon.icon.file) {
        const img = el("img", "icon");
        img.src = picture(icon.pid, icon.icon.file);
        img.alt = String(icon.id);
        t.appendChild(img);
      }
      t.title = icon.tip || String(icon.id);
      t.onclick = () => send({ tray: icon.id });
      tray.appendChild(t);
    }
    const content = document.getElementById("content");
    content.replaceChildren();
    const painted = !!(w && !isBox && w.drawing && w.drawing.length);
    content.classList.toggle("painted", painted);
    if (painted) {
      const layer = el("div");
      place(layer, [0, 0, w.rect[2], w.rect[3]]);
      layer.appendChild(drawing(w.drawing, w.rect[2], w.rect[3]));
      content.appendChild(layer);
    }
    if (w && !isBox) for (const c of w.controls) control(c, content);
    const overlay = document.getElementById("overlay");
    overlay.replaceChildren();
    if (isBox) messageBox(w, overlay);
    window.HandsetHome.render(s, { content: content, overlay: overlay, tap: tap, el: el, q: q });
    menu(s.menu || [], overlay);
    bubbles(s.bubbles || [], overlay);
    let keys = [];
    if (isBox) keys = (w.buttons || []).map((t) => ({ text: t }));
    else if (w && w.softkeys) keys = w.softkeys;
    const soft1 = document.getElementById("soft1");
    const soft2 = document.getElementById("soft2");
    soft1.textContent = keys[0] ? keys[0].text : "";
    soft2.textContent = keys[1] ? keys[1].text : "";
    // A painted window without soft keys reaches down to the screen's bottom edge.
    screen.classList.toggle("nobar", painted && keys.length === 0);
  }

  async function refresh() {
    try {
      const r = await fetch("state" + q, { cache: "no-store" });
      if (!r.ok) return;
      const text = await r.text();
      if (text !== last) {
        last = text;
        render(JSON.parse(text));
        document.body.dataset.rendered = String(Date.now());
      }
    } catch (e) {
      // The shell may be gone; the next poll tries again.
    }
  }

  for (const b of document.querySelectorAll("[data-key]")) b.addEventListener("click", () => key(b.dataset.key));
  document.getElementById("done").addEventListener("click", () => tap("OK"));
  window.HandsetHome.bind(tap);
  const keyboard = { F1: "F1", F2: "F2", ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right",
    Enter: "action", Escape: "back", Backspace: "back" };
  document.addEventListener("keydown", (ev) => {
    let name = keyboard[ev.key];
    if (!name && /^[0-9]$/.test(ev.key)) name = ev.key;
    if (!name) {
      // Any other character is typed into the focused field, as a keyboard would.
      if (ev.key.length === 1 && !ev.ctrlKey && !ev.altKey && !ev.metaKey) {
        ev.preventDefault();
        send({ type: ev.key });
      }
      return;
    }
    ev.preventDefault();
    key(name);
  });
  setInterval(() => { if (!busy) refresh(); }, 300);
  refresh();
})();

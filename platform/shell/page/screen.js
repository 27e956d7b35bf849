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
    else if (kind === "icon") e = el("div", "line", "\u25A3");
    else if (kind === "edit") e = el("div", "line edit", c.text);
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
    document.getElementById("title").textContent = w ? w.title + (w.done ? "  [OK]" : "") : "";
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
    if (w && !isBox) for (const c of w.controls) control(c, content);
    const overlay = document.getElementById("overlay");
    overlay.replaceChildren();
    if (isBox) messageBox(w, overlay);
    menu(s.menu || [], overlay);
    bubbles(s.bubbles || [], overlay);
    let keys = [];
    if (isBox) keys = (w.buttons || []).map((t) => ({ text: t }));
    else if (w && w.softkeys) keys = w.softkeys;
    const soft1 = document.getElementById("soft1");
    const soft2 = document.getElementById("soft2");
    soft1.textContent = keys[0] ? keys[0].text : "";
    soft2.textContent = keys[1] ? keys[1].text : "";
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

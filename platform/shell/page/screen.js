// The handset's screen: draws the foreground window the shell reports, every part where the
// window system and the shell put it, and sends the keypad's keys and the touches of the
// screen (the point of a tap; the press, moves and release of a drag) back. Every text is
// set as text; bubble and page HTML runs in a sandbox.
"use strict";
(function () {
  const token = new URLSearchParams(location.search).get("token") || "";
  const q = "?token=" + encodeURIComponent(token);
  const screen = document.getElementById("screen");
  let busy = 0;
  let last = "";
  let pid = null;

  // A picture shipped beside a program, or beside one of the libraries it loaded.
  function picture(owner, file, module) {
    return "picture" + q + "&pid=" + encodeURIComponent(owner) + (module ? "&module=" + encodeURIComponent(module) : "") +
      "&file=" + encodeURIComponent(file);
  }

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = text;
    return e;
  }
  // Puts an element at [left, top, width, height] of its positioned parent.
  function place(e, rect, dx, dy) {
    e.classList.add("placed");
    e.style.left = rect[0] - (dx || 0) + "px";
    e.style.top = rect[1] - (dy || 0) + "px";
    e.style.width = Math.max(0, rect[2]) + "px";
    e.style.height = Math.max(0, rect[3]) + "px";
    return e;
  }
  // An image that shows nothing when its picture cannot be had.
  function image(src, cls) {
    const img = el("img", cls);
    img.alt = "";
    img.dataset.picture = src;
    img.onerror = () => { img.style.visibility = "hidden"; };
    img.src = src;
    return img;
  }
  // How wide the screen draws a text: as the window system measures it.
  function textWidth(text) {
    let w = 0;
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c >= 0xdc00 && c < 0xe000) continue;
      w += c < 0x250 ? 7 : 13;
    }
    return w;
  }

  // A display list, in the order it was drawn: pictures tiled over their rectangles, fills,
  // texts (ending in an ellipsis where they do not fit), icons and focus frames. Its
  // coordinates are the layer's, less dx and dy.
  function drawing(ops, layer, dx, dy) {
    for (const op of ops || []) {
      const rect = op.rect || op.focus || [0, 0, 0, 0];
      if (op.picture !== undefined) {
        if (pid === null) continue;
        const src = picture(pid, op.picture, op.module);
        const e = place(el("div", "picture"), rect, dx, dy);
        const [pw, ph] = op.size || [rect[2], rect[3]];
        e.dataset.picture = src;
        e.style.backgroundImage = "url(" + JSON.stringify(src) + ")";
        e.style.backgroundSize = pw + "px " + ph + "px";
        layer.appendChild(e);
      } else if (op.fill !== undefined) {
        const e = place(el("div", "fill"), rect, dx, dy);
        e.style.background = op.fill;
        layer.appendChild(e);
      } else if (op.image !== undefined) {
        if (pid !== null) layer.appendChild(place(image(picture(pid, op.image, op.module), "icon"), rect, dx, dy));
      } else if (op.text !== undefined) {
        const e = place(el("div", "text", op.text), rect, dx, dy);
        e.style.color = op.colour || "#000";
        e.style.lineHeight = rect[3] + "px";
        if (op.align) e.style.textAlign = op.align;
        layer.appendChild(e);
      } else if (op.focus !== undefined) {
        layer.appendChild(place(el("div", "focusframe"), rect, dx, dy));
      }
    }
    return layer;
  }
  function scrollBar(bar, parent) {
    if (!bar) return;
    const e = place(el("div", "scrollbar"), bar.rect);
    e.appendChild(place(el("div", "thumb"), bar.thumb, bar.rect[0], bar.rect[1]));
    parent.appendChild(e);
  }

  // A window: its own painting, then each control where it lies (relative to the window).
  function windowView(w, cls) {
    const e = place(el("div", cls), w.rect);
    e.dataset.handle = w.handle;
    if (w.drawing && w.drawing.length) e.appendChild(drawing(w.drawing, place(el("div", "layer"), [0, 0, w.rect[2], w.rect[3]]), 0, 0));
    for (const c of w.controls || []) control(c, e);
    return e;
  }

  function control(c, parent) {
    if (!c.visible) return;
    let e = null;
    const kind = c.kind;
    const r = c.rect;
    if (kind === "static") {
      if (c.text) e = el("div", "line" + (r[3] >= 30 ? " wrap" : ""), c.text);
    } else if (kind === "icon") e = el("div", "line", "\u25A3");
    else if (kind === "edit") e = edit(c);
    else if (kind === "button" && c.drawn && c.drawn.drawing && c.drawn.drawing.length) {
      // An owner-drawn button shows what its owner drew.
      e = drawing(c.drawn.drawing, el("button", "drawn"), 0, 0);
      e.title = c.text || "";
    } else if (kind === "button") e = el("button", "push", c.text);
    else if (kind === "checkbox" || kind === "radio") {
      e = el("div", "line", (kind === "radio" ? (c.checked ? "\u25C9 " : "\u25CB ") : (c.checked ? "\u2611 " : "\u2610 ")) + c.text);
    } else if (kind === "groupbox") e = el("div", "group", c.text);
    else if (kind === "spinlist") e = spin(c);
    else if (kind === "listbox") e = listBox(c);
    else if (kind === "progress") {
      e = el("div", "progress");
      const bar = el("div");
      const span = (c.max - c.min) || 1;
      bar.style.width = Math.max(0, Math.min(100, (100 * (c.position - c.min)) / span)) + "%";
      e.appendChild(bar);
    } else if (kind === "listview") e = listView(c);
    else if (kind === "tree") e = tree(c);
    else if (kind === "html") e = page(c);
    else if (kind !== "spinner" && c.text && !(c.drawing && c.drawing.length)) e = el("div", "line", c.text);
    if (c.drawing && c.drawing.length) {
      // A control of the program's own class shows what it painted.
      parent.appendChild(drawing(c.drawing, place(el("div", "layer"), r), 0, 0));
    }
    if (e) {
      place(e, r);
      if (c.focused) e.classList.add("focused");
      if (c.disabled) e.classList.add("disabled");
      e.dataset.id = c.id;
      parent.appendChild(e);
    }
    for (const child of c.children || []) control(child, parent);
  }

  // An edit field: each character as wide as the window system measures it, so that the
  // caret and a tap's caret position agree.
  function edit(c) {
    const e = el("div", "edit");
    const text = el("div", "chars");
    text.style.left = (c.padding || 3) + "px";
    const chars = Array.from(c.text || "");
    let x = 0, caretX = null, units = 0;
    chars.forEach((ch) => {
      if (c.caret === units) caretX = x;
      const s = el("span", "char", ch);
      const w = textWidth(ch);
      s.style.width = w + "px";
      text.appendChild(s);
      x += w;
      units += ch.length;
    });
    if (c.caret !== undefined && caretX === null) caretX = x;
    e.appendChild(text);
    if (caretX !== null) {
      const caret = el("div", "caret");
      caret.style.left = (c.padding || 3) + caretX + "px";
      e.appendChild(caret);
    }
    return e;
  }

  function spin(c) {
    const e = el("div", "spin");
    const w = c.arrowWidth || 14;
    const prev = place(el("span", "arrow previous", "\u25C0"), [0, 0, w, c.rect[3]]);
    const next = place(el("span", "arrow next", "\u25B6"), [c.rect[2] - w, 0, w, c.rect[3]]);
    const text = place(el("span", "spintext", c.text), [w, 0, c.rect[2] - 2 * w, c.rect[3]]);
    e.append(prev, text, next);
    return e;
  }

  function listBox(c) {
    const e = el("div", "rows");
    const h = c.rowHeight || 20;
    (c.items || []).forEach((text, i) => {
      const row = place(el("div", "row" + (i === c.selected ? " selected" : ""), text), [0, (i - (c.top || 0)) * h, c.rect[2], h]);
      e.appendChild(row);
    });
    scrollBar(c.vscroll, e);
    return e;
  }

  // A list view: the header and the rows, scrolled sideways together when the columns are
  // wider than the list; owner-drawn rows as their owner drew them.
  function listView(c) {
    const box = el("div", "rows list");
    const rh = c.rowHeight || 20, hh = c.headerHeight || 0, top = c.top || 0, first = c.firstRow || 0;
    const shownWidth = c.shownWidth !== undefined ? c.shownWidth : c.rect[2];
    const rowsHeight = c.rect[3] - hh - (c.hscroll ? 8 : 0);
    const view = place(el("div", "view"), [0, 0, shownWidth, c.rect[3] - (c.hscroll ? 8 : 0)]);
    const columns = c.columns || [];
    const starts = [];
    let x = c.checkboxes ? 16 : 0;
    for (const col of columns) { starts.push(x); x += col.width; }
    const width = Math.max(shownWidth, c.contentWidth || x);
    const scroller = place(el("div", "scroller"), [-(c.scrollX || 0), 0, width, c.rect[3]]);
    if (hh) {
      const header = place(el("div", "header"), [0, 0, width, hh]);
      columns.forEach((col, i) => header.appendChild(place(el("span", "cell", col.text), [starts[i], 0, col.width, hh])));
      scroller.appendChild(header);
    }
    const body = place(el("div", "body"), [0, hh, width, rowsHeight]);
    (c.rows || []).forEach((row, k) => {
      const y = (first + k - top) * rh;
      const drawn = row.drawn && row.drawn.drawing && row.drawn.drawing.length;
      const r = place(el("div", "row" + (row.selected ? " selected" : "") + (drawn ? " drawn" : "")), [0, y, drawn ? shownWidth : width, rh]);
      if (drawn) {
        drawing(row.drawn.drawing, r, 0, hh + y);
      } else {
        if (c.checkboxes) r.appendChild(place(el("span", "mark", row.checked ? "\u2611" : "\u2610"), [0, 0, 16, rh]));
        row.cells.forEach((text, i) => {
          if (i < columns.length) r.appendChild(place(el("span", "cell", text), [starts[i], 0, columns[i].width, rh]));
        });
      }
      body.appendChild(r);
    });
    scroller.appendChild(body);
    view.appendChild(scroller);
    box.appendChild(view);
    scrollBar(c.vscroll, box);
    scrollBar(c.hscroll, box);
    return box;
  }

  // A page of markup in a frame without scripts, forms or plug-ins, as bubbles are.
  function page(c) {
    if (!c.html) return el("div", "line wrap", c.text);
    const frame = document.createElement("iframe");
    frame.className = "page";
    frame.setAttribute("sandbox", "");
    frame.setAttribute("referrerpolicy", "no-referrer");
    frame.srcdoc = c.html;
    return frame;
  }

  // A tree: each shown item in its row, with its expander, check box and text where the
  // window system's hit test finds them.
  function tree(c) {
    const box = el("div", "rows tree");
    const marks = { 1: "\u2611", 2: "\u25A3", 3: "\u2610" };
    const rh = c.rowHeight || 16, indent = c.indent || 12, sw = c.stateWidth || 0, iw = c.iconWidth || 0;
    (c.items || []).forEach((item, k) => {
      const r = place(el("div", "row" + (item.selected ? " selected" : "")), [0, (k - (c.top || 0)) * rh, c.rect[2], rh]);
      const x = item.depth * indent;
      r.appendChild(place(el("span", "expander", item.children ? (item.expanded ? "\u25BE" : "\u25B8") : ""), [x, 0, indent, rh]));
      if (marks[item.state] && sw) r.appendChild(place(el("span", "check", marks[item.state]), [x + indent, 0, sw, rh]));
      r.appendChild(place(el("span", "label", item.text), [x + indent + sw + iw, 0, Math.max(0, c.rect[2] - x - indent - sw - iw), rh]));
      box.appendChild(r);
    });
    scrollBar(c.vscroll, box);
    return box;
  }

  function menu(levels, overlay) {
    for (const level of levels) {
      const m = place(el("div", "menu"), level.rect || [level.x, level.y, 140, 20]);
      let n = 0;
      for (const item of level.items) {
        const rect = item.rect || [0, 0, 0, 0];
        if (item.separator) { m.appendChild(place(el("div", "separator"), rect, level.rect[0], level.rect[1])); continue; }
        n += 1;
        const e = el("div", "item" + (item.highlighted ? " highlighted" : "") + (item.grayed ? " grayed" : ""),
          n + " " + item.text + (item.checked ? " \u2713" : "") + (item.popup ? " \u25B8" : ""));
        m.appendChild(place(e, rect, level.rect[0], level.rect[1]));
      }
      overlay.appendChild(m);
    }
  }

  // A message box: its caption and its whole text, wrapped; the box grows when the text
  // needs more lines than the window system counted.
  function messageBox(w, overlay) {
    const box = el("div", "box");
    box.style.left = w.rect[0] + "px";
    box.style.top = w.rect[1] + "px";
    box.style.width = w.rect[2] + "px";
    box.style.minHeight = w.rect[3] + "px";
    box.appendChild(el("div", "caption", w.title));
    for (const c of w.controls) box.appendChild(el("div", "text", c.text));
    overlay.appendChild(box);
  }

  function bubbles(list, overlay) {
    for (const b of list) {
      const box = place(el("div", "bubble"), b.rect);
      box.appendChild(el("div", "caption", b.title));
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "");
      frame.setAttribute("referrerpolicy", "no-referrer");
      frame.srcdoc = b.body !== undefined ? b.body : b.html;
      box.appendChild(frame);
      for (const button of b.buttons) box.appendChild(place(el("button", "", button.text), button.rect, b.rect[0], b.rect[1]));
      overlay.appendChild(box);
    }
  }

  function render(s) {
    pid = s.pid;
    screen.style.width = s.width + "px";
    screen.style.height = s.height + "px";
    const w = s.window;
    const isBox = w && w.kind === "messagebox";
    const bar = s.titlebar || {};
    const title = document.getElementById("title");
    title.textContent = w ? w.title : "";
    const done = document.getElementById("done");
    done.hidden = !bar.done;
    if (bar.done) place(done, bar.done);
    const clock = document.getElementById("clock");
    clock.textContent = s.clock;
    if (bar.clock) place(clock, bar.clock);
    const tray = document.getElementById("tray");
    tray.replaceChildren();
    let titleEnd = bar.clock ? bar.clock[0] : s.width;
    if (bar.done) titleEnd = Math.min(titleEnd, bar.done[0]);
    for (const icon of s.tray) {
      const t = place(el("span", "trayicon"), icon.rect);
      if (icon.icon && icon.icon.file) t.appendChild(image(picture(icon.pid, icon.icon.file, icon.icon.module), "icon"));
      if (icon.tip) t.title = icon.tip;
      titleEnd = Math.min(titleEnd, icon.rect[0]);
      tray.appendChild(t);
    }
    // A Pocket PC's title bar begins with the home screen's Start.
    const titleStart = bar.start ? bar.start[0] + bar.start[2] + 4 : 4;
    title.style.left = titleStart + "px";
    title.style.width = Math.max(0, titleEnd - titleStart - 4) + "px";

    const content = document.getElementById("content");
    content.replaceChildren();
    if (s.under) {
      // The window under a box may be another program's, with pictures of its own.
      pid = s.underPid !== undefined ? s.underPid : s.pid;
      content.appendChild(windowView(s.under, "window under"));
      pid = s.pid;
    }
    const painted = !!(w && !isBox && w.drawing && w.drawing.length);
    const home = !!(w && w.kind === "home");
    if (w && !isBox && !home) content.appendChild(windowView(w, "window" + (painted ? " painted" : "")));
    const overlay = document.getElementById("overlay");
    overlay.replaceChildren();
    if (isBox) messageBox(w, overlay);
    // The shell's home screen and, on a Pocket PC, its Start menu, where the shell puts them.
    window.HandsetHome.render(s, { content: content, overlay: overlay, el: el, q: q });
    menu(s.menu || [], overlay);
    bubbles(s.bubbles || [], overlay);
    let keys = [];
    if (isBox) keys = (w.buttons || []).map((t) => ({ text: t }));
    else if (w && w.softkeys) keys = w.softkeys;
    document.getElementById("soft1").textContent = keys[0] ? keys[0].text : "";
    document.getElementById("soft2").textContent = keys[1] ? keys[1].text : "";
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

  // Input goes out one piece after the other, in the order it was made.
  let queue = Promise.resolve();
  function send(input) {
    busy += 1;
    queue = queue.then(async () => {
      try {
        await fetch("input" + q, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(input) });
      } catch (e) {
        // The shell may be gone.
      } finally {
        busy -= 1;
      }
    }).then(refresh);
  }
  function key(name) { send({ key: name }); }

  // The touch screen: a click is a tap at its point; a press that moves is a drag, sent as
  // its press, its moves (the newest one when several wait) and its release.
  let touch = null;
  let pendingMove = null;
  function at(ev) {
    const r = screen.getBoundingClientRect();
    return [Math.max(0, Math.min(r.width - 1, Math.floor(ev.clientX - r.left))),
      Math.max(0, Math.min(r.height - 1, Math.floor(ev.clientY - r.top)))];
  }
  function sendMove() {
    if (!pendingMove) return;
    const p = pendingMove;
    pendingMove = null;
    send({ move: p });
  }
  screen.addEventListener("pointerdown", (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    touch = { start: at(ev), dragging: false };
    try { screen.setPointerCapture(ev.pointerId); } catch (e) { /* not capturable */ }
  });
  screen.addEventListener("pointermove", (ev) => {
    if (!touch) return;
    const p = at(ev);
    if (!touch.dragging && Math.abs(p[0] - touch.start[0]) < 5 && Math.abs(p[1] - touch.start[1]) < 5) return;
    if (!touch.dragging) {
      touch.dragging = true;
      send({ press: touch.start });
    }
    const waiting = pendingMove !== null;
    pendingMove = p;
    if (!waiting) queue.then(sendMove);
  });
  function lift(ev) {
    if (!touch) return;
    const t = touch;
    touch = null;
    if (t.dragging) {
      sendMove();
      send({ release: at(ev) });
    } else if (ev.type === "pointerup") {
      send({ tap: t.start });
    }
  }
  screen.addEventListener("pointerup", lift);
  screen.addEventListener("pointercancel", lift);

  for (const b of document.querySelectorAll("#keypad [data-key]")) b.addEventListener("click", () => key(b.dataset.key));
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

// The shell's home screen on the page: the date and time and the start menu's rows, each
// with its program's picture, placed where the shell says; on a Pocket PC the title
// bar's Start and the Start menu over whatever is in front. A tap on a row is a tap at its
// point, which the shell finds the row by.
"use strict";
window.HandsetHome = (function () {
  // The page's layers start at the top of the screen.
  const titleTop = 0;

  function place(e, rect, top) {
    e.style.position = "absolute";
    e.style.left = rect[0] + "px";
    e.style.top = rect[1] - top + "px";
    e.style.width = rect[2] + "px";
    e.style.height = rect[3] + "px";
  }

  // The picture of a row: the program's own, served by the shell (a plain one when it
  // declares none), or a folder's.
  function pictureOf(row, q) {
    if (row.kind === "folder") return "folder.svg" + q;
    if (!row.program) return "program.svg" + q;
    return "picture" + q + "&program=" + encodeURIComponent(row.program);
  }

  function rows(list, parent, top, parts) {
    for (const row of list || []) {
      if (!row.rect) continue;
      const e = parts.el("div", "home-row" + (row.selected ? " selected" : "") + (row.grayed ? " grayed" : ""));
      place(e, row.rect, top);
      e.style.lineHeight = row.rect[3] + "px";
      e.appendChild(parts.el("span", "number", row.number ? String(row.number) : ""));
      const img = parts.el("img");
      img.src = pictureOf(row, parts.q);
      img.alt = "";
      e.appendChild(img);
      e.appendChild(parts.el("span", "name", row.name + (row.kind === "folder" ? " \u25B8" : "")));
      e.dataset.name = row.name;
      parent.appendChild(e);
    }
  }

  function text(cls, value, rect, parent, parts) {
    if (!value || !rect) return;
    const e = parts.el("div", cls, value);
    place(e, rect, titleTop);
    e.style.lineHeight = rect[3] + "px";
    parent.appendChild(e);
  }

  // parts: the page's content and overlay layers, its tap, element maker and query.
  function render(s, parts) {
    const w = s.window;
    const home = !!(w && w.kind === "home");
    parts.content.classList.toggle("home", home);
    if (home) {
      text("home-time", w.time, w.timeRect, parts.content, parts);
      text("home-date", w.date, w.dateRect, parts.content, parts);
      rows(w.rows, parts.content, titleTop, parts);
    }
    const start = document.getElementById("start");
    start.hidden = !s.start;
    const at = s.titlebar && s.titlebar.start;
    if (at) place(start, at, 0);
    start.classList.toggle("open", !!(s.start && s.start.open));
    if (s.start && s.start.open) {
      const menu = parts.el("div", "start-menu");
      place(menu, s.start.rect, titleTop);
      if (s.start.title) menu.appendChild(parts.el("div", "caption", s.start.title));
      rows(s.start.rows, menu, s.start.rect[1], parts);
      parts.overlay.appendChild(menu);
    }
  }

  return { render: render };
})();

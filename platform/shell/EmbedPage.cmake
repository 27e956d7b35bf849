# Writes the screen page's files into one C++ source as raw string literals.
file(READ ${DIR}/index.html index)
file(READ ${DIR}/screen.js script)
file(READ ${DIR}/screen.css style)
file(WRITE ${OUT}.new "// Generated from platform/shell/page; do not edit.\n"
  "extern const char kPageIndexHtml[] = R\"HANDSETPAGE(${index})HANDSETPAGE\";\n"
  "extern const char kPageScreenJs[] = R\"HANDSETPAGE(${script})HANDSETPAGE\";\n"
  "extern const char kPageScreenCss[] = R\"HANDSETPAGE(${style})HANDSETPAGE\";\n")
file(RENAME ${OUT}.new ${OUT})

# Writes the screen page's files into one C++ source as raw string literals.
file(READ ${DIR}/index.html index)
file(READ ${DIR}/screen.js script)
file(READ ${DIR}/screen.css style)
file(READ ${DIR}/home.js home)
file(READ ${DIR}/home.css homestyle)
file(READ ${DIR}/program.svg program)
file(READ ${DIR}/folder.svg folder)
file(WRITE ${OUT}.new "// Generated from platform/shell/page; do not edit.\n"
  "extern const char kPageIndexHtml[] = R\"HANDSETPAGE(${index})HANDSETPAGE\";\n"
  "extern const char kPageScreenJs[] = R\"HANDSETPAGE(${script})HANDSETPAGE\";\n"
  "extern const char kPageScreenCss[] = R\"HANDSETPAGE(${style})HANDSETPAGE\";\n"
  "extern const char kPageHomeJs[] = R\"HANDSETPAGE(${home})HANDSETPAGE\";\n"
  "extern const char kPageHomeCss[] = R\"HANDSETPAGE(${homestyle})HANDSETPAGE\";\n"
  "extern const char kPageProgramSvg[] = R\"HANDSETPAGE(${program})HANDSETPAGE\";\n"
  "extern const char kPageFolderSvg[] = R\"HANDSETPAGE(${folder})HANDSETPAGE\";\n")
file(RENAME ${OUT}.new ${OUT})

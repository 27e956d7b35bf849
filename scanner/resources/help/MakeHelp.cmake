# Writes the scanner's help pages into OUT from the parts in this folder: KivCE.htm, Chinese
# first (the built-in language), and KivCE.en.htm, English first; each page has the other
# language after its own; the title, which the browser shows as its caption, is in the page's
# own language alone. A Pocket PC is driven by touch, not by its keys: its pages,
# KivCE.ppc.htm and KivCE.en.ppc.htm, describe its screen.
#   cmake -DOUT=DIR -P MakeHelp.cmake
set(parts ${CMAKE_CURRENT_LIST_DIR})
file(READ ${parts}/head.html head)
file(READ ${parts}/zh.html zh)
file(READ ${parts}/en.html en)
file(READ ${parts}/zh.ppc.html zhppc)
file(READ ${parts}/en.ppc.html enppc)

function(write_page file lang title first second second_lang)
  string(REPLACE "@LANG@" "${lang}" page "${head}")
  string(REPLACE "@TITLE@" "${title}" page "${page}")
  string(APPEND page "${first}\n<hr>\n<div class=\"second\" lang=\"${second_lang}\">\n${second}</div>\n</body>\n</html>\n")
  file(WRITE ${OUT}/${file}.new "${page}")
  file(COPY_FILE ${OUT}/${file}.new ${OUT}/${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}/${file}.new)
endfunction()

write_page(KivCE.htm zh-CN "Tarvel杀毒 帮助" "${zh}" "${en}" en)
write_page(KivCE.en.htm en "Tarvel Antivirus Help" "${en}" "${zh}" zh-CN)
write_page(KivCE.ppc.htm zh-CN "Tarvel杀毒 帮助" "${zhppc}" "${enppc}" en)
write_page(KivCE.en.ppc.htm en "Tarvel Antivirus Help" "${enppc}" "${zhppc}" zh-CN)

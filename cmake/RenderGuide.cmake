# cmake -DCMARK=... -DSOURCE=docs -DOUTPUT=build/docs -P RenderGuide.cmake
# Writes each guide/*.md as guide/*.html (cmark, links between pages turned to .html),
# copies the style sheet and the screenshots the pages show into OUTPUT.
file(GLOB pages ${SOURCE}/guide/*.md)
file(REMOVE_RECURSE ${OUTPUT}/guide ${OUTPUT}/screenshots)
file(MAKE_DIRECTORY ${OUTPUT}/guide ${OUTPUT}/screenshots)
file(COPY ${SOURCE}/guide/guide.css DESTINATION ${OUTPUT}/guide)
foreach(page IN LISTS pages)
  get_filename_component(stem ${page} NAME_WE)
  execute_process(COMMAND ${CMARK} --smart ${page} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmark failed on ${page}")
  endif()
  # Links to other pages of the guide: name.md or name.md#part
  string(REGEX REPLACE "href=\"([A-Za-z0-9_-]+)\\.md([#\"])" "href=\"\\1.html\\2" body "${body}")
  # The title is the page's first heading.
  set(title "Quentiva User Guide")
  if(NOT stem STREQUAL "index" AND body MATCHES "<h1>([^<]*)</h1>")
    set(title "${CMAKE_MATCH_1} - Quentiva User Guide")
  endif()
  # The pictures it shows travel with it.
  string(REGEX MATCHALL "src=\"\\.\\./screenshots/[^\"]+\"" pictures "${body}")
  foreach(picture IN LISTS pictures)
    string(REGEX REPLACE "^src=\"\\.\\./screenshots/([^\"]+)\"$" "\\1" name "${picture}")
    if(NOT EXISTS ${SOURCE}/screenshots/${name})
      message(FATAL_ERROR "${page} shows ../screenshots/${name}, which does not exist")
    endif()
    file(COPY ${SOURCE}/screenshots/${name} DESTINATION ${OUTPUT}/screenshots)
  endforeach()
  set(navigation "")
  if(NOT stem STREQUAL "index")
    set(navigation "<nav><a href=\"index.html\">Quentiva User Guide</a></nav>\n")
  endif()
  file(WRITE ${OUTPUT}/guide/${stem}.html
"<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<link rel=\"stylesheet\" href=\"guide.css\">
</head>
<body>
${navigation}${body}</body>
</html>
")
endforeach()

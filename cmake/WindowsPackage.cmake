# The Windows download: `make package-windows` builds
# qxlst-X.Y.Z-windows-x86_64.zip in the Windows build directory, holding
# the program (stripped), the README and the pages in doc/ that it links
# to, README-WINDOWS.txt, the license, the JSON document's schema and the
# example board (its configuration keeps its CR LF line ends,
# .gitattributes) with qxlst-nightly.bat and the task definition
# qxlst-task.xml.
# The text files are kept with LF line ends in git and given CR LF here,
# for cmd and for Notepad before Windows 10, which shows an LF-only file as
# one line.
set(package_dir ${PROJECT_BINARY_DIR}/windows-package)
configure_file(contrib/windows/README-WINDOWS.txt.in
               ${package_dir}/README-WINDOWS.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(contrib/windows/qxlst-nightly.bat
               ${package_dir}/qxlst-nightly.bat @ONLY NEWLINE_STYLE CRLF)
# The README, the license and the doc pages hold "@XX@" colour codes, which
# configure_file would take for variables: their line ends are changed by
# hand, and cmake runs again when one of them changes.
set(crlf_texts README.md LICENSE)
set(package_docs)
foreach(page IN LISTS QXLST_DOC_PAGES)
  if(page MATCHES "[.]md$")
    list(APPEND crlf_texts ${page})
    get_filename_component(page_name ${page} NAME)
    list(APPEND package_docs ${package_dir}/doc/${page_name})
  else()
    list(APPEND package_docs ${PROJECT_SOURCE_DIR}/${page})
  endif()
endforeach()
foreach(text IN LISTS crlf_texts)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text})
  file(READ ${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  # Written only when changed, so that the zip is not remade for nothing.
  file(WRITE ${package_dir}/crlf.tmp "${content}")
  get_filename_component(text_dir ${package_dir}/${text} DIRECTORY)
  file(MAKE_DIRECTORY ${text_dir})
  file(COPY_FILE ${package_dir}/crlf.tmp ${package_dir}/${text}
       ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE ${package_dir}/crlf.tmp)
# The task definition is UTF-16 with a byte order mark and CR LF, as
# schtasks /query /xml writes one and Windows' schtasks /create /xml reads
# it; git keeps it in ASCII for readable diffs. The UTF-8 byte order mark
# put in front becomes UTF-16's.
find_program(QXLST_ICONV iconv REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             contrib/windows/qxlst-task.xml)
file(READ contrib/windows/qxlst-task.xml task)
string(REPLACE "\r\n" "\n" task "${task}")
string(REPLACE "\n" "\r\n" task "${task}")
string(ASCII 239 187 191 utf8_bom)
file(WRITE ${package_dir}/qxlst-task.utf8 "${utf8_bom}${task}")
execute_process(COMMAND ${QXLST_ICONV} -f UTF-8 -t UTF-16LE
                INPUT_FILE ${package_dir}/qxlst-task.utf8
                OUTPUT_FILE ${package_dir}/qxlst-task.utf16
                RESULT_VARIABLE iconv_status)
if(NOT iconv_status EQUAL 0)
  message(FATAL_ERROR "iconv could not make qxlst-task.xml UTF-16")
endif()
file(COPY_FILE ${package_dir}/qxlst-task.utf16 ${package_dir}/qxlst-task.xml
     ONLY_IF_DIFFERENT)
set(QXLST_ZIP_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
set(QXLST_ZIP ${PROJECT_BINARY_DIR}/${QXLST_ZIP_NAME}.zip)
set(stage ${PROJECT_BINARY_DIR}/zip/${QXLST_ZIP_NAME})
add_custom_command(
  OUTPUT ${QXLST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip ${QXLST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/example ${stage}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${package_docs} ${stage}/doc
  COMMAND ${CMAKE_STRIP} -o ${stage}/qxlst.exe $<TARGET_FILE:qxlst>
  COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/README.md
          ${stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/README-WINDOWS.txt
          ${stage}/README-WINDOWS.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/LICENSE
          ${stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy doc/qxlst-listing.schema.json
          ${stage}/qxlst-listing.schema.json
  COMMAND ${CMAKE_COMMAND} -E copy examples/QXLST.CFG examples/UPLOADS.LST
          examples/HEADER.ANS examples/FOOTER.ANS
          ${package_dir}/qxlst-nightly.bat ${package_dir}/qxlst-task.xml
          ${stage}/example
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${QXLST_ZIP} --format=zip
          ${QXLST_ZIP_NAME}
  DEPENDS qxlst ${package_dir}/README.md ${package_dir}/LICENSE
          doc/qxlst-listing.schema.json ${package_docs}
          examples/QXLST.CFG examples/UPLOADS.LST
          examples/HEADER.ANS examples/FOOTER.ANS
          ${package_dir}/README-WINDOWS.txt ${package_dir}/qxlst-nightly.bat
          ${package_dir}/qxlst-task.xml
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)
add_custom_target(qxlst_zip DEPENDS ${QXLST_ZIP})

# The Windows download: `make package-windows` builds
# qxlst-X.Y.Z-windows-x86_64.zip in the Windows build directory, holding
# the program (stripped), the README and the pages in doc/ that it links
# to, README-WINDOWS.txt, the license, the
# JSON document's schema and the example board with qxlst-nightly.bat,
# whose configuration keeps its CR LF line ends (.gitattributes).
# README-WINDOWS.txt and the batch file are kept with LF line ends in git
# and given CR LF here, for Notepad and cmd.
configure_file(contrib/windows/README-WINDOWS.txt.in
               ${PROJECT_BINARY_DIR}/windows-package/README-WINDOWS.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(contrib/windows/qxlst-nightly.bat
               ${PROJECT_BINARY_DIR}/windows-package/qxlst-nightly.bat
               @ONLY NEWLINE_STYLE CRLF)
set(QXLST_ZIP_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
set(QXLST_ZIP ${PROJECT_BINARY_DIR}/${QXLST_ZIP_NAME}.zip)
set(stage ${PROJECT_BINARY_DIR}/zip/${QXLST_ZIP_NAME})
add_custom_command(
  OUTPUT ${QXLST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip ${QXLST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/example ${stage}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${QXLST_DOC_PAGES} ${stage}/doc
  COMMAND ${CMAKE_STRIP} -o ${stage}/qxlst.exe $<TARGET_FILE:qxlst>
  COMMAND ${CMAKE_COMMAND} -E copy README.md ${stage}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy
          ${PROJECT_BINARY_DIR}/windows-package/README-WINDOWS.txt
          ${stage}/README-WINDOWS.txt
  COMMAND ${CMAKE_COMMAND} -E copy LICENSE ${stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy doc/qxlst-listing.schema.json
          ${stage}/qxlst-listing.schema.json
  COMMAND ${CMAKE_COMMAND} -E copy examples/QXLST.CFG examples/UPLOADS.LST
          examples/HEADER.ANS examples/FOOTER.ANS
          ${PROJECT_BINARY_DIR}/windows-package/qxlst-nightly.bat
          ${stage}/example
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${QXLST_ZIP} --format=zip
          ${QXLST_ZIP_NAME}
  DEPENDS qxlst README.md LICENSE doc/qxlst-listing.schema.json
          ${QXLST_DOC_PAGES}
          examples/QXLST.CFG examples/UPLOADS.LST
          examples/HEADER.ANS examples/FOOTER.ANS
          ${PROJECT_BINARY_DIR}/windows-package/README-WINDOWS.txt
          ${PROJECT_BINARY_DIR}/windows-package/qxlst-nightly.bat
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)
add_custom_target(qxlst_zip DEPENDS ${QXLST_ZIP})

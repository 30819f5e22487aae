# The Windows downloads, made with every build of the windows preset: the
# installer (NSIS, the "installer" target) and the portable zip (the
# "portable" target), both carrying the program without its symbol tables,
# as the Debian package does; and the installer's test under Wine.
if(NOT TARGET korvel-companion)
  return()
endif()

find_program(KV_MAKENSIS makensis)
if(NOT KV_MAKENSIS)
  message(FATAL_ERROR "makensis not found: run bash scripts/windows-deps.sh, which installs Debian's nsis")
endif()

set(kv_download_name WayloomCompanion-${PROJECT_VERSION})
set(kv_shipped_dir ${PROJECT_BINARY_DIR}/shipped)
set(kv_shipped_program ${kv_shipped_dir}/korvel-companion.exe)
add_custom_command(OUTPUT ${kv_shipped_program}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_shipped_dir}
  COMMAND ${CMAKE_STRIP} -o ${kv_shipped_program} $<TARGET_FILE:korvel-companion>
  DEPENDS korvel-companion
  COMMENT "Stripping korvel-companion.exe for the downloads"
  VERBATIM)

# The installer, with the program's icon and the side picture of its last
# page (both made by scripts/make-windows-icon.sh).
set(kv_installer ${PROJECT_BINARY_DIR}/${kv_download_name}-setup.exe)
set(kv_installer_script ${PROJECT_SOURCE_DIR}/data/windows/installer.nsi)
set(kv_icon ${PROJECT_SOURCE_DIR}/data/icons/wayloom.ico)
set(kv_side_picture ${PROJECT_SOURCE_DIR}/data/windows/installer-side.bmp)
set(kv_nsis_defines
  -DVERSION=${PROJECT_VERSION}
  -DVERSION4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0
  -DPROGRAM=${kv_shipped_program}
  -DOUTFILE=${kv_installer}
  -DWEB_DOMAIN=${KV_WEB_DOMAIN}
  -DICON=${kv_icon}
  -DSIDE_PICTURE=${kv_side_picture})
set(kv_installer_inputs ${kv_shipped_program} ${kv_installer_script} ${kv_icon} ${kv_side_picture})
add_custom_command(OUTPUT ${kv_installer}
  # -WX: a warning (an unused function, a wrong option) fails the build.
  COMMAND ${KV_MAKENSIS} -V2 -WX ${kv_nsis_defines} ${kv_installer_script}
  DEPENDS ${kv_installer_inputs}
  COMMENT "Making ${kv_download_name}-setup.exe"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${kv_installer})

# The portable zip: one folder with the program and a short README.
set(kv_portable_zip ${PROJECT_BINARY_DIR}/${kv_download_name}-portable.zip)
set(kv_portable_stage ${PROJECT_BINARY_DIR}/portable)
set(kv_portable_folder "Wayloom Companion")
configure_file(data/windows/README.txt ${kv_portable_stage}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${kv_portable_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kv_portable_folder} ${kv_portable_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_portable_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${kv_shipped_program} README.txt ${kv_portable_folder}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${kv_portable_zip} --format=zip ${kv_portable_folder}
  WORKING_DIRECTORY ${kv_portable_stage}
  DEPENDS ${kv_shipped_program} ${kv_portable_stage}/README.txt
  COMMENT "Making ${kv_download_name}-portable.zip"
  VERBATIM)
add_custom_target(portable ALL DEPENDS ${kv_portable_zip})

if(KV_BUILD_TESTS)
  # Its own Wine prefix: the test installs, starts and uninstalls there,
  # apart from the prefix the other tests share.
  add_test(NAME installer_test
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/windows/installer_test.py
      --wine ${KV_WINE} --installer ${kv_installer} --version ${PROJECT_VERSION}
      --prefix ${PROJECT_BINARY_DIR}/installer-prefix)
  set_tests_properties(installer_test PROPERTIES
    LABELS "integration;windows" TIMEOUT 300
    ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endif()

# Installs the build into a fresh prefix and checks that the desktop finds
# what it needs there: both programs and the review sheet's own one, the menu
# entry, its icons, the images, the manual pages, the copyright and changelog
# files, the stand-in of the host and the drug reference.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(f bin/kavenor bin/kavenor-tool libexec/kavenor-review share/applications/kavenor.desktop
          share/icons/hicolor/48x48/apps/kavenor.png share/icons/hicolor/128x128/apps/kavenor.png
          share/icons/hicolor/256x256/apps/kavenor.png share/icons/hicolor/scalable/apps/kavenor.svg
          share/kavenor/imgs/editor_icon.ico
          share/kavenor/imgs/inst_icon.png share/kavenor/imgs/fb_icon.png
          share/kavenor/imgs/bmc_icon.png share/kavenor/imgs/tg_icon.png
          share/kavenor/imgs/icon.png share/man/man1/kavenor.1.gz share/man/man1/kavenor-tool.1.gz
          share/doc/kavenor/copyright share/doc/kavenor/changelog.gz
          share/kavenor/host/kavenor_runner.py
          share/kavenor/host/tarvo_tools/__init__.py share/kavenor/host/tarvo_tools/tarvo_calc.py
          share/kavenor/host/tarvo_tools/tarvo_utils.py
          share/kavenor/host/tarvo_tools/list_generator.py
          share/kavenor/host/tarvo_tools/source_dict.py
          share/kavenor/reference/drugs.json)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The stand-in package must never land where Python looks for packages.
file(GLOB_RECURSE on_python_path "${PREFIX}/*-packages/*" "${PREFIX}/*.pth")
if(on_python_path)
  message(FATAL_ERROR "installed on a Python path: ${on_python_path}")
endif()
file(READ "${PREFIX}/share/applications/kavenor.desktop" desktop)
foreach(line "Exec=kavenor" "Icon=kavenor" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  # Hints count too: two main categories, for one, only give a hint, and
  # the menus then show the entry twice.
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/kavenor.desktop"
                  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop entry does not validate: ${said}")
  endif()
endif()
# The copyright file names the holder that line 1 of every module names.
file(READ "${PREFIX}/share/doc/kavenor/copyright" copyright)
string(FIND "${copyright}" "Copyright: ${RIGHTS_HOLDER}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "copyright file does not name ${RIGHTS_HOLDER}")
endif()
# The tool's manual page carries the help of each of its commands.
execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/kavenor-tool.1.gz" OUTPUT_VARIABLE page)
foreach(section ".SS build" ".SS dosing" ".SS keygen" "[\\-\\-out ФАЙЛ]")
  string(FIND "${page}" "${section}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "kavenor-tool's manual page lacks ${section}")
  endif()
endforeach()
# The installed tool runs from its new place, and finds review's program
# there.
execute_process(COMMAND "${PREFIX}/bin/kavenor-tool" --help RESULT_VARIABLE ran OUTPUT_QUIET)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "installed kavenor-tool does not run")
endif()
execute_process(COMMAND "${PREFIX}/bin/kavenor-tool" review --help RESULT_VARIABLE ran
                OUTPUT_VARIABLE help ERROR_VARIABLE said)
if(NOT ran EQUAL 0 OR NOT help MATCHES "kavenor-tool review")
  message(FATAL_ERROR "installed kavenor-tool review does not run: ${said}")
endif()
file(REMOVE_RECURSE "${PREFIX}")

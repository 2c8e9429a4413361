# Installs the build into a fresh prefix and checks that the desktop finds
# what it needs there: both programs, the menu entry, its icon, the images.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(f bin/kavenor bin/kavenor-tool share/applications/kavenor.desktop
          share/icons/hicolor/256x256/apps/kavenor.png share/kavenor/imgs/editor_icon.ico
          share/kavenor/imgs/inst_icon.png share/kavenor/imgs/fb_icon.png
          share/kavenor/imgs/bmc_icon.png share/kavenor/imgs/tg_icon.png
          share/kavenor/imgs/icon.png share/kavenor/host/kavenor_runner.py
          share/kavenor/host/tarvo_tools/__init__.py share/kavenor/host/tarvo_tools/tarvo_calc.py
          share/kavenor/host/tarvo_tools/tarvo_utils.py
          share/kavenor/host/tarvo_tools/list_generator.py
          share/kavenor/host/tarvo_tools/source_dict.py)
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
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/kavenor.desktop"
                  RESULT_VARIABLE valid)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR "desktop entry does not validate")
  endif()
endif()
# The installed tool runs from its new place.
execute_process(COMMAND "${PREFIX}/bin/kavenor-tool" --help RESULT_VARIABLE ran OUTPUT_QUIET)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "installed kavenor-tool does not run")
endif()
file(REMOVE_RECURSE "${PREFIX}")

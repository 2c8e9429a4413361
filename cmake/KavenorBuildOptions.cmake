# Build hygiene shared by every target: one warnings target, warnings as
# errors on request (CI), and an address + undefined behaviour sanitizer build.

option(KAVENOR_WERROR "Treat compiler warnings as errors" OFF)
option(KAVENOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(kavenor_warnings INTERFACE)
target_compile_options(kavenor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
                                                  -Wnon-virtual-dtor -Woverloaded-virtual
                                                  -Wno-missing-field-initializers)
if(KAVENOR_WERROR)
  target_compile_options(kavenor_warnings INTERFACE -Werror)
endif()
if(KAVENOR_SANITIZE)
  target_compile_options(kavenor_warnings INTERFACE -fsanitize=address,undefined
                                                    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kavenor_warnings INTERFACE -fsanitize=address,undefined)
endif()

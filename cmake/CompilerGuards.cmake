# Warnings for everything we compile, optionally fatal, and an optional sanitizer build.
#
# -DKESTREL_WERROR=ON turns every warning into an error (scripts/test.sh builds that way).
# -DKESTREL_SANITIZE="address;undefined" builds and links every target with those sanitizers; use a
# build folder of its own (build-asan), as the instrumented objects share nothing with a normal build.
option(KESTREL_WERROR "Treat compiler warnings as errors" OFF)
set(KESTREL_SANITIZE "" CACHE STRING "Sanitizers to build with, a list such as address;undefined")

# Options structs are filled with designated initialisers that name only what differs from the
# defaults; g++ 12 would warn about every member left out.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(KESTREL_WERROR)
  add_compile_options(-Werror)
endif()

if(KESTREL_SANITIZE)
  list(JOIN KESTREL_SANITIZE "," kestrel_sanitizers)
  add_compile_options("-fsanitize=${kestrel_sanitizers}" -fno-omit-frame-pointer)
  add_link_options("-fsanitize=${kestrel_sanitizers}")
  message(STATUS "Sanitizers: ${kestrel_sanitizers}")
endif()

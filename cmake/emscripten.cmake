# Builds the conversion as WebAssembly with Debian's emscripten, and runs what
# it builds under Debian's node:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
# (or the preset "web"). The window and the benchmarks are left out.

# Node runs the tests. Not emcmake's `node --experimental-wasm-threads`, which
# node 20 refuses; and without the global fetch of node 18 and later, which
# this emscripten's programs would use to fetch their .wasm by path.
find_program(KORVEL_NODE NAMES nodejs node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_NODE} --no-experimental-fetch)

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# A node that is not Debian's does not look in Debian's module folder, where
# the linker's JavaScript passes find acorn.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs)

# Exceptions as WebAssembly's own: without them every refusal would reach
# JavaScript as a bare number, on compile and link alike.
# The page is downloaded whole, so its module is optimised for size, across
# the library too: some 15 % smaller gzipped than -O3, at some 10 % of its
# conversion speed, which stays well within its bound of the native programs'.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -flto")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of a release build: for size")
# Memory that grows as a test or a large list needs it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -flto -sALLOW_MEMORY_GROWTH=1")

set(KORVEL_BUILD_WINDOW OFF CACHE BOOL "" FORCE)
set(KORVEL_BUILD_BENCH OFF CACHE BOOL "" FORCE)

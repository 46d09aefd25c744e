# Debian packages the build links against (tools/setup.sh installs them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)

# Dear ImGui's SDL2 and OpenGL2 backends are not in libimgui.a: libimgui-dev
# ships them as sources (its examples' backends folder) with their headers in
# <imgui>/backends. The platform builds them as a library of their own.
set(IMGUI_BACKENDS_INCLUDE_DIR ${IMGUI_INCLUDEDIR}/backends)
set(IMGUI_BACKEND_SOURCES)
foreach(backend imgui_impl_sdl imgui_impl_opengl2)
  find_file(IMGUI_${backend}_SOURCE ${backend}.cpp
    PATHS ${IMGUI_PREFIX}/share/doc/libimgui-dev/examples/backends ${IMGUI_BACKENDS_INCLUDE_DIR}
    NO_DEFAULT_PATH)
  if(NOT IMGUI_${backend}_SOURCE)
    message(FATAL_ERROR "${backend}.cpp not found: install libimgui-dev (tools/setup.sh); "
      "the image must keep /usr/share/doc/libimgui-dev/examples")
  endif()
  list(APPEND IMGUI_BACKEND_SOURCES ${IMGUI_${backend}_SOURCE})
endforeach()

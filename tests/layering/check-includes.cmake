# The layering, checked on every #include line:
#   cmake -DROOT=<source folder> [-DEXPECTED=<file>] -P check-includes.cmake
#
# - Layers, lowest first: platform, core, media, models, framework, world,
#   actors, game; tools/ above them all. A file includes its own layer or
#   lower ones only (models may include media, not the reverse).
# - Outside platform/, no SDL (but SDL_mixer and SDL's file streams in actors/
#   and game/), OpenGL, FreeType, fontconfig, Dear ImGui or Xlib header.
# - minizip and zlib: platform/ (.x inflate), media/ (the zip layer), tools/.
#   libpng and libjpeg: platform/ and tools/. Vorbis: tools/ only.
# tests/, bench/ and fuzz/ may include anything and are not scanned.
#
# Every breach is printed as "file:line: reason" and fails the run. With
# EXPECTED, the run passes when the breaches are exactly the "file:line"
# lines of that file (the checker's own fixture).
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> [-DEXPECTED=<file>] -P check-includes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(layers platform core media models framework world actors game tools)

# Known breaches, "file|header": each should be mended in its file, then
# taken off this list.
set(known_breaches)

# rank(<folder>) -> var: the folder's place in `layers`, -1 for none.
function(layer_rank folder var)
  list(FIND layers "${folder}" rank)
  set(${var} ${rank} PARENT_SCOPE)
endfunction()

# The outside library a header belongs to, or "" for one the rules leave free.
function(library_of header var)
  set(lib "")
  if(header MATCHES "^SDL2?/SDL_mixer\\.h$|^SDL_mixer\\.h$")
    set(lib sdl_mixer)
  elseif(header MATCHES "^SDL2?/SDL_rwops\\.h$|^SDL_rwops\\.h$")
    set(lib sdl_rwops)
  elseif(header MATCHES "^SDL2?/SDL_opengl|^SDL_opengl|^GL/|^GLES|^EGL/|^KHR/")
    set(lib opengl)
  elseif(header MATCHES "^SDL2?/|^SDL[_.]|^begin_code\\.h$")
    set(lib sdl)
  elseif(header MATCHES "^ft2build\\.h$|^freetype2?/|^FT_[A-Z0-9_]+_H$|^fontconfig/")
    set(lib freetype)
  elseif(header MATCHES "^imgui|^backends/imgui|/imgui[^/]*\\.h$")
    set(lib imgui)
  elseif(header MATCHES "^zlib\\.h$|^zconf\\.h$|^minizip/|^unzip\\.h$|^zip\\.h$|^ioapi\\.h$")
    set(lib zip)
  elseif(header MATCHES "^png\\.h$|^pngconf\\.h$|^libpng|^jpeglib\\.h$|^jerror\\.h$|^jconfig\\.h$|^jmorecfg\\.h$")
    set(lib picture)
  elseif(header MATCHES "^vorbis/|^ogg/")
    set(lib vorbis)
  elseif(header MATCHES "^X11/")
    set(lib x11)
  endif()
  set(${var} ${lib} PARENT_SCOPE)
endfunction()

# Layers each library may be included from.
set(allowed_sdl platform)
set(allowed_sdl_mixer platform actors game)
set(allowed_sdl_rwops platform actors game)
set(allowed_opengl platform)
set(allowed_freetype platform)
set(allowed_imgui platform)
set(allowed_zip platform media tools)
set(allowed_picture platform tools)
set(allowed_vorbis tools)
set(allowed_x11 platform)

set(breaches "")
set(report "")
foreach(layer ${layers})
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    continue()
  endif()
  layer_rank(${layer} own_rank)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" LIST_DIRECTORIES false
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.inl"
    "${ROOT}/${layer}/*.c" "${ROOT}/${layer}/*.cc" "${ROOT}/${layer}/*.cpp")
  foreach(file ${files})
    # One list item a line; the characters CMake's lists treat specially
    # are of no use to an #include line.
    file(READ "${ROOT}/${file}" text)
    string(REGEX REPLACE "[][;\\]" "_" text "${text}")
    string(REPLACE "\n" ";" all_lines "${text}")
    set(number 0)
    foreach(line IN LISTS all_lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"]([^>\"]+)[>\"]|([A-Za-z_][A-Za-z0-9_]*))")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(NOT header)
        set(header "${CMAKE_MATCH_3}") # a macro: FreeType's FT_..._H
      endif()
      set(reason "")

      # A file of the project: by its top folder, after resolving "..".
      set(target "")
      if(quoted MATCHES "^\"")
        get_filename_component(dir "${ROOT}/${file}" DIRECTORY)
        get_filename_component(resolved "${dir}/${header}" ABSOLUTE)
        if(EXISTS "${resolved}")
          file(RELATIVE_PATH target "${ROOT}" "${resolved}")
        endif()
      endif()
      if(NOT target)
        set(target "${header}")
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      if(top STREQUAL "tests" OR top STREQUAL "bench" OR top STREQUAL "fuzz")
        set(reason "includes ${header}: test code")
      elseif(target MATCHES "/")
        layer_rank("${top}" rank)
        if(rank GREATER own_rank)
          set(reason "includes ${header}: ${top}/ is above ${layer}/")
        endif()
      endif()

      if(NOT reason)
        library_of("${header}" lib)
        if(lib)
          list(FIND allowed_${lib} ${layer} allowed)
          if(allowed EQUAL -1)
            list(JOIN allowed_${lib} "/, " where)
            set(reason "includes ${header}: ${lib} headers belong in ${where}/ only")
          endif()
        endif()
      endif()

      if(reason)
        list(FIND known_breaches "${file}|${header}" known)
        if(known EQUAL -1)
          list(APPEND breaches "${file}:${number}")
          string(APPEND report "${file}:${number}: ${reason}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH breaches count)
if(DEFINED EXPECTED)
  file(STRINGS "${EXPECTED}" expected REGEX "^[^#]")
  list(SORT expected)
  list(SORT breaches)
  if(NOT breaches STREQUAL expected)
    list(JOIN expected "\n  " want)
    message(NOTICE "found:\n${report}expected:\n  ${want}")
    message(FATAL_ERROR "the checker missed the fixture's breaches or found others")
  endif()
  message(NOTICE "${report}")
  message(STATUS "the fixture's ${count} breaches, as expected")
elseif(breaches)
  message(NOTICE "${report}")
  message(FATAL_ERROR "${count} layering breaches")
else()
  message(STATUS "layering holds")
endif()

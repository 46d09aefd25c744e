// The libzip side of bench_zip_unpack, built on its own: minizip's include
// folder, which the layers hand on, holds a zip.h of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Opens the archive, looks every name up with libzip's hashed lookup
// (zip_name_locate, flags 0), describes it (zip_stat_index, and the local
// header's extended time stamps with zip_file_extra_field_get_by_id) and, when
// `unpack`, reads it whole into `buffer` (zip_fopen_index, zip_fread); closes
// the archive. False when anything fails or an item's size disagrees.
bool LibzipFindAll(const char* path, const char* password, const std::vector<std::string>& names, bool unpack,
                   std::vector<std::uint8_t>& buffer);

} // namespace bench

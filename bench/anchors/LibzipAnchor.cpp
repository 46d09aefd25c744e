/*
 * Times libzip's way through an archive for bench_zip_unpack. It opens once, then for each name
 * does a lookup, a stat and a fetch of the local extra field, and can read the whole item into the
 * caller's buffer. It stops at the first failure and discards the archive.
 */
#include "LibzipAnchor.h"

#include <zip.h>

namespace bench {

bool LibzipFindAll(const char* path, const char* password, const std::vector<std::string>& names, bool unpack,
                   std::vector<std::uint8_t>& buffer)
{
    int error = 0;
    zip_t* zip = zip_open(path, ZIP_RDONLY, &error);
    if (!zip)
        return false;
    // The password is only used when an item is opened for reading.
    zip_set_default_password(zip, password);
    bool ok = true;
    for (const std::string& name : names) {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        zip_stat_t st;
        if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
            ok = false;
            break;
        }
        // The extended time stamps of the local header, as FindZipItem's
        // description has them (none is no failure).
        zip_uint16_t length = 0;
        // The volatile result is never read: only the cost of the lookup counts.
        volatile const zip_uint8_t* times =
            zip_file_extra_field_get_by_id(zip, static_cast<zip_uint64_t>(index), 0x5455, 0, &length, ZIP_FL_LOCAL);
        (void)times;
        if (!unpack)
            continue;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            ok = false;
            break;
        }
        zip_int64_t got = 0;
        zip_uint64_t total = 0;
        // Stops when the buffer is full or zip_fread returns 0 or less; an item larger than the
        // buffer ends at buffer.size().
        while (total < buffer.size() && (got = zip_fread(file, buffer.data() + total, buffer.size() - total)) > 0)
            total += static_cast<zip_uint64_t>(got);
        zip_fclose(file);
        // A 150-byte item with a 100-byte buffer gives total 100, so it fails here, as does a read
        // error.
        if (got < 0 || total != st.size) {
            ok = false;
            break;
        }
    }
    // Read-only, so discarding writes nothing.
    zip_discard(zip);
    return ok;
}

} // namespace bench

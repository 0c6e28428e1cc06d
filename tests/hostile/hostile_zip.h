// Zips that fight an unpacker, for package's tests: entries named out of the folder they unpack into, links, and
// entries of zeros that unpack to hundreds of MiB from a few hundred KiB. Each is written where the test says (a
// folder of its own); the zeros are made as libzip asks for them, so no entry is ever whole in memory.
#pragma once
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct HostileEntry {
    std::string name;
    std::string bytes;          // the entry's bytes, unless zeros is set
    uint64_t zeros = 0;         // this many zero bytes instead
    mode_t kind = S_IFREG;      // S_IFLNK: a symbolic link whose target is `bytes`
};

namespace hostile_zip_detail {

struct Zeros {
    uint64_t size;
    uint64_t left = 0;
};

inline zip_int64_t zeros_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    Zeros& z = *static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: z.left = z.size; return 0;
    case ZIP_SOURCE_READ: {
        const uint64_t n = std::min<uint64_t>(length, z.left);
        std::memset(data, 0, static_cast<size_t>(n));
        z.left -= n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z.size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE: delete &z; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
    default: return -1;
    }
}

}  // namespace hostile_zip_detail

// The entries as a zip at `path`, in their order, deflated fast; false when libzip refuses.
inline bool write_hostile_zip(const std::filesystem::path& path, const std::vector<HostileEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const HostileEntry& e : entries) {
        zip_source_t* source =
            e.zeros > 0 ? zip_source_function(z, hostile_zip_detail::zeros_source, new hostile_zip_detail::Zeros{e.zeros})
                        : zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            zip_discard(z);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(z, at, e.kind == S_IFLNK ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
        zip_file_set_external_attributes(z, at, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>((e.kind | 0644) << 16));
    }
    return zip_close(z) == 0;
}

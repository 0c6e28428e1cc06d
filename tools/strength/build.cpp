#include "build.h"

#include <cstdio>
#include <filesystem>

#include "fnv1a.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace {

// The compiler's words as a reader needs them: without the copy's folder, a UTF-8 locale's quotes made plain.
std::string plain(std::string text, const std::string& folder) {
    for (const std::string& from : {folder, std::string("\xe2\x80\x98"), std::string("\xe2\x80\x99")})
        for (size_t at; !from.empty() && (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), from == folder ? "" : "'");
    return text;
}

}  // namespace

Built build_mutant(const std::string& name, const std::string& text, const std::vector<std::string>& extra) {
    Built built;
    const std::string cache = kit_cache_folder();
    if (cache.empty()) {
        built.error = "no cache folder for builds: set XDG_CACHE_HOME or HOME";
        return built;
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(kit::fnv1a(name + '\0' + text)));
    // The copy's folder is named by its content, so that the flags (the folder is in -ffile-prefix-map) are the
    // same on every run and the cache serves again.
    const fs::path folder = fs::path(cache) / "strength-sources" / hash;
    const fs::path source = folder / name;
    std::string there;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec) || read_input(source.string(), there) || there != text) {
        fs::create_directories(folder, ec);
        if (std::optional<std::string> error = write_file(source, text)) {
            built.error = *error;
            return built;
        }
    }
    BuildPlan plan;
    plan.compiler = user_compiler();
    plan.flags = {"-O2", "-std=c++20", "-s", "-Wl,--build-id=none", "-ffile-prefix-map=" + folder.string() + "/="};
    plan.flags.insert(plan.flags.end(), extra.begin(), extra.end());
    plan.sources = {{source.string(), name}};
    plan.stem = "strength";
    plan.keep_refusals = true;
    built = build_cached(plan);
    if (!built.ok) built.error = kit::last_line(plain(built.error, folder.string() + "/"));
    return built;
}

/*
 * Reads the content manifest into entries, one per non-blank line, checking each as it goes: the
 * kind against a fixed set, an optional "archive:" prefix against the two known archives, the
 * path's form, and the trailing key=value options. Pictures must also have a valid size and one of
 * five extensions. Targets are kept unique regardless of case. The first bad line stops reading
 * with a "file:line: reason" message. The entry accessors parse options only when asked, giving
 * the fallback when an option is absent.
 */
#include "tools/content/Manifest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace content {

namespace {

const std::set<std::string>& Kinds()
{
    static const std::set<std::string> kinds{"picture", "skinned", "model", "sound", "music", "text", "level"};
    return kinds;
}

const std::set<std::string>& Archives()
{
    static const std::set<std::string> archives{"data.tex", "version.tex"};
    return archives;
}

// Rejects an empty path, a leading '/', any backslash, and any empty, "." or ".." part; "a//b"
// fails on its empty part, while "a/b/" passes because getline yields no trailing empty part.
bool SafePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos)
        return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

std::string ManifestEntry::Option(const std::string& key, const std::string& fallback) const
{
    const auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

// from_chars leaves value unchanged when parsing fails, so text that is not a number gives the
// fallback; a valid prefix such as "1.5x" still gives 1.5.
float ManifestEntry::FloatOption(const std::string& key, float fallback) const
{
    const std::string text = Option(key);
    float value = fallback;
    if (!text.empty())
        std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int ManifestEntry::IntOption(const std::string& key, int fallback) const
{
    const std::string text = Option(key);
    int value = fallback;
    if (!text.empty())
        std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Both numbers must fill their halves exactly and lie in 1..4096: "64x32" gives 64 and 32, but
// "64x" and "64x32x" fail. width may be written even when the result is false.
bool ManifestEntry::Size(int& width, int& height) const
{
    const std::string text = Option("size");
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    const auto a = std::from_chars(text.data(), text.data() + x, width);
    const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    return a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() &&
           b.ptr == text.data() + text.size() && width > 0 && height > 0 && width <= 4096 && height <= 4096;
}

std::string ManifestEntry::GameName() const
{
    if (!archive.empty())
        return path;
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// Only a dot after the last slash counts, so "a.b/c" gives "" and "pics/Sky.TGA" gives ".tga".
std::string ManifestEntry::Extension() const
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool ReadManifest(const std::string& file, std::vector<ManifestEntry>& entries, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    // Cleared only once the file opens; entries read before a failing line stay in the vector.
    entries.clear();
    std::set<std::string> targets;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // A '#' cuts the rest of the line, and a line left blank is skipped when no kind can be
        // read.
        const auto hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        std::istringstream fields(text);
        ManifestEntry entry;
        std::string target;
        if (!(fields >> entry.kind))
            continue;
        auto fail = [&](const std::string& why) {
            error = file + ":" + std::to_string(line) + ": " + why;
            return false;
        };
        if (!(fields >> target >> entry.recipe))
            return fail("expected kind, target and recipe");
        if (!Kinds().count(entry.kind))
            return fail("unknown kind '" + entry.kind + "'");
        // Only the first colon splits, so a later colon stays in the path, where SafePath does not
        // reject it.
        const auto colon = target.find(':');
        if (colon != std::string::npos) {
            entry.archive = target.substr(0, colon);
            entry.path = target.substr(colon + 1);
            if (!Archives().count(entry.archive))
                return fail("unknown archive '" + entry.archive + "'");
        } else {
            entry.path = target;
        }
        if (!SafePath(entry.path))
            return fail("target '" + target + "' must be a relative path with '/' between folders");
        std::string option;
        while (fields >> option) {
            const auto equals = option.find('=');
            // "=x" is rejected, "k=" gives an empty value, and a repeated key keeps its last
            // value.
            if (equals == std::string::npos || equals == 0)
                return fail("option '" + option + "' is not key=value");
            entry.options[option.substr(0, equals)] = option.substr(equals + 1);
        }
        if (entry.kind == "picture") {
            int w = 0, h = 0;
            if (!entry.Size(w, h))
                return fail("a picture needs size=WxH");
            const std::string ext = entry.Extension();
            if (ext != ".dds" && ext != ".tga" && ext != ".jpg" && ext != ".png" && ext != ".s3d")
                return fail("a picture ends in .dds, .tga, .jpg, .png or .s3d");
        }
        // Lower-cased so "data.tex:A.tga" and "data.tex:a.tga" clash; disk files get keys with a
        // leading ':', kept apart from archive items.
        std::string key = entry.archive + ":" + entry.path;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!targets.insert(key).second)
            return fail("'" + target + "' is listed twice");
        entry.line = line;
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace content

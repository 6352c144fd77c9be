#include "graphics/sprites/wsd_reader.h"

#include "foundation/core/stream.h"
#include "graphics/sprites/specifier.h"

namespace {

// The name of a section header line: "[" first and the first "]" at position 2 or later. Anything
// after the "]" is ignored.
bool HeaderName(const std::u16string& line, std::u16string_view& name) {
    if (line.empty() || line[0] != u'[') return false;
    const size_t close = line.find(u']');
    if (close == std::u16string::npos || close < 2) return false;
    name = std::u16string_view(line).substr(1, close - 1);
    return true;
}

}  // namespace

bool TWsdReader::Open(TStream& stream) {
    Clear();
    if (stream.IsEof()) return true;
    for (;;) {
        const uint32_t before = stream.Tell();
        std::u16string line;
        stream.ReadLine(line);
        lines_.push_back(std::move(line));
        if (stream.IsEof()) break;
        // A stream that neither moves nor reports its end would otherwise add empty lines for ever.
        if (stream.Tell() == before) break;
    }
    IndexLines();
    return true;
}

void TWsdReader::IndexLines() {
    // The same walk a lookup would make from the top: a header switches the current section (a
    // section may come back later and adds to its keys), key lines before the first header belong to
    // no section, and the first line that gives a key wins.
    KeyIndex* current = nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::u16string& line = lines_[i];
        if (line.empty()) continue;
        std::u16string_view name;
        if (HeaderName(line, name)) {
            current = &index_[std::u16string(name)];
            continue;
        }
        if (!current) continue;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos || equals < 1) continue;
        current->emplace(line.substr(0, equals), i);
    }
}

void TWsdReader::Clear() {
    lines_.clear();
    section_.clear();
    index_.clear();
}

bool TWsdReader::SetSection(std::u16string_view name) {
    section_ = name;
    return true;
}

std::u16string TWsdReader::GetString(std::u16string_view key, std::u16string_view fallback) {
    const auto section = index_.find(section_);
    if (section == index_.end()) return std::u16string(fallback);
    const auto found = section->second.find(std::u16string(key));
    if (found == section->second.end()) return std::u16string(fallback);
    const std::u16string& line = lines_[found->second];
    return line.substr(key.size() + 1);
}

bool TWsdReader::HasSection(std::u16string_view name) const {
    const auto section = index_.find(std::u16string(name));
    return section != index_.end() && !section->second.empty();
}

int32_t TWsdReader::GetInt(std::u16string_view key, int32_t fallback) {
    const std::u16string value = GetString(key, u"");
    if (value.empty()) return fallback;
    return ParseNumberBase0(value);
}

int32_t TWsdReader::GetFields(std::u16string_view key, std::vector<std::u16string>& list) {
    const std::u16string value = GetString(key, u"");
    if (value.empty()) return 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(u',', start);
        if (comma == std::u16string::npos) {
            list.push_back(value.substr(start));
            break;
        }
        list.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return static_cast<int32_t>(list.size());
}

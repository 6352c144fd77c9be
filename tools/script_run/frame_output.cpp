/*
 * Picks frames from a written list and saves pictures as numbered PNG files. TFrameSelection turns
 * the list into inclusive ranges that Contains searches; TFrameWriter creates its folder in
 * Prepare, and Write then stores pictures there. Failures reach the caller as false with a
 * message.
 */
#include "tools/script_run/frame_output.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "tools/demo_support/demo_support.h"

namespace {

// Takes only a plain decimal number that fills the whole text: "5x", "+5" and values beyond 32
// bits are refused.
bool ParseFrame(std::string_view text, uint32_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

}  // namespace

bool TFrameSelection::Parse(std::string_view list, std::string& error) {
    all_ = false;
    last_ = false;
    ranges_.clear();
    // Set in advance so that each early return below reports it.
    error = "--png-frames needs a list such as 0,5,10-20,30-,last";
    if (list.empty()) return false;
    size_t start = 0;
    // The <= gives a trailing comma its empty last item, so "5," is refused.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        start = comma + 1;
        if (item == "last") {
            last_ = true;
            continue;
        }
        const size_t dash = item.find('-');
        TRange range{};
        if (dash == std::string_view::npos) {
            if (!ParseFrame(item, range.first)) return false;
            range.last = range.first;
        } else {
            if (!ParseFrame(item.substr(0, dash), range.first)) return false;
            const std::string_view tail = item.substr(dash + 1);
            if (tail.empty()) {
                range.last = std::numeric_limits<uint32_t>::max();
            } else if (!ParseFrame(tail, range.last) || range.last < range.first) {
                return false;
            }
        }
        ranges_.push_back(range);
    }
    error.clear();
    return true;
}

// A "last" item has no effect here, since a frame number alone does not show that it is the final
// one.
bool TFrameSelection::Contains(uint32_t frame) const {
    if (all_) return true;
    for (const TRange& range : ranges_) {
        if (frame >= range.first && frame <= range.last) return true;
    }
    return false;
}

bool TFrameWriter::Prepare(std::string& error) const {
    std::error_code failure;
    std::filesystem::create_directories(folder_, failure);
    // Checked instead of the creation result, which is also false when the folder already exists.
    if (std::filesystem::is_directory(folder_, failure)) return true;
    error = "cannot make the folder " + folder_;
    return false;
}

std::string TFrameWriter::PathOf(uint32_t frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03u.png", frame);
    return (std::filesystem::path(folder_) / name).string();
}

bool TFrameWriter::Write(uint32_t frame, const std::vector<uint32_t>& pixels, int width, int height,
                         std::string& error) const {
    const std::string path = PathOf(frame);
    const std::string part = path + ".part";
    std::error_code failure;
    // The picture goes to the ".part" name first, so the final name is taken only after the whole
    // picture has been written.
    if (pixels.size() == static_cast<size_t>(width) * height && demo::WritePng(part, pixels, width, height)) {
        std::filesystem::rename(part, path, failure);
        if (!failure) return true;
    }
    std::filesystem::remove(part, failure);
    error = "cannot write frame " + std::to_string(frame) + " as " + path;
    return false;
}

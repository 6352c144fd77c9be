/*
 * Serves strings and icons by id from one process-wide table, built on first use. The table's
 * constructor draws the icons; strings arrive through RegisterString. Lookups and registrations
 * take the table's mutex, and strings are copied out under it.
 */
#include "platform/resources/resources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct IconPair {
    IconImage large;
    IconImage small;
};

// The programs' icons are drawn here rather than stored: a rose disc with a white heart for the
// game, a teal disc with a yellow star for the bonus program.
bool InHeart(double x, double y) {
    // Points inside the implicit heart curve give a value of at most 0; y grows upwards here.
    double a = x * x + y * y - 1.0;
    return a * a * a - x * x * y * y * y <= 0.0;
}

bool InStar(double x, double y) {
    const double pi = 3.14159265358979323846;
    // The quarter turn puts a tip at the top, as rows grow downwards.
    double angle = std::atan2(y, x) + pi / 2;
    double radius = std::sqrt(x * x + y * y);
    // Adding 4 pi keeps fmod's argument positive. Halfway between tips the sector is 0.5 and the
    // edge falls to 0.45.
    double sector = std::fmod(angle + 4 * pi, 2 * pi / 5) / (2 * pi / 5);  // 0..1 within one point
    double edge = 0.45 + 0.55 * std::fabs(sector - 0.5) * 2;               // outer tips at sector 0 and 1
    return radius <= edge * 0.95;
}

IconImage DrawIcon(int size, uint32_t disc, uint32_t mark, bool heart) {
    IconImage icon;
    icon.width = icon.height = size;
    icon.argb.assign(static_cast<size_t>(size) * size, 0);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Maps pixel centres to -1..1: at size 16, column 0 gives -0.9375. Pixels outside the
            // disc keep 0, fully transparent.
            double x = (px + 0.5) / size * 2 - 1;
            double y = (py + 0.5) / size * 2 - 1;
            if (x * x + y * y > 1.0) continue;
            uint32_t color = disc;
            // The heart's y is negated because its curve points up while rows run down.
            if (heart ? InHeart(x * 1.6, -(y * 1.6) + 0.25) : InStar(x * 1.3, y * 1.3)) color = mark;
            icon.argb[static_cast<size_t>(py) * size + px] = color;
        }
    }
    return icon;
}

struct Table {
    std::mutex mutex;
    std::map<int, std::u16string> strings;
    std::map<int, IconPair> icons;

    Table() {
        icons[kGameIconId] = {DrawIcon(32, 0xFFD94A7A, 0xFFFFFFFF, true),
                              DrawIcon(16, 0xFFD94A7A, 0xFFFFFFFF, true)};
        icons[kBonusIconId] = {DrawIcon(32, 0xFF2A9D8F, 0xFFF4D35E, false),
                               DrawIcon(16, 0xFF2A9D8F, 0xFFF4D35E, false)};
    }
};

Table& T() {
    static Table table;
    return table;
}

}  // namespace

bool FindString(int id, std::u16string* out) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto it = t.strings.find(id);
    if (it == t.strings.end()) return false;
    if (out) *out = it->second;
    return true;
}

int32_t LoadString(int id, char16_t* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    std::u16string text;
    // FindString copies under the lock, so the rest works on a private string.
    if (!FindString(id, &text)) {
        buffer[0] = 0;
        return 0;
    }
    // "hello" with size 4 stores three units and the terminator, and answers 3.
    size_t length = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, length);
    buffer[length] = 0;
    return static_cast<int32_t>(length);
}

void RegisterString(int id, std::u16string text) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    t.strings[id] = std::move(text);
}

// The pointer outlives the lock: icons are written only in the constructor, and map entries do not
// move.
const IconImage* FindIcon(int id, bool small) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto it = t.icons.find(id);
    if (it == t.icons.end()) return nullptr;
    return small ? &it->second.small : &it->second.large;
}

}  // namespace platform

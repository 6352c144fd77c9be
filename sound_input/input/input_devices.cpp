#include "sound_input/input/input_devices.h"

#include <algorithm>
#include <optional>

#include "platform/input/input.h"

namespace {

namespace input = platform::input;

struct DeviceEntry {
    bool present = false;
    // The platform's enumeration index of a joystick; -1 for the keyboard.
    int joystickIndex = -1;
    std::u16string productName;
    int32_t buttonCount = 0;
};

struct DeviceTable {
    std::array<DeviceEntry, TInputDevices::kMaxEntries> entries{};
    int32_t count = 0;
    platform::WindowHandle window = nullptr;
};

DeviceTable& Table() {
    static DeviceTable table;
    return table;
}

// The entry at `index` when it was filled, else null.
const DeviceEntry* EntryAt(int index) {
    DeviceTable& table = Table();
    if (index < 0 || index >= table.count) return nullptr;
    const DeviceEntry& entry = table.entries[static_cast<size_t>(index)];
    return entry.present ? &entry : nullptr;
}

// Adds an entry while there is room; a full table ignores further devices.
bool AddEntry(const DeviceEntry& entry) {
    DeviceTable& table = Table();
    if (table.count >= TInputDevices::kMaxEntries) return false;
    table.entries[static_cast<size_t>(table.count)] = entry;
    table.entries[static_cast<size_t>(table.count)].present = true;
    ++table.count;
    return true;
}

void ClearTable() {
    DeviceTable& table = Table();
    table.entries.fill(DeviceEntry{});
    table.count = 0;
}

// Opens the attached joysticks in enumeration order. One that cannot be opened is skipped; one that
// refuses the axis range or dead zone on X or Y ends the enumeration, as its driver is not usable
// with the pads' axis law and the ones after it are not tried.
void AddJoysticks(platform::WindowHandle window) {
    input::JoystickProperties properties;
    properties.rangeMin = -TInputDevices::kAxisRange;
    properties.rangeMax = TInputDevices::kAxisRange;
    properties.deadZone = TInputDevices::kDeadZone;
    const int attached = input::JoystickCount();
    for (int index = 0; index < attached; ++index) {
        // A full table takes no more devices; do not open what would not be kept.
        if (Table().count >= TInputDevices::kMaxEntries) return;
        const std::optional<input::JoystickInfo> info = input::GetJoystickInfo(index);
        if (!info) continue;
        const input::JoystickOpen opened = input::OpenJoystick(index, window, properties);
        if (opened == input::JoystickOpen::RangeRejected) return;
        if (opened != input::JoystickOpen::Opened) continue;
        DeviceEntry entry;
        entry.joystickIndex = index;
        entry.productName = info->name;
        entry.buttonCount = info->buttons;
        AddEntry(entry);
    }
}

// Lost or unacquired input is acquired again; the read that saw it fails all the same.
bool NeedsAcquire(input::DeviceResult result) {
    return result == input::DeviceResult::Lost || result == input::DeviceResult::NotAcquired;
}

}  // namespace

int TInputDevices::objectCount_ = 0;

TInputDevices::TInputDevices() {
    if (objectCount_++ == 0) Free();
}

TInputDevices::~TInputDevices() {
    --objectCount_;
}

int TInputDevices::Init(TInstanceHandle /*instance*/, platform::WindowHandle window) {
    // Filling an already filled table would keep devices twice.
    if (Table().count > 0) Free();
    Table().window = window;
    if (!input::OpenKeyboard(window)) return 0;
    DeviceEntry keyboard;
    keyboard.productName = u"Keyboard";
    AddEntry(keyboard);
    AddJoysticks(window);
    return 1;
}

void TInputDevices::Free() {
    input::CloseDevices();
    ClearTable();
}

bool TInputDevices::Acquire(int entry) {
    const DeviceEntry* device = EntryAt(entry);
    if (!device) return false;
    if (device->joystickIndex < 0) return input::AcquireKeyboard();
    return input::AcquireJoystick(device->joystickIndex);
}

int TInputDevices::ReadKeyboard(uint8_t* buffer) {
    const DeviceEntry* keyboard = EntryAt(kKeyboardEntry);
    if (!keyboard) return 1;
    if (!buffer) return 0;
    const input::DeviceResult result = input::ReadKeyboardState(buffer);
    if (result == input::DeviceResult::Ok) return 1;
    if (NeedsAcquire(result)) input::AcquireKeyboard();
    return 0;
}

int TInputDevices::PollJoystick(int entry, TJoystickState* state) {
    const DeviceEntry* device = EntryAt(entry);
    if (!device || device->joystickIndex < 0 || !state) return 0;
    input::JoystickState read;
    const input::DeviceResult result = input::PollJoystick(device->joystickIndex, read);
    if (result != input::DeviceResult::Ok) {
        if (NeedsAcquire(result)) input::AcquireJoystick(device->joystickIndex);
        return 0;
    }
    state->x = read.lX;
    state->y = read.lY;
    state->z = read.lZ;
    state->rx = read.lRx;
    state->ry = read.lRy;
    state->rz = read.lRz;
    std::copy(std::begin(read.rglSlider), std::end(read.rglSlider), state->sliders.begin());
    std::copy(std::begin(read.rgdwPOV), std::end(read.rgdwPOV), state->pointOfView.begin());
    std::copy(std::begin(read.rgbButtons), std::end(read.rgbButtons), state->buttons.begin());
    return 1;
}

int TInputDevices::GetButtonCount(int entry) {
    const DeviceEntry* device = EntryAt(entry);
    return device ? device->buttonCount : 0;
}

std::u16string TInputDevices::GetProductName(int entry) {
    const DeviceEntry* device = EntryAt(entry);
    return device ? device->productName : std::u16string();
}

int TInputDevices::GetDeviceCount() {
    return Table().count;
}

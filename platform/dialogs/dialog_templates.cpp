// The table of dialog templates by id (DialogBox and CreateDialog find theirs here). Registrations
// may come from any thread; a template is copied in and kept at a fixed address until replaced.

#include <map>
#include <memory>
#include <mutex>

#include "platform/dialogs/dialog.h"

namespace platform {
namespace {

struct Templates {
    std::mutex mutex;
    std::map<int, std::unique_ptr<DialogTemplate>> byId;
};

Templates& Table() {
    static Templates table;
    return table;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.byId.find(id);
    return it == t.byId.end() ? nullptr : it->second.get();
}

void RegisterDialogTemplate(int id, const DialogTemplate& dialogTemplate) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.byId[id] = std::make_unique<DialogTemplate>(dialogTemplate);
}

bool RemoveDialogTemplate(int id) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.byId.erase(id) > 0;
}

}  // namespace platform

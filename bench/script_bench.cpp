// Interpreter speed: one arithmetic loop, "a[i % 16] = a[i % 16] + i" for i from 0 below N, run by a
// script thread on a bare host (no engine: the memory and the script bank alone) beside the same loop
// in Lua 5.4. Both report loop iterations per second ("items_per_second") and virtual-machine
// instructions per second ("ops/s"); the ratio of the two items figures is the interpreter's cost
// against Lua's.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/pictures/file_manager.h"
#include "platform/files/files.h"
#include "script/vm/script_bank.h"
#include "script/vm/script_thread.h"
#include "script/vm/variable_memory.h"
#include "tools/script_asm/assembler.h"

#ifdef TESSALY_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int32_t kLoopCount = 100000;

// The loop as the script compiler would write it: every operand pushed, the element reference
// subscripted in place, the assignment's result dropped. The variables live in the game area so that
// the memory's reset puts them back before each run.
const char kListing[] = R"(
int game i
int game a[16]
label START
    push i
    push.i 0
    set
    drop
loop:
    push i
    push.i 100000
    lt
    jz @done
    push a
    push i
    push.i 16
    mod
    index
    push a
    push i
    push.i 16
    mod
    index
    push i
    add
    set
    drop
    push i
    push i
    inc
    set
    drop
    jmp @loop
done:
)";
// Instructions one pass of the loop executes, from "loop:" to its "jmp".
constexpr int64_t kOpsPerIteration = 24;

// Serves the thread when nothing of the engine is there: the loop never yields or warns.
class TBareHost : public TScriptHost {
  public:
    void Warning(int32_t code, std::u16string_view) override {
        std::fprintf(stderr, "script warning 0x%04x\n", static_cast<unsigned>(code));
    }
    void OutputText(Thread&, std::u16string_view) override {}
    void DebugPrint(std::u16string_view) override {}
    void PassReadMark(Thread&, int32_t) override {}
    bool RequestSnapshot(int32_t) override { return false; }
    void CallHook(int32_t, int32_t, const int32_t*) override {}
};

// The assembled listing in a folder of its own, reached through a file manager as the engine reaches
// its data.
struct ScriptFiles {
    std::filesystem::path folder;
    TFileManager files;
    bool ready = false;

    ScriptFiles() {
        folder =
            std::filesystem::temp_directory_path() / ("tessaly-script-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        TAssembledScript assembled;
        std::string error;
        if (!AssembleListing(kListing, "loop.q8s", assembled, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        std::ofstream(folder / "loop.q8", std::ios::binary) << assembled.Script;
        std::ofstream(folder / "loop.q8m", std::ios::binary) << assembled.Memory;
        files.SetBaseFolder(platform::FromHostPath(folder.string()));
        ready = true;
    }
    ~ScriptFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_ScriptThreadLoop(benchmark::State& state) {
    ScriptFiles files;
    gMemory memory;
    if (!files.ready || !memory.LoadDefinition(u"loop.q8m")) {
        state.SkipWithError("the loop script could not be written or its memory loaded");
        return;
    }
    ScriptBank bank;
    TBareHost host;
    // A cursor held for the whole run keeps the file in the bank, so no pass loads it again.
    std::unique_ptr<TScriptCursor> keep = bank.Open(u"loop.q8");
    for (auto _ : state) {
        memory.Reset();
        Thread thread(&bank, &memory, &host, nullptr);
        if (!thread.Start(0, u"loop.q8", u"START", 0)) {
            state.SkipWithError("the loop script did not start");
            return;
        }
        // The loop never yields: one Execute runs it to the end of the code.
        const bool yielded = thread.Execute();
        benchmark::DoNotOptimize(yielded);
    }
    bank.Release(std::move(keep));
    if (memory.GetInt(u"i", 0) != kLoopCount) state.SkipWithError("the loop did not run to its end");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    state.counters["ops/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kLoopCount * kOpsPerIteration),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptThreadLoop)->Unit(benchmark::kMillisecond);

#ifdef TESSALY_HAVE_LUA

// The same loop in Lua: once with locals, as a Lua programmer writes it, and once with globals, which
// like the script's variables are looked up by the machine at every use.
const char kLuaLoops[] = R"(
function loop_locals(n)
    local a = {}
    for k = 0, 15 do a[k] = 0 end
    local i = 0
    while i < n do
        a[i % 16] = a[i % 16] + i
        i = i + 1
    end
    return i
end
function loop_globals(n)
    a = {}
    for k = 0, 15 do a[k] = 0 end
    i = 0
    while i < n do
        a[i % 16] = a[i % 16] + i
        i = i + 1
    end
    return i
end
)";

int64_t gLuaInstructions = 0;
void CountInstruction(lua_State*, lua_Debug*) {
    ++gLuaInstructions;
}

// Lua instructions executed by one call of the function with n.
int64_t CountLuaInstructions(lua_State* lua, const char* function, int32_t n) {
    gLuaInstructions = 0;
    lua_sethook(lua, &CountInstruction, LUA_MASKCOUNT, 1);
    lua_getglobal(lua, function);
    lua_pushinteger(lua, n);
    lua_call(lua, 1, 1);
    lua_pop(lua, 1);
    lua_sethook(lua, nullptr, 0, 0);
    return gLuaInstructions;
}

void BM_LuaLoop(benchmark::State& state, const char* function) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, kLuaLoops) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    // Instructions per pass of the loop, without the set-up around it.
    const int64_t opsPerIteration =
        (CountLuaInstructions(lua, function, 2000) - CountLuaInstructions(lua, function, 1000)) / 1000;
    lua_Integer last = 0;
    for (auto _ : state) {
        lua_getglobal(lua, function);
        lua_pushinteger(lua, kLoopCount);
        lua_call(lua, 1, 1);
        last = lua_tointeger(lua, -1);
        lua_pop(lua, 1);
    }
    if (last != kLoopCount) state.SkipWithError("the Lua loop did not run to its end");
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    state.counters["ops/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kLoopCount * opsPerIteration),
        benchmark::Counter::kIsRate);
    state.counters["ops/iteration"] = static_cast<double>(opsPerIteration);
    lua_close(lua);
}
BENCHMARK_CAPTURE(BM_LuaLoop, locals, "loop_locals")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LuaLoop, globals, "loop_globals")->Unit(benchmark::kMillisecond);

#endif  // TESSALY_HAVE_LUA

}  // namespace

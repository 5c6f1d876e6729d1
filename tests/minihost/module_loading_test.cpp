// Loading module files: refusals with one line naming the problem, ext_main
// once per file, the metadata resource byte for byte, and the meter's class
// as loading leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Binary mode keeps line ends untouched on Windows, which a byte for byte comparison needs. A file
// that cannot be opened yields an empty string rather than an error, so callers have to check for
// that.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serves two purposes: the expected bytes of the embedded resource, and an existing file that is
// not a module.
const std::string resource_file =
    std::string(ZELL_SOURCE_DIR) + "/resources/xeltobjectproperties.json";

using CountRoutine = int (*)();

// Looks the counter up through the handle of the loaded module, so the count read is that of the
// very copy the host started. The answer is null when the symbol is not exported.
CountRoutine counter_of(const minihost::Module& module) {
#if defined(_WIN32)
    // GetProcAddress answers a function pointer of another type, hence the step through void*;
    // dlsym answers a void* already and needs a single cast.
    return reinterpret_cast<CountRoutine>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(module.handle), "counting_module_calls")));
#else
    return reinterpret_cast<CountRoutine>(dlsym(module.handle, "counting_module_calls"));
#endif
}

TEST(ModuleLoading, RefusesWithOneLineNamingTheProblem) {
    struct Case {
        std::string path;
        std::string problem;
    };
    // The cases fail at successive stages: the file is missing, it exists but cannot be loaded,
    // and it loads but lacks the entry routine.
    const Case cases[] = {
        {"/nonexistent/folder/zell.meter~.so", "no such file"},
        {"", "no such file"},
        {resource_file, "not a loadable module"},
        {NO_EXT_MAIN_MODULE, "no ext_main"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(minihost::load_module(c.path, error).has_value()) << c.path;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.path << ": " << error;
        // The path must appear in quotes exactly as given. For the empty path this looks for two
        // quotes side by side, so even that message shows which path was meant.
        EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(ModuleLoading, StartsEachFileOnceHoweverItsPathIsWritten) {
    const std::filesystem::path file = COUNTING_MODULE;
    // For a file /a/b/m.so this gives /a/b/../b/m.so: the same file under a different text. A host
    // that compared the texts alone would take it for a new module and run ext_main again.
    const std::string roundabout =
        (file.parent_path() / ".." / file.parent_path().filename() / file.filename()).string();
    int last_count = 0;
    for (const std::string& path : {file.string(), file.string(), roundabout}) {
        std::string error;
        const auto module = minihost::load_module(path, error);
        ASSERT_TRUE(module.has_value()) << path << ": " << error;
        const CountRoutine count = counter_of(*module);
        ASSERT_NE(count, nullptr);
        last_count = count();
    }
    // The count is overwritten on each pass, so this is the state after three loads: twice by the
    // plain path and once by the roundabout one.
    EXPECT_EQ(last_count, 1);
}

TEST(ModuleResource, IsTheResourceFileByteForByte) {
    const std::string expected = file_bytes(resource_file);
    // An empty text would mean the file could not be read, and it is also what a module without a
    // resource answers, so the comparison below would prove nothing.
    ASSERT_FALSE(expected.empty());
    std::string error;
    const auto read = minihost::read_module_resource(ZELL_MODULE_PATH, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(*read, expected);

    // The resource is reached by two routes, read from the file alone and carried along by a load,
    // and both must give the same bytes.
    const auto module = minihost::load_module(ZELL_MODULE_PATH, error);
    ASSERT_TRUE(module.has_value()) << error;
    EXPECT_EQ(module->resource, expected);
}

// Having no resource is a success with an empty text, while a file that is no module, or is not
// there, is a failure with a message. Callers can tell the two apart by has_value.
TEST(ModuleResource, AbsentOrUnreadable) {
    std::string error;
    const auto none = minihost::read_module_resource(NO_EXT_MAIN_MODULE, error);
    ASSERT_TRUE(none.has_value()) << error;
    EXPECT_EQ(*none, "");

    for (const std::string& path : {resource_file, std::string("/nonexistent/module.so")}) {
        // Cleared on each pass, so a message left from the previous path cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(minihost::read_module_resource(path, error).has_value()) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(ModuleLoading, LeavesTheMeterClassRegisteredInTheBoxNameSpace) {
    std::string error;
    // The returned module is a temporary that is gone after this statement; the class must stay
    // registered without it.
    ASSERT_TRUE(minihost::load_module(ZELL_MODULE_PATH, error).has_value()) << error;
    const auto info = minihost::find_class("zell.meter~");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name_space, "box");

    std::vector<std::string> messages;
    for (const minihost::MessageInfo& m : info->messages) messages.push_back(m.name);
    // Vectors compare in order, so adding, renaming or reordering a message or an attribute of the
    // meter fails here, and these lists have to change with it.
    EXPECT_EQ(messages, (std::vector<std::string>{"dsp64", "int", "float", "db", "paint",
                                                  "getdrawparams", "notify", "oksize", "assist"}));
    std::vector<std::string> attributes;
    for (const minihost::AttributeInfo& a : info->attributes) attributes.push_back(a.name);
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"active", "bgcolor", "slidercolor", "inactivecoldcolor",
                                        "inactivewarmcolor", "coldcolor", "warmcolor", "hotcolor",
                                        "overloadcolor", "orientation", "interval", "display_range",
                                        "clip_size", "drawpeakhold", "mode", "threshold_db",
                                        "threshold_linear", "level"}));
    EXPECT_FALSE(minihost::find_class("zell.no_such~").has_value());
}

}  // namespace

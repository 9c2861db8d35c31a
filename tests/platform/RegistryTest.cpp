#include "platform/system/Registry.h"

#include <sys/stat.h>

#include "tests/support/TestSupport.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(RegistryTest, ValuesSurviveReopeningTheFile) {
    test::TempDir dir;
    fs::path file = dir / "cfg" / "registry";
    {
        TRegistry reg(file);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Corvanta, Inc.\\App\\General", true));
        EXPECT_TRUE(reg.WriteDWord("Count", 0xFFFFFFFFu));
        EXPECT_TRUE(reg.WriteString("Text", std::string("a b\r\n%41\0c=[x]", 14)));
        EXPECT_TRUE(reg.WriteString("", "default value"));
        EXPECT_TRUE(reg.WriteString("Empty", ""));
    }
    TRegistry reg(file);
    EXPECT_TRUE(reg.KeyExists("\\software\\corvanta, inc.\\APP"));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Corvanta, Inc.\\App\\general", false));
    EXPECT_EQ(reg.ReadDWord("count"), 0xFFFFFFFFu);
    EXPECT_EQ(reg.ReadString("Text"), std::string("a b\r\n%41\0c=[x]", 14));
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    // A value is read only with the type it was stored with.
    EXPECT_EQ(reg.ReadString("Count"), std::nullopt);
    EXPECT_EQ(reg.ReadDWord("Text"), std::nullopt);
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Count", "Text", "", "Empty"}));
    // Relative keys open below the current key.
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_TRUE(reg.OpenKey("Corvanta, Inc.", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Corvanta, Inc.");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"App"});
}

TEST(RegistryTest, MissingKeysAndDeletion) {
    test::TempDir dir;
    TRegistry reg(dir / "registry");
    EXPECT_FALSE(reg.OpenKey("\\A\\B", false));
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(reg.WriteDWord("x", 1)); // no current key: the write is lost
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    EXPECT_TRUE(reg.KeyExists("\\A\\B"));
    reg.WriteDWord("x", 1);
    EXPECT_TRUE(reg.DeleteValue("X"));
    EXPECT_FALSE(reg.ValueExists("x"));
    EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A"));
    EXPECT_FALSE(reg.HasCurrentKey());
}

TEST(RegistryTest, TwoAccessorsMergeTheirChanges) {
    test::TempDir dir;
    fs::path file = dir / "registry";
    TRegistry first(file), second(file);
    first.OpenKey("\\K", true);
    first.WriteDWord("a", 1);
    second.OpenKey("\\K", true);
    second.WriteDWord("b", 2);
    EXPECT_TRUE(first.Flush());
    EXPECT_TRUE(second.Flush());
    TRegistry check(file);
    check.OpenKey("\\K", false);
    EXPECT_EQ(check.ReadDWord("a"), 1u);
    EXPECT_EQ(check.ReadDWord("b"), 2u);
}

TEST(RegistryTest, FileAndFolderArePrivate) {
    test::TempDir dir;
    fs::path file = dir / "new" / "registry";
    {
        TRegistry reg(file);
        reg.OpenKey("\\K", true);
        reg.WriteString("secret", "x");
    }
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
    // Nothing but the file and its lock is left in the folder (no temporary files).
    int entries = 0;
    for (auto& e : fs::directory_iterator(file.parent_path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

TEST(RegistryTest, DamagedFileLoadsWhatCanBeRead) {
    test::TempDir dir;
    fs::path file = dir / "registry";
    {
        TRegistry reg(file);
        reg.OpenKey("\\K", true);
        reg.WriteDWord("a", 7);
        reg.WriteString("b", "long value");
    }
    std::string good = test::ReadFileBytes(file);
    const std::vector<std::string> damaged = {
        good.substr(0, good.size() - 4),             // cut inside the last value
        good + "D x 99999999999\nD y\nS %zz v\nQ\n", // bad numbers, escapes and kinds
        std::string("\0\xff\n K\nD a 1\n", 13),      // binary garbage, values without a key
        "",
    };
    for (const auto& bytes : damaged) {
        test::WriteFileBytes(file, bytes);
        TRegistry reg(file);
        if (reg.OpenKey("\\K", false)) {
            EXPECT_EQ(reg.ReadDWord("a").value_or(7), 7u);
            EXPECT_FALSE(reg.ValueExists("x"));
            EXPECT_FALSE(reg.ValueExists("y"));
            auto b = reg.ReadString("b");
            EXPECT_TRUE(!b || *b == "long value");
        }
    }
}

// Key paths are bounded (every key keeps its full path, so deep paths took memory quadratic
// in their length), and a key with many values loads through a name index.
TEST(RegistryTest, DeepKeysAreRefusedAndManyValuesLoad) {
    test::TempDir dir;
    fs::path file = dir / "registry";
    auto levels = [](size_t n, const std::string& name) {
        std::string path;
        for (size_t i = 0; i < n; ++i)
            path += "\\" + name;
        return path;
    };
    const std::string longest = "\\" + std::string(512, 'n'); // 512 bytes once normalised
    struct Case {
        std::string path;
        bool kept;
    } cases[] = {
        {levels(32, "k"), true}, {levels(33, "k"), false},   {longest, true},
        {longest + "n", false},  {levels(4000, "a"), false}, // the 32 KB fuzz input's shape
    };
    std::string text = "MVREG1\n";
    for (const Case& c : cases)
        text += "K " + c.path + "\nD v 1\n";
    test::WriteFileBytes(file, text);
    {
        TRegistry reg(file);
        for (const Case& c : cases) {
            EXPECT_EQ(reg.KeyExists(c.path), c.kept) << c.path.size();
            EXPECT_EQ(reg.OpenKey(c.path, true), c.kept) << c.path.size();
            if (c.kept) {
                EXPECT_EQ(reg.ReadDWord("v"), 1u);
            }
        }
        // A refused path leaves no current key and creates nothing.
        EXPECT_FALSE(reg.OpenKey(levels(33, "new"), true));
        EXPECT_FALSE(reg.HasCurrentKey());
        EXPECT_FALSE(reg.KeyExists("\\new"));
    }

    // 80 000 values in one key, each name given twice: the later line replaces the value in
    // its place, names compared without regard to case.
    text = "MVREG1\nK K\n";
    for (int i = 0; i < 80000; ++i)
        text += "D v" + std::to_string(i) + " " + std::to_string(i) + "\n";
    for (int i = 0; i < 80000; i += 2)
        text += "D V" + std::to_string(i) + " 7\n";
    // A key of a few values, searched without an index, replaces in place the same way.
    text += "K Small\nD a 1\nS b x\nD A 2\n";
    test::WriteFileBytes(file, text);
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("\\Small", false));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(reg.ReadDWord("a"), 2u);
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    auto names = reg.GetValueNames();
    ASSERT_EQ(names.size(), 80000u);
    EXPECT_EQ(names[0], "V0");
    EXPECT_EQ(names[79999], "v79999");
    EXPECT_EQ(reg.ReadDWord("v0"), 7u);
    EXPECT_EQ(reg.ReadDWord("v1"), 1u);
    EXPECT_EQ(reg.ReadDWord("v79999"), 79999u);
}

TEST(RegistryTest, AtomicWriteReplacesAndKeepsOldFileOnFailure) {
    test::TempDir dir;
    fs::path file = dir / "f.txt";
    ASSERT_TRUE(WriteFileAtomic(file, "one"));
    ASSERT_TRUE(WriteFileAtomic(file, "two"));
    EXPECT_EQ(test::ReadFileBytes(file), "two");
    EXPECT_EQ(ModeOf(file), 0600u);
    std::string err;
    EXPECT_FALSE(WriteFileAtomic(file / "below-a-file", "x", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(test::ReadFileBytes(file), "two");
}

} // namespace
} // namespace mv::platform

// RTF of other writers read whole: page numbers in headers and footers, areas without a
// paragraph end, nested table cells, bookmarks in contents entries, Mac text with Unicode
// characters, deeply nested fields and the file's own code page. Each case reads a small file
// of tests/data/files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/Fields.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"
#include "files/SaveToFile.h"
#include "foundation/CodePages.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

fs::path DataFile(const std::string& Name) {
    return fs::path(__FILE__).parent_path().parent_path() / "data" / "files" / Name;
}

// Every paragraph of the document (the body, then notes, headers and footers), joined by "|":
// characters in UTF-8 as the screen decodes them, special characters as "<n>", a field as
// "[CODE ...]" and a bookmark as "[#name ...]".
std::string Describe(TDoc& Doc) {
    std::string Out;
    for (size_t I = 0; I < Doc.Paragraphs.size(); ++I) {
        if (I) Out += '|';
        const TPar& P = *Doc.Paragraphs[I];
        int32_t Font = DefaultCharFormat.Font;
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem Item = TextItemAt(P.Text, Pos);
            if (Item.Code == TTextItem::Plain) {
                const std::string_view Bytes(reinterpret_cast<const char*>(P.Text.Data + Pos),
                                             size_t(Item.Len));
                Out += platform::WideToUtf8(AnsiToWide(Bytes, FontCodePage(Font)));
            } else if (Item.Code == cfFont) {
                Font = Item.Value;
            } else if (Item.Code == rcSpecialChar) {
                if (Item.Value != scParMark) Out += "<" + std::to_string(Item.Value) + ">";
            } else if (Item.Code == rcUnicodeChar) {
                const char16_t C = char16_t(Item.Value);
                Out += platform::WideToUtf8(std::u16string_view(&C, 1));
            } else if (Item.Code == rcFieldStart) {
                const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Item.Value)));
                if (F && F->Kind == fkBookmark) Out += "[#" + F->Code + " ";
                if (F && F->Kind == fkField) Out += "[" + F->Code + " ";
            } else if (Item.Code == rcFieldEnd) {
                const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Item.Value)));
                if (F && (F->Kind == fkBookmark || F->Kind == fkField)) Out += "]";
            }
            Pos += Item.Len;
        }
    }
    return Out;
}

class RtfReadWholeTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;

    void SetUp() override {
        LoadTest::SetUp();
        test::SetFilesHook(&TFilesHooks::DocReader, nullptr); // the real readers
    }

    static bool LoadFile(TDoc& Doc, const fs::path& Path) {
        TDocOpeningOptions O;
        O.FileName = Path.string();
        DocFiles(Doc).NoQuestions = true;
        return LoadDocument(Doc, O);
    }
    static std::string WriteRtf(TDoc& Doc) {
        TMemory M;
        TDocSavingOptions O;
        O.Format = dfmtRtf;
        O.ToMemory = true;
        O.Target = &M;
        Doc.GetMainTextRange(O.Range);
        EXPECT_EQ(DocFiles(Doc).SaveToFile(O), 0);
        return std::string(M.Data ? reinterpret_cast<const char*>(M.Data) : "", size_t(M.Size));
    }
};

// Each file and the text it gives.
TEST_F(RtfReadWholeTest, FilesOfOtherWriters) {
    struct TCase {
        const char* File;
        const char* Text;
    };
    const TCase Cases[] = {
        // The current page number of a footer is a PAGE field.
        {"rtf-page-number.rtf", "Body|This is page [PAGE ?] of 3"},
        // Areas whose text ends without a paragraph end keep it.
        {"rtf-header-without-par.rtf", "Body|Running head|First|Second"},
        // Nested cells end as outer cells do; the plain-text stand-in is not read again.
        {"rtf-nested-cells.rtf", "Outer|Alpha|Beta|||After"},
        // A contents entry's text is not body text, its bookmark is kept.
        {"rtf-tc-bookmark.rtf", "Chapter[#entry ] text"},
        // 8-bit text in the file's code page; Shift-JIS pairs as escapes and raw bytes.
        {"rtf-ansicpg1251.rtf", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"rtf-shift-jis.rtf", "\u30C6\u30B9\u30C8 test"},
        // Mac text: the byte of "\u" is not converted from the Mac set again; the Mac bytes
        // are (the Mac non-breaking space is the special character as the Windows one is).
        {"rtf-mac-unicode.rtf", "\xC3\x84 and \xC3\x84 a<12> b<12> c"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.File);
        TDoc Doc(true);
        ASSERT_TRUE(LoadFile(Doc, DataFile(C.File)));
        EXPECT_EQ(Describe(Doc), C.Text);
    }
}

// Fields nested forty deep: every result keeps its text, and every field kept has both its
// marks (the deepest are read as plain text).
TEST_F(RtfReadWholeTest, DeeplyNestedFieldsKeepTheirText) {
    TDoc Doc(true);
    ASSERT_TRUE(LoadFile(Doc, DataFile("rtf-deep-fields.rtf")));
    std::string Text, Expected;
    int Open = 0, Fields = 0;
    for (char C : Describe(Doc)) {
        if (C == '[') {
            ++Open, ++Fields;
            Text += '\x01';
        } else if (C == ']') {
            EXPECT_GT(Open--, 0);
        } else {
            Text += C;
        }
    }
    // Each field shows as its code: take the codes out.
    std::string Words;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\x01') {
            I = Text.find(' ', Text.find('"', Text.find('"', I) + 1));
            continue;
        }
        Words += Text[I];
    }
    for (int I = 1; I <= 40; ++I)
        Expected += "w" + std::to_string(I) + " ";
    EXPECT_EQ(Words, Expected + "core end");
    EXPECT_EQ(Open, 0);
    EXPECT_EQ(Fields, MaxRtfFieldDepth);
}

// Non-breaking spaces and dashes in every form a file gives them keep through a save and a
// read.
TEST_F(RtfReadWholeTest, SpecialCharactersSurviveARoundTrip) {
    const char* const Bodies[] = {
        "a\\u160?b",
        "a\\~b",
        "a\\'a0b",
        "a\xA0"
        "b",
        "\\mac a\\'cab",
        "\\mac a\\u160?b",
        "a\\u8211?b\\u8212?c",
        "a\\'96b\\'97c",
        "\\mac a\\'d0b\\'d1c",
        // In a double-byte and a Cyrillic font.
        "{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 a\\u160?b\\'83\\'65",
        "{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 a\\'a0b\\'cf",
    };
    const bool OldCompact = Options.LoadSave.SuperCmpctSave;
    for (const bool Compact : {true, false}) {
        Options.LoadSave.SuperCmpctSave = Compact;
        for (const char* Body : Bodies) {
            SCOPED_TRACE(std::string(Body) + (Compact ? " compact" : " plain"));
            TDoc First(true);
            ASSERT_TRUE(test::LoadRtfFromMemory(First, std::string("{\\rtf1 ") + Body + "\\par}"));
            const std::string Text = Describe(First);
            EXPECT_EQ(Text.find(' '), std::string::npos) << Text;
            TDoc Second(true);
            ASSERT_TRUE(test::LoadRtfFromMemory(Second, WriteRtf(First)));
            EXPECT_EQ(Describe(Second), Text);
        }
    }
    Options.LoadSave.SuperCmpctSave = OldCompact;
}

} // namespace
} // namespace mv

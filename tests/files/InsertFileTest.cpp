#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "files/DocFileServices.h"
#include "files/DocFiles.h"
#include "tests/files/LoadTestSupport.h"
#include "tests/support/Managers.h"

namespace mv {
namespace {

class InsertFileTest : public test::LoadTest {
protected:
    test::TLayoutManagers Managers;

    void SetUp() override {
        LoadTest::SetUp();
        SetTestDocReader(nullptr); // the real readers
    }

    static std::string BodyText(TDoc& Doc) {
        TDocRange R;
        Doc.GetMainTextRange(R);
        std::string S;
        Doc.GetRangeText(R, S);
        return S;
    }
    static TMemory Bytes(const std::string& S) {
        TMemory M;
        M.Append(S.data(), int32_t(S.size()));
        return M;
    }
};

// ---- The document file services ------------------------------------------------------------

TEST_F(InsertFileTest, ServicesLoadFromMemoryAndFileAndWriteRanges) {
    TDocFileServices& Files = FileDocServices();
    const std::string Rtf = "{\\rtf1 one\\par two\\par three}";
    TDoc FromMemory(true);
    DocFiles(FromMemory).NoQuestions = true;
    const TMemory Source = Bytes(Rtf);
    int32_t Format = dfmtRtf, Pars = 0;
    ASSERT_TRUE(Files.LoadDocument(FromMemory, {}, &Source, Format, Pars));
    EXPECT_EQ(Format, dfmtRtf);
    EXPECT_EQ(Pars, 2); // the last paragraph has no mark of its own

    // The middle paragraph written as RTF and as plain text.
    TDocRange R{{1, 0, 0, 0}, {1, 3, 0, 0}};
    TMemory Out;
    ASSERT_TRUE(Files.SaveRange(FromMemory, R, dfmtRtf, Out));
    TDoc Again(true);
    Format = dfmtRtf;
    ASSERT_TRUE(Files.LoadDocument(Again, {}, &Out, Format, Pars));
    EXPECT_EQ(BodyText(Again).substr(0, 3), "two");
    TMemory Text;
    ASSERT_TRUE(Files.SaveRange(FromMemory, R, dfmtText, Text));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Text.Data), size_t(Text.Size)), "two");

    // From a file; a missing file fails.
    const std::string Name = Write("doc.rtf", Rtf);
    TDoc FromFile(true);
    DocFiles(FromFile).NoQuestions = true;
    Format = dfmtDetect;
    ASSERT_TRUE(Files.LoadDocument(FromFile, Name, nullptr, Format, Pars));
    EXPECT_EQ(FromFile.FileName, Name);
    TDoc Missing(true);
    DocFiles(Missing).NoQuestions = true;
    Format = dfmtDetect;
    EXPECT_FALSE(Files.LoadDocument(Missing, (Dir / "none.rtf").string(), nullptr, Format, Pars));
}

TEST_F(InsertFileTest, ServicesTemplates) {
    TDocFileServices& Files = FileDocServices();
    const std::string Name = Write("tpl.rtf", "{\\rtf1 template\\par}");
    std::unique_ptr<TDoc> Owned;
    TDoc* T = Files.OpenTemplateDoc(Name, Owned);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T, Owned.get());
    EXPECT_EQ(BodyText(*T).substr(0, 8), "template");
    std::unique_ptr<TDoc> None;
    EXPECT_EQ(Files.OpenTemplateDoc((Dir / "none.rtf").string(), None), nullptr);
    EXPECT_EQ(None, nullptr);

    // A template is a saved document of the templates folder.
    Services.Shell.TemplatesFolder = Dir.path().string();
    TDoc D(true);
    D.FileName = Name;
    EXPECT_TRUE(Files.IsTemplate(D));
    D.SetFlag(dfNewDocument);
    EXPECT_FALSE(Files.IsTemplate(D));
    D.ClearFlag(dfNewDocument);
    D.FileName = "/elsewhere/tpl.rtf";
    EXPECT_FALSE(Files.IsTemplate(D));
}

} // namespace
} // namespace mv

// Opening encrypted documents (files/EncryptedDocs, files/Encryption) with the fixed password
// "fuzz", from memory into a windowless document. The first input byte picks the mode:
// - even: the rest is an encrypted file; the password check fails or passes without harm,
//   and what passes reads as RTF from byte 42;
// - odd: the rest is RTF text, enciphered here as the writer does it; the file must pass the
//   check, decipher to the text (and the check value behind it), and read into the same
//   paragraphs as those deciphered bytes read in clear.
#include <algorithm>
#include <string>
#include <vector>

#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/RtfReader.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

namespace {

// Answers No to the question after a failed password, quietly.
class TNoPresenter : public TMsgDlgPresenter {
public:
    TModalResult ShowModal(TMessageDlgForm& Form) override { return Form.AnswerClick(mbNo); }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// Gives the password "fuzz" once: a second question means the first failed.
class TFuzzPasswordHost : public TLoadHost {
public:
    int Asked = 0;
    bool QueryOpenPassword(const std::string&, std::string& P) override {
        if (Asked++) return false;
        P = "fuzz";
        return true;
    }
};

void InstallPresenter() {
    static TNoPresenter Presenter;
    static const bool Done = [] {
        TFoundationHooks H = FoundationHooks();
        H.MsgDlgPresenter = &Presenter;
        SetFoundationHooks(H);
        return true;
    }();
    (void)Done;
}

std::vector<std::string> ParagraphChars(TDoc& Doc) {
    std::vector<std::string> Out;
    for (int32_t I = 0; I < Doc.ParCount(); ++I)
        Out.push_back(fuzz::CharsOfText(Doc.Par(I).Text));
    return Out;
}

// Opens Bytes as an encrypted document; true when the password passed. Read gets the text,
// Clear the deciphered bytes from byte 42 on.
bool OpenEncrypted(const std::vector<uint8_t>& Bytes, std::vector<std::string>* Read,
                   std::vector<uint8_t>* Clear) {
    TFuzzPasswordHost Host;
    TFilesHooks Hooks = FilesHooks();
    Hooks.Load = &Host;
    fuzz::TReaderInput In(Bytes.data(), Bytes.size());
    In.Options.Format = dfmtEncrypted;
    bool Ok;
    {
        TFilesHooksScope Scope(Hooks);
        Ok = ObtainDocumentPassword(In.State);
    }
    const int Asked = Host.Asked;
    MV_FUZZ_CHECK(Ok != DocFiles(In.Doc).EncPassword.empty(),
                  "the document's password does not match the outcome");
    if (!Ok) return false;
    MV_FUZZ_CHECK(Asked == 1, "a password was asked for more than once");
    In.State.Pos = EncryptedHeaderSize;
    if (Clear) Clear->assign(In.State.Buffer + EncryptedHeaderSize, In.State.Buffer + In.State.End);
    ReadRtf(In.State);
    fuzz::CheckReaderDocument(In.Doc);
    if (Read) *Read = ParagraphChars(In.Doc);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1 || Size > 65536) return 0;
    InstallPresenter();
    const std::vector<uint8_t> Rest(Data + 1, Data + Size);
    if ((Data[0] & 1) == 0) {
        OpenEncrypted(Rest, nullptr, nullptr);
        return 0;
    }
    // An encrypted file holds at least one byte of text (the writer never writes less).
    if (Rest.empty()) return 0;
    GetEncryptionManager().AddEntropy(Data[0]);
    const std::vector<uint8_t> File =
        EncryptDocumentBytes(Rest.data(), int32_t(Rest.size()), "fuzz");
    std::vector<std::string> Deciphered;
    std::vector<uint8_t> Clear;
    MV_FUZZ_CHECK(OpenEncrypted(File, &Deciphered, &Clear),
                  "a file enciphered here fails the check");
    MV_FUZZ_CHECK(Clear.size() == Rest.size() + EncryptedCheckSize &&
                      std::equal(Rest.begin(), Rest.end(), Clear.begin()),
                  "the file does not decipher to the text");
    // Without its closing brace the reader goes on into the check value, in both reads.
    fuzz::TReaderInput Plain(Clear.data(), Clear.size());
    Plain.Options.Format = dfmtRtf;
    ReadRtf(Plain.State);
    MV_FUZZ_CHECK(ParagraphChars(Plain.Doc) == Deciphered,
                  "the deciphered text reads otherwise than the same bytes in clear");
    return 0;
}

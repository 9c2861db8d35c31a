#include "document/Fields.h"

#include <cctype>

#include "document/Sections.h"
#include "foundation/TextUtils.h"

namespace mv {

const TFieldTypeSet& HeaderFooterFieldTypes() {
    static const TFieldTypeSet Set = [] {
        TFieldTypeSet S;
        for (int t : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37,
                      65, 66, 69, 72})
            S.set(size_t(t));
        return S;
    }();
    return Set;
}

TField::TField() : FHandle(this) {}

bool SetNoteNumber(TField* NoteRef, TSection* Section, int32_t N) {
    if (!NoteRef) return false;
    NoteRef->NoteNumber = N;
    const bool Endnote = NoteRef->NoteText && NoteRef->NoteText->NoteKind == 1;
    int32_t Format = 0;
    if (Section)
        Format = Endnote ? Section->EndnoteSettings.NumberFormat
                         : Section->FootnoteSettings.NumberFormat;
    std::string Text;
    switch (Format) {
    case 1: Text = IntToRoman(N); break;
    case 2:
        Text = IntToRoman(N);
        for (char& c : Text) c = char(std::tolower(uint8_t(c)));
        break;
    case 3: Text = IntToLetters(N); break;
    case 4:
        Text = IntToLetters(N);
        for (char& c : Text) c = char(std::tolower(uint8_t(c)));
        break;
    case 22: Text = (N >= 0 && N <= 9 ? "0" : "") + std::to_string(N); break;
    default: Text = std::to_string(N); break;
    }
    if (Text == NoteRef->NumberText) return false;
    NoteRef->NumberText = std::move(Text);
    return true;
}

TField* FieldOfHandle(TObjectHandle Handle) {
    return TObjectHandles::Resolve<TField>(Handle);
}

}  // namespace mv

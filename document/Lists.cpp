/*
 * Answers questions about list definitions, compares them, reads typed labels as list numbers and
 * brings the lists of imported styles into a document. Paragraph formats and styles refer to a
 * list by handle, so lookups go through the handle table and must cope with a list that no longer
 * exists. A one-level list is judged by its first level alone, which the kind, bullet and equality
 * tests all respect. In level texts and patterns, a character with a level's index as its code
 * stands for that level's number.
 */
#include "document/Lists.h"

#include <algorithm>
#include <cctype>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "foundation/Styles.h"
#include "foundation/TextUtils.h"

namespace mv {

// Gives -1 for a handle that no longer resolves, which keeps it apart from the kinds 0 to 2 of
// GetKind.
int32_t ListKindOfHandle(int32_t List) {
    const TAutoList* L = TObjectHandles::Resolve<TAutoList>(TObjectHandle(List));
    return L ? L->GetKind() : -1;
}

bool ListIndentsOfHandle(int32_t List, int32_t Level, int32_t& First, int32_t& Left) {
    const TAutoList* L = TObjectHandles::Resolve<TAutoList>(TObjectHandle(List));
    if (!L) return false;
    const TParFormat& P = L->LevelOf(Level).ParFormat;
    // Fails only when both indents are unset, so after success one of them can still be NotSet. On
    // failure First and Left are left untouched.
    if (P.FirstIndent == NotSet && P.LeftIndent == NotSet) return false;
    First = P.FirstIndent;
    Left = P.LeftIndent;
    return true;
}

bool IsBulletFormat(int32_t Code) {
    // Codes from nfBullet upwards are bullets, with nfNone as the one exception; IsNumberFormat
    // therefore accepts nfNone.
    return Code >= nfBullet && Code != nfNone;
}

bool IsNumberFormat(int32_t Code) {
    return !IsBulletFormat(Code);
}

TListLevel::TListLevel() {
    ResetCharFormat(CharFormat);
    ResetParFormat(ParFormat);
}

// The handle is bound to this very object, which is why Assign does not copy it: a copy keeps its
// own identity.
TAutoList::TAutoList() : FHandle(this) {}

void TAutoList::Assign(const TAutoList& Source) {
    SingleLevel = Source.SingleLevel;
    // Picture bullets are copied as pointers, so both lists then refer to the same picture object.
    // The import below replaces them for that reason.
    Levels = Source.Levels;
}

// Returns 2 for a multilevel list whatever its formats, otherwise 0 for bullets and 1 for numbers.
int32_t TAutoList::GetKind() const {
    if (!SingleLevel) return 2;
    return IsBulletFormat(Levels[0].NumberFormat) ? 0 : 1;
}

bool TAutoList::IsAllBullets() const {
    const int n = SingleLevel ? 1 : ListLevelCount;
    for (int i = 0; i < n; ++i)
        if (!IsBulletFormat(Levels[size_t(i)].NumberFormat)) return false;
    return true;
}

// Compares definitions, not identity: handles and running counters play no part. With IgnoreStart,
// lists that differ only in their start numbers are equal.
bool AutoListsEqual(const TAutoList& A, const TAutoList& B, bool IgnoreStart) {
    if (A.SingleLevel != B.SingleLevel) return false;
    const int Levels = A.SingleLevel ? 1 : ListLevelCount;
    for (int i = 0; i < Levels; ++i) {
        const TListLevel& X = A.Levels[size_t(i)];
        const TListLevel& Y = B.Levels[size_t(i)];
        if (!IgnoreStart && X.Start != Y.Start) return false;
        if (X.NumberFormat != Y.NumberFormat || !CharFormatsEqual(X.CharFormat, Y.CharFormat) ||
            !ParFormatsEqual(X.ParFormat, Y.ParFormat) || X.NumberAlignment != Y.NumberAlignment ||
            X.LevelText != Y.LevelText || X.Follow != Y.Follow || X.NoRestart != Y.NoRestart ||
            X.Legal != Y.Legal)
            return false;
        if ((X.PictureBullet == nullptr) != (Y.PictureBullet == nullptr)) return false;
        if (X.PictureBullet && X.PictureBullet != Y.PictureBullet) {
            // Different picture objects still match when their packed image data is the same; if
            // either has no image, the lists count as different.
            const TDocObjectImage* IX = X.PictureBullet->Image.get();
            const TDocObjectImage* IY = Y.PictureBullet->Image.get();
            if (!IX || !IY || IX->Packed != IY->Packed) return false;
        }
    }
    return true;
}

std::string BuildLevelNumbers(const WideString& LevelText) {
    std::string Result;
    for (int Level = 0; Level < ListLevelCount; ++Level) {
        const size_t At = LevelText.find(char16_t(Level));
        // Stores the position of the level's first placeholder, counted from 1, in level order.
        // Placeholder 0, dot, placeholder 1 gives the bytes 1 and 3. Positions above 255 do not
        // fit in a byte and are left out, as are levels that do not occur.
        if (At != WideString::npos && At < 255) Result += char(At + 1);
    }
    return Result;
}

// Collects every reading of an ambiguous label, with Kinds and Numbers running in parallel: (i) is
// both lower Roman 1 and lower letter 9. On failure both are empty and Pattern is unchanged.
bool ParseTypedListLabel(const WideString& Label, WideString& Pattern, std::vector<int32_t>& Kinds,
                         std::vector<int32_t>& Numbers) {
    Kinds.clear();
    Numbers.clear();
    if (Label.size() < 2) return false;
    const char16_t Last = Label.back();
    if (Last != u')' && Last != u'.') return false;
    const bool Parenthesis = Label.front() == u'(';
    if (Parenthesis && Last != u')') return false;
    // Cuts off the closing mark and, if present, the opening parenthesis, so that 12) and (12)
    // both leave 12.
    const WideString S = Label.substr(Parenthesis ? 1 : 0, Label.size() - (Parenthesis ? 2 : 1));
    if (S.empty()) return false;
    auto Add = [&](int32_t Kind, int32_t N) {
        Kinds.push_back(Kind);
        Numbers.push_back(N);
    };

    const bool Decimal =
        std::all_of(S.begin(), S.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (Decimal) {
        // Longer digit runs are no list number (and would overflow).
        if (S.size() <= 9) {
            int32_t N = 0;
            for (char16_t c : S)
                N = N * 10 + (c - u'0');
            // 05 can only be the zero-padded form, while 12 looks the same in both forms and
            // yields both, plain decimal first. A single digit is plain decimal.
            if (S.size() == 2 && S[0] == u'0') {
                Add(nfDecimalZero, N);
            } else {
                Add(nfDecimal, N);
                if (S.size() > 1) Add(nfDecimalZero, N);
            }
        }
    } else if (std::all_of(S.begin(), S.end(), [](char16_t c) { return c < 128; })) {
        std::string Upper;
        bool AllLower = true;
        for (char16_t c : S) {
            Upper += char(std::toupper(int(c)));
            if (!(c >= u'a' && c <= u'z')) AllLower = false;
        }
        const int32_t Roman = RomanToInt(Upper, -1);
        // A label in mixed case counts as upper case, because AllLower needs every character to be
        // a small letter.
        if (Roman > 0) Add(AllLower ? nfLowerRoman : nfUpperRoman, Roman);
        const char16_t First = S[0];
        const bool Letter = (First >= u'a' && First <= u'z') || (First >= u'A' && First <= u'Z');
        // Letters past z are written by repetition: cc is 3 + 26 = 29. Different letters, as in
        // ab, are not read as a letter number.
        if (Letter && S.size() <= MaxRepeatedNumberForm &&
            std::all_of(S.begin(), S.end(), [&](char16_t c) { return c == First; }))
            Add(First >= u'a' ? nfLowerLetter : nfUpperLetter,
                (std::toupper(int(First)) - 'A' + 1) + 26 * int32_t(S.size() - 1));
    }
    if (Kinds.empty()) return false;
    Pattern.clear();
    if (Parenthesis) Pattern += u'(';
    // The placeholder of level 0, which numbering later replaces with the item's number.
    Pattern += char16_t(0);
    Pattern += Last;
    return true;
}

// Gives every list used by the styles a copy owned by Doc and points the styles at it. Lists
// already in Doc are left alone, and Added receives only the new copies.
void CopyImportedListsIntoDoc(TDoc& Doc, TStyleList& Styles, std::vector<TAutoList*>* Added) {
    // Source list handle -> its copy in Doc: styles that share a list share its one copy.
    std::vector<std::pair<TObjectHandle, TAutoList*>> Copies;
    for (int32_t i = 0; i < Styles.Count(); ++i) {
        TParFormat& P = Styles[i].ParFormat;
        if (!P.HasList()) continue;
        const TObjectHandle From = P.ListHandle();
        const bool Own = std::any_of(Doc.Lists.begin(), Doc.Lists.end(),
                                     [From](const std::unique_ptr<TAutoList>& A) {
                                         return A && A->Handle() == From;
                                     });
        if (Own) continue;
        auto Known = std::find_if(Copies.begin(), Copies.end(),
                                  [From](const auto& C) { return C.first == From; });
        TAutoList* Copy = Known != Copies.end() ? Known->second : nullptr;
        if (!Copy) {
            const TAutoList* Source = P.GetList();
            if (!Source) {
                // The source's definition is gone: the style keeps no list rather than a
                // reference to nothing.
                P.List = 0;
                P.ListLevel = NotSet;
                continue;
            }
            auto Made = std::make_unique<TAutoList>();
            Made->Assign(*Source);
            // Picture bullets belong to the document that shows them.
            for (TListLevel& Level : Made->Levels)
                if (Level.PictureBullet)
                    Level.PictureBullet = Doc.DuplicateObject(*Level.PictureBullet,
                                                              std::make_unique<TDocPicture>(&Doc));
            // The raw pointer is taken before ownership moves to Doc.Lists; it stays valid because
            // moving the owner does not move the list itself.
            Copy = Made.get();
            Doc.Lists.push_back(std::move(Made));
            Copies.emplace_back(From, Copy);
            if (Added) Added->push_back(Copy);
        }
        P.SetListHandle(Copy->Handle());
    }
}

} // namespace mv

// RTF list tables: the lists of "\listtable" with their levels, level texts and list
// pictures, the overrides of "\listoverridetable" that turn them into the document's lists
// (and give the "\ls" numbers that paragraphs and styles use), and old-style paragraph
// numbering ("\pn"), which becomes a single-level list of its own.
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/LoadFixups.h"
#include "files/ReaderRoutines.h"
#include "files/RtfDestinationParts.h"
#include "files/RtfDestinations.h"
#include "files/RtfReader.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

// The byte fields of an override level that the override did not set.
constexpr uint8_t LevelByteNotSet = 0xFF;

TRtfWalk PassByte(TRtfReader& R) {
    PassRtfByte(R);
    return TRtfWalk::Continue;
}

// A level of an override before the file sets anything in it.
void PrepareOverrideLevel(TListLevel& L) {
    L = TListLevel();
    L.Start = NotSet;
    L.NumberFormat = NotSet;
    L.NumberAlignment = LevelByteNotSet;
    L.Follow = LevelByteNotSet;
    L.NoRestart = LevelByteNotSet;
}

// Keeps the list picture of a "\levelpicture" word: the picture itself when the list pictures
// were read before; otherwise the level is marked (ReaderByte 1) with the picture's index
// (ReaderValue), which the picture-bullet fix-up after loading resolves.
void SetLevelPicture(TRtfReader& R, TListLevel& L, int32_t Index) {
    L.ReaderByte = PendingPictureBullet;
    L.ReaderValue = Index;
    if (Index >= 0 && size_t(Index) < R.ListPictures.size())
        L.PictureBullet = R.ListPictures[size_t(Index)];
}

// "\listlevel": the next level of the list being read, or the override level being read.
void ReadListLevel(TRtfReader& R) {
    TListLevel* Level = nullptr;
    if ((R.Flags & rfInListOverride) && R.Override) {
        Level = &R.Override->Levels[size_t(std::clamp(R.Override->LevelIndex, 0, 8))];
    } else if (R.CurList) {
        // Levels past the ninth all fill the ninth.
        Level = &R.CurList->Levels[size_t(std::min(R.LevelCounter, ListLevelCount - 1))];
        ++R.LevelCounter;
    }
    if (!Level) {
        R.SkipRestOfGroup();
        return;
    }
    TListLevel* SavedLevel = R.CurLevel;
    R.CurLevel = Level;
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            const int32_t N = Token.Param;
            const int32_t Toggle = ControlWordToggle(Token);
            switch (Word) {
            case rwLevelstartat:
                Level->Start = N;
                break;
            case rwLevelnfc:
                Level->NumberFormat = N;
                break;
            case rwLeveljc:
                Level->NumberAlignment = uint8_t(std::clamp(N, 0, 2));
                break;
            case rwLevelfollow:
                Level->Follow = uint8_t(std::clamp(N, 0, 2));
                break;
            case rwLevelnorestart:
                Level->NoRestart = Toggle != 0;
                break;
            case rwLevellegal:
                Level->Legal = Toggle != 0;
                break;
            case rwLevelpicture:
                SetLevelPicture(R, *Level, N);
                break;
            default:
                if (IsRtfListLevelWord(Word))
                    R.HandleControlWord(Token, Word, Level->CharFormat, Level->ParFormat);
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
        [&](uint8_t) { return PassByte(R); });
    // Tab stops given in the level belong to it, as a style's belong to the style.
    Level->ParFormat.TabTable = RegisterRtfPendingTabs(R, Level->ParFormat.TabTable);
    R.CurLevel = SavedLevel;
}

// "\leveltext": the level's text; the final ";" and the length prefix go.
void ReadLevelText(TRtfReader& R) {
    if (!R.CurLevel) {
        R.SkipRestOfGroup();
        return;
    }
    WideString Text;
    R.ReadDestinationText(nullptr, &Text);
    R.SkipRestOfGroup();
    if (!Text.empty() && Text.back() == u';') Text.pop_back();
    if (!Text.empty()) Text.erase(0, 1);
    if (Text.size() > 255) Text.resize(255);
    R.CurLevel->LevelText = std::move(Text);
}

// "\list": a list of the list table.
void ReadList(TRtfReader& R) {
    R.ListsRead.push_back(std::make_unique<TAutoList>());
    TAutoList* SavedList = R.CurList;
    const int32_t SavedCounter = R.LevelCounter;
    R.CurList = R.ListsRead.back().get();
    R.LevelCounter = 0;
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            switch (Word) {
            case rwListid:
                R.CurList->ListId = Token.Param;
                break;
            case rwListsimple:
                R.CurList->SingleLevel = uint8_t(ControlWordToggle(Token));
                break;
            case rwListhybrid:
                R.CurList->SingleLevel = 0;
                break;
            default:
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
        [&](uint8_t) { return PassByte(R); });
    R.CurList = SavedList;
    R.LevelCounter = SavedCounter;
}

// "\listtable": read with a scratch paragraph as the current one; whatever the table writes
// as text goes.
void ReadListTable(TRtfReader& R) {
    TPar Scratch(&R.Doc);
    Scratch.ParFormat = R.State.CurPar ? R.State.CurPar->ParFormat : R.State.DefaultParFormat;
    {
        TRtfDiscardScope Discard(R, false);
        R.State.CurPar = &Scratch;
        WalkRtfGroup(
            R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
            [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
            [&](uint8_t) { return PassByte(R); });
    }
    R.State.ListTableRead = true;
}

// "\listpicture": its pictures become the list pictures.
void ReadListPictures(TRtfReader& R) {
    const uint16_t Saved = R.Flags & rfInListPicture;
    R.Flags |= rfInListPicture;
    WalkRtfGroup(
        R, [](const TRtfToken&, int32_t) { return TRtfWalk::Continue; },
        [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
        [&](uint8_t) { return PassByte(R); });
    R.Flags = uint16_t((R.Flags & ~rfInListPicture) | Saved);
}

// "\lfolevel" inside an override: its start number and level, then the next override level.
void ReadOverrideLevel(TRtfReader& R) {
    TRtfListOverride* O = R.Override.get();
    if (!O || !(R.Flags & rfInListOverride)) {
        R.SkipRestOfGroup();
        return;
    }
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            if (Word == rwLevelstartat)
                O->Levels[size_t(std::clamp(O->LevelIndex, 0, 8))].Start = Token.Param;
            else if (Word == rwListoverridestartat) // writers put it in the level
                R.Flags |= rfOverrideHasStart;
            return TRtfWalk::Continue;
        },
        [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
        [&](uint8_t) { return PassByte(R); });
    O->LevelIndex = std::min(O->LevelIndex + 1, ListLevelCount - 1);
}

// Takes what an override level sets into a level of the new list.
void ApplyOverrideLevel(TListLevel& L, const TListLevel& O) {
    if (O.Start != NotSet) L.Start = O.Start;
    if (O.NumberFormat != NotSet) L.NumberFormat = O.NumberFormat;
    if (O.NumberAlignment != LevelByteNotSet) L.NumberAlignment = O.NumberAlignment;
    if (O.Follow != LevelByteNotSet) L.Follow = O.Follow;
    if (O.NoRestart != LevelByteNotSet) L.NoRestart = O.NoRestart;
    if (!O.LevelText.empty()) L.LevelText = O.LevelText;
    for (int F = 0; F < CharFormatFieldCount; ++F)
        if (O.CharFormat[F] != NotSet) L.CharFormat[F] = O.CharFormat[F];
    for (int F = 0; F < ParFormatFieldCount; ++F)
        if (O.ParFormat[F] != NotSet) L.ParFormat[F] = O.ParFormat[F];
}

// "\listoverride": a list of the list table becomes a document list, or the override's number
// joins a document list of the same identifier.
void ReadListOverride(TRtfReader& R) {
    if (R.Flags & rfInListOverride) { // overrides do not nest
        R.SkipRestOfGroup();
        return;
    }
    R.Override = std::make_unique<TRtfListOverride>();
    TRtfListOverride& O = *R.Override;
    for (TListLevel& L : O.Levels)
        PrepareOverrideLevel(L);
    R.Flags = uint16_t((R.Flags | rfInListOverride) & ~rfOverrideHasStart);
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            switch (Word) {
            case rwListid:
                O.ListId = Token.Param;
                break;
            case rwLs:
                O.Number = std::max(Token.Param, 1);
                break;
            case rwListoverridestartat:
                R.Flags |= rfOverrideHasStart;
                break;
            default:
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t, bool) { return DispatchOrSkipRtfGroup(R); },
        [&](uint8_t) { return PassByte(R); });
    const bool HasStart = (R.Flags & rfOverrideHasStart) != 0;
    R.Flags = uint16_t(R.Flags & ~(rfInListOverride | rfOverrideHasStart));
    std::unique_ptr<TRtfListOverride> Done = std::move(R.Override);

    const TAutoList* Read = R.ListReadOfId(Done->ListId);
    if (!Read) return;
    TDoc& Doc = R.Doc;
    if (!HasStart && R.DocumentHasListOfId(Done->ListId)) {
        AddOverrideToImportedList(Doc, Done->ListId, Done->Number);
        return;
    }
    auto List = std::make_unique<TAutoList>();
    List->Assign(*Read);
    List->ListId = Done->ListId;
    List->OverrideIds.push_back(Done->Number);
    const int Levels = List->SingleLevel ? 1 : ListLevelCount;
    for (int I = 0; I < Levels; ++I)
        ApplyOverrideLevel(List->Levels[size_t(I)], Done->Levels[size_t(I)]);
    Doc.Lists.push_back(std::move(List));
}

// "\pn": old-style numbering of the paragraph (or of the style being read).
void ReadParagraphNumbering(TRtfReader& R) {
    TListLevel Level;
    Level.Start = 0;
    Level.NumberFormat = 0;
    TParFormat& Target =
        ((R.Flags & rfInStyleSheet) && R.CurStyle) ? R.CurStyle->ParFormat : R.ParFormat();
    std::string Before, After;
    bool HasText = false;
    WalkRtfGroup(
        R,
        [&](const TRtfToken& Token, int32_t Word) {
            const int32_t N = Token.Param;
            switch (Word) {
            case rwPnf:
                Level.CharFormat.Font = R.FontOfNumber(N);
                break;
            case rwPnlvl:
                Target.ListLevel = std::clamp(N - 1, 0, 8);
                break;
            case rwPnlvlblt:
                Level.NumberFormat = nfBullet;
                Target.ListLevel = 0;
                break;
            case rwPnstart:
                Level.Start = N;
                break;
            default:
                break;
            }
            return TRtfWalk::Continue;
        },
        [&](int32_t Word, bool) {
            if (Word != rwPntxtb && Word != rwPntxta) {
                R.SkipGroup();
                return TRtfWalk::Continue;
            }
            EnterRtfGroup(R);
            std::string& Text = Word == rwPntxtb ? Before : After;
            Text.clear();
            R.ReadDestinationText(&Text, nullptr);
            R.SkipRestOfGroup();
            HasText = true;
            return TRtfWalk::Continue;
        },
        [&](uint8_t) { return PassByte(R); });
    if (!HasText) return;
    Level.ParFormat.FirstIndent = Target.FirstIndent;
    Level.ParFormat.LeftIndent = Target.LeftIndent;
    Level.TextBefore = Before;
    Level.TextAfter = After;
    // The bytes keep their codes (symbol-font bullets are mapped after loading).
    for (char C : Before + After)
        Level.LevelText += char16_t(uint8_t(C));
    if (Level.LevelText.size() > 255) Level.LevelText.resize(255);
    auto List = std::make_unique<TAutoList>();
    List->SingleLevel = 1;
    List->Levels[0] = Level;
    Target.SetListHandle(List->Handle());
    R.Doc.Lists.push_back(std::move(List));
}

} // namespace

void ReadRtfListDestination(TRtfReader& R, int32_t Word) {
    switch (Word) {
    case rwListtable:
        ReadListTable(R);
        return;
    case rwList:
        ReadList(R);
        return;
    case rwListlevel:
        ReadListLevel(R);
        return;
    case rwLeveltext:
        ReadLevelText(R);
        return;
    case rwListpicture:
        ReadListPictures(R);
        return;
    case rwListoverride:
        ReadListOverride(R);
        return;
    case rwLfolevel:
        ReadOverrideLevel(R);
        return;
    case rwPn:
        ReadParagraphNumbering(R);
        return;
    default:
        R.SkipRestOfGroup();
        return; // "pntxta" and "pntxtb" count only inside "\pn"
    }
}

bool HandleRtfListWord(TRtfReader& R, const TRtfToken& Token, int32_t Word, TParFormat& ParTarget) {
    if (Word != rwLs) return false;
    const int32_t N = Token.Param;
    if ((R.Flags & rfInListOverride) && R.Override) {
        R.Override->Number = std::max(N, 1);
        return true;
    }
    if (R.Flags & rfInStyleSheet) {
        // The override number itself; the fix-ups after loading find its list.
        ParTarget.List = N;
        return true;
    }
    auto& Lists = R.Doc.Lists;
    for (auto It = Lists.rbegin(); It != Lists.rend(); ++It) {
        const auto& Ids = (*It)->OverrideIds;
        if (std::find(Ids.begin(), Ids.end(), N) != Ids.end()) {
            ParTarget.SetListHandle((*It)->Handle());
            return true;
        }
    }
    return true;
}

} // namespace mv

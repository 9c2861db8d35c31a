// Lists of an OpenDocument package: text:list elements choose or create a list definition
// (continued by text:continue-numbering or by the xml:id of text:continue-list), list styles
// and the outline style give its nine levels, and the first paragraph of each item is
// numbered at the nesting depth.
#include <algorithm>
#include <cmath>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "files/InsertPicture.h"
#include "files/LoadState.h"
#include "files/PackageNames.h"
#include "files/UnpackedZip.h"
#include "formats/odt/OdtContext.h"
#include "formats/odt/OdtReader.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"

namespace mv {

namespace {

// The list level rows of a list style and of the outline style.
bool IsLevelStyle(const std::string& Name) {
    return Name == "text:list-level-style-bullet" || Name == "text:list-level-style-number" ||
           Name == "text:list-level-style-image" || Name == "text:outline-level-style";
}

// Reads a whole number that carries no unit. An absent value, or one with any unit, gives Default,
// so "3" gives 3 but "3pt" gives Default. The clamp to a million either way comes before the cast,
// so a huge number cannot overflow int32_t.
int32_t IntAttr(const TXML& Node, std::string_view Name, int32_t Default) {
    const std::u16string V = TODTReadContext::Attr(Node, Name);
    const TOdtMeasure M = ODTParseMeasure(V);
    return V.empty() || M.Unit != 0 ? Default : int32_t(std::clamp(M.Value, -1e6, 1e6));
}

// Whether a level's label shows nothing: no picture, and no character but the numbers of
// levels that have none (an unnumbered outline level).
bool LabelIsEmpty(const TAutoList& List, int32_t Level) {
    const TListLevel& L = List.Levels[size_t(Level)];
    if (L.PictureBullet) return false;
    // A character below ListLevelCount in a level text is not a letter but the index of the level
    // whose number is put there. A level with no number format and the suffix "." is therefore not
    // empty, while one with no text at all is.
    for (const char16_t C : L.LevelText)
        if (C >= ListLevelCount || List.Levels[size_t(C)].NumberFormat != nfNone) return false;
    return true;
}

// The label size (half-points) of a picture bullet: twice the smallest whole number of points
// from 2 to 2000 whose font at 85 % is at least as high on screen as the picture; 0 when
// none is.
int32_t PictureBulletSize(const TDoc& Doc, const TDocObject& Picture) {
    const int32_t Pixels = Doc.TwipsToScreen(Picture.Height);
    // FontHeightScreen can return a negative height, hence the abs. Font sizes here are in
    // half-points: a try of 12 points measures 85 % of 24 and returns 24. Tries above 1000 points
    // still test the height but return the cap of 2000.
    for (int32_t Points = 2; Points <= 2000; ++Points)
        if (std::abs(Doc.FontHeightScreen(PercentOf(2 * Points, 85))) >= Pixels)
            return std::min(2 * Points, 2000); // the format holds at most 1000 points
    return 0;
}

} // namespace

// Extracts the picture into the load's folder, then decodes it from there. The result is null when
// any step fails; otherwise it is a plain pointer to an object that Doc.Objects owns, so callers
// must not delete it.
TDocPicture* TODTReadContext::LoadPackagePicture(std::u16string_view Href) {
    if (Href.empty() || !State.ZipArchive) return nullptr;
    // Absolute names and names that climb out of the package are refused here, so that
    // nothing outside the load's temporary folder is read or written.
    const std::string Full = ResolvePackageName(State.UnzipFolder, Utf8(Href));
    if (Full.empty() || !State.ZipArchive->ExtractFile(Full)) return nullptr;
    // The picture stays in a local owner until it has loaded, so a failed load leaves nothing
    // behind in Doc.Objects.
    auto Picture = std::make_unique<TDocPicture>(&Doc);
    if (!LoadPictureFile(Doc, *Picture, pkDetect, Full)) return nullptr;
    TDocPicture* Raw = Picture.get();
    Doc.Objects.push_back(std::move(Picture));
    return Raw;
}

// Fills in what follows the label and the indents of a level. The result tells ApplyParagraphList
// how to use the left indent: true means it is added to the paragraph's own, false means it
// replaces it.
bool TODTReadContext::ODTReadLevelPosition(const TXML& Props, TListLevel& Level) {
    if (Attr(Props, "text:list-level-position-and-space-mode") == u"label-alignment") {
        const TXML& A = Props.FindChild("style:list-level-label-alignment");
        const std::u16string Follow = Attr(A, "text:label-followed-by");
        if (Follow == u"nothing")
            Level.Follow = lfNothing;
        else if (Follow == u"space")
            Level.Follow = lfSpace;
        const std::u16string Align = Attr(A, "text:label-alignment");
        if (Align == u"center")
            Level.NumberAlignment = 1;
        else if (Align == u"right")
            Level.NumberAlignment = 2;
        // An absent margin or text indent leaves the value that the level's text style gave, which
        // may be NotSet.
        if (HasAttr(A, "fo:margin-left")) Level.ParFormat.LeftIndent = Twips(A, "fo:margin-left");
        if (HasAttr(A, "fo:text-indent")) Level.ParFormat.FirstIndent = Twips(A, "fo:text-indent");
        return false;
    }
    // In this older mode the label's width and distance count only for labels aligned to the end.
    // With a width of 0.25in, no distance and space-before of 0.5in, the left indent is 360 + 720
    // = 1080 twips and the function returns true.
    int32_t Label = 0;
    if (Attr(Props, "fo:text-align") == u"end")
        Label =
            (HasAttr(Props, "text:min-label-width") ? Twips(Props, "text:min-label-width") : 0) +
            (HasAttr(Props, "text:min-label-distance") ? Twips(Props, "text:min-label-distance")
                                                       : 0);
    const int32_t Before =
        HasAttr(Props, "text:space-before") ? Twips(Props, "text:space-before") : 0;
    bool Added = false;
    if (Label != 0 || Before != 0) {
        Level.ParFormat.LeftIndent = Label + Before;
        Added = true;
    }
    // LeftIndent may have come from the text style rather than from the sum above. With no indent
    // from either, a label that is empty or already ends in a space gets nothing after it, so that
    // no second space appears.
    if (Level.ParFormat.LeftIndent == NotSet)
        Level.Follow =
            Level.LevelText.empty() || Level.LevelText.back() == u' ' ? lfNothing : lfSpace;
    else
        Level.Follow = lfSpace;
    return Added;
}

// Fills the levels of List from the rows of a list style or the outline style, and notes per level
// in ListInfo whether its indent is added. Levels without a row keep what they had.
void TODTReadContext::ReadListLevels(const TXML& ListStyle, TAutoList& List) {
    TOdtListInfo& Info = ListInfo[&List];
    for (const auto& C : ListStyle.Children()) {
        if (!IsLevelStyle(C->Name)) continue;
        // The file counts levels from 1 and the array from 0. A row without text:level is taken as
        // the first level, and rows outside the range are skipped before they can index the array.
        const int32_t Number = IntAttr(*C, "text:level", 1);
        if (Number < 1 || Number > ListLevelCount) continue;
        const int32_t L = Number - 1;
        TListLevel& Level = List.Levels[size_t(L)];
        const std::string StyleName = Utf8(Attr(*C, "text:style-name"));
        const TOdtStyle* Text = nullptr;
        // Automatic text styles are searched before the common ones, so an automatic style wins
        // when both have the name.
        if (const int32_t I = ODTFindStyle(AutoText, true, StyleName); I >= 0)
            Text = &AutoText[size_t(I)];
        else if (const int32_t J = ODTFindStyle(TextStyles, false, StyleName); J >= 0)
            Text = &TextStyles[size_t(J)];
        if (Text) {
            Level.ParFormat = Text->OwnPar;
            Level.CharFormat = Text->OwnChar;
            // When the text style sets both a colour and a highlight, the label keeps the
            // highlight alone.
            if (Level.CharFormat.Color != NotSet && Level.CharFormat.Highlight != NotSet)
                Level.CharFormat.Color = NotSet;
        }
        if (C->Name == "text:list-level-style-bullet") {
            Level.LevelText = Attr(*C, "text:bullet-char");
            Level.NumberFormat = nfBullet;
        } else if (C->Name == "text:list-level-style-image") {
            if (TDocPicture* Picture = LoadPackagePicture(Attr(*C, "xlink:href"))) {
                Level.PictureBullet = Picture;
                if (const int32_t Size = PictureBulletSize(Doc, *Picture); Size > 0)
                    Level.CharFormat.Size = Size;
            }
            // Set even when the picture could not be loaded, so the level still has a bullet
            // character to show.
            Level.LevelText = u"\uF0B7";
            Level.NumberFormat = nfBullet;
        } else {
            const std::u16string Format = Attr(*C, "style:num-format");
            Level.LevelText.clear();
            if (!Format.empty()) {
                Level.NumberFormat = OdtListNumberFormat(Format, nfDecimal);
                // The level's own index is stored as a character standing for its number. For the
                // first level that is the character 0, so the string is built with an explicit
                // length and must not be handled as zero-terminated.
                Level.LevelText = std::u16string(1, char16_t(L));
            } else {
                Level.NumberFormat = nfNone;
            }
            if (L > 0) {
                const int32_t Shown = IntAttr(*C, "text:display-levels", 0);
                // Puts the numbers of outer levels in front, nearest first. For L = 2 and three
                // displayed levels, J runs 1 then 0 and the text becomes the placeholders 0, 1 and
                // 2 joined by dots. With 0 or 1 displayed levels the loop does not run.
                for (int32_t J = L - 1; J >= std::max(0, L - Shown + 1); --J)
                    Level.LevelText = std::u16string(1, char16_t(J)) + u"." + Level.LevelText;
            }
            Level.LevelText =
                Attr(*C, "style:num-prefix") + Level.LevelText + Attr(*C, "style:num-suffix");
            Level.Start = IntAttr(*C, "text:start-value", 1);
        }
        ODTApplyProperties(C->FindChild("style:text-properties"), Level.ParFormat, Level.CharFormat);
        // Must come last for the row: the older position mode looks at the finished LevelText and
        // at the LeftIndent left by the text style and the row's own text properties.
        Info.AddedIndent[size_t(L)] =
            ODTReadLevelPosition(C->FindChild("style:list-level-properties"), Level);
    }
}

void TODTReadContext::ODTReadList(TXML& Element) {
    // A list met inside a paragraph is put aside as a pointer into the XML tree, which Trees keeps
    // alive, and neither the depth nor the current list changes.
    if (InsidePar) {
        Deferred.push_back(&Element);
        return;
    }
    TAutoList* Saved = CurList;
    ++ListDepth;
    // ListDepth is -1 outside lists, so the outermost list gets 0. A nested list skips this choice
    // and goes on with the definition in CurList, one level deeper.
    if (ListDepth == 0) {
        const std::u16string StyleName = Attr(Element, "text:style-name");
        const std::u16string Continue = Attr(Element, "text:continue-list");
        const std::u16string Id = Attr(Element, "xml:id");
        // Continuing the numbering has priority over text:continue-list. In a document that has no
        // list yet, the attribute is ignored and the branches below decide.
        if (!Doc.Lists.empty() && Attr(Element, "text:continue-numbering") == u"true") {
            CurList = Doc.Lists.back().get();
            // The last paragraph is the one still being filled, so the search starts at the one
            // before it. The nearest paragraph whose list has the same style name wins, or the
            // nearest in any list when no style is named; without a match the newest list stays
            // chosen.
            for (int32_t P = int32_t(Pars->size()) - 2; P >= 0; --P) {
                TAutoList* L = (*Pars)[size_t(P)]->ParFormat.GetList();
                if (!L) continue;
                const auto It = ListInfo.find(L);
                if (StyleName.empty() ||
                    (It != ListInfo.end() && It->second.StyleName == StyleName)) {
                    CurList = L;
                    break;
                }
            }
        } else if (!Continue.empty()) {
            // An id that no list has leaves CurList null, and ODTReadListItem then reads the items
            // as plain paragraphs.
            CurList = nullptr;
            for (const auto& L : Doc.Lists)
                if (const auto It = ListInfo.find(L.get());
                    It != ListInfo.end() && It->second.Id == Continue)
                    CurList = L.get();
            // The continued list takes over the id of this element, so that a later list can
            // continue from here. If B continues A, then C must name B, because the id of A is
            // gone.
            if (CurList && !Id.empty()) ListInfo[CurList].Id = Id;
        } else {
            auto List = std::make_unique<TAutoList>();
            // ListInfo is keyed by the list's address, which stays the same when the owner is
            // moved into Doc.Lists below.
            TOdtListInfo& Info = ListInfo[List.get()];
            Info.Id = Id;
            Info.StyleName = StyleName;
            if (!StyleName.empty()) {
                const TXML* Style = &EmptyXML();
                const TXML& ContentAuto = Content->FindChild("office:automatic-styles");
                const TXML& Common = StylesPart->FindChild("office:styles");
                const TXML& StylesAuto = StylesPart->FindChild("office:automatic-styles");
                // The first match wins: automatic styles of the content, then common styles, then
                // automatic styles of the styles part. EmptyXML serves as the mark for "not found
                // yet".
                for (const TXML* Where : {&ContentAuto, &Common, &StylesAuto}) {
                    for (const char* Kind : {"text:list-style", "text:outline-style"})
                        if (Style == &EmptyXML())
                            Style = &Where->FindChildByAttr(Kind, "style:name", StyleName);
                }
                ReadListLevels(*Style, *List);
            }
            CurList = List.get();
            Doc.Lists.push_back(std::move(List));
        }
    }
    ODTReadElements(Element);
    --ListDepth;
    CurList = Saved;
}

void TODTReadContext::ODTReadListItem(TXML& Element) {
    if (!CurList || ListDepth < 0 || ListDepth > 8) {
        ODTReadElements(Element);
        return;
    }
    // Tells ApplyParagraphList that the next paragraph is the item's first. It is cleared there,
    // and again below for an item that held no paragraph, so the number cannot slip to text after
    // the item.
    ItemPending = true;
    ODTReadElements(Element);
    ItemPending = false;
}

// Adds the current list's number and indents to the resolved format of a paragraph. Style is the
// paragraph's own style, or null, and is asked only whether it sets a left indent itself.
void TODTReadContext::ApplyParagraphList(TParFormat& Par, const TOdtStyle* Style) {
    if (!CurList || ListDepth < 0) return;
    const int32_t Depth = std::min(ListDepth, 8);
    const TListLevel& Level = CurList->Levels[size_t(Depth)];
    const bool Added = ListInfo[CurList].AddedIndent[size_t(Depth)];
    const bool First = ItemPending;
    // Paragraphs of a list header, and those after the first of an item, get no number but still
    // take the indents below.
    if (First && !ListHeader) {
        Par.SetListHandle(CurList->Handle());
        Par.ListLevel = Depth;
    }
    // With a level indent of 1080 and a paragraph indent of 200 the result is 1280. This holds for
    // later paragraphs of the item too, so they line up with the first.
    if (Added) {
        if (Level.ParFormat.LeftIndent != NotSet) Par.LeftIndent += Level.ParFormat.LeftIndent;
    } else if (!Style || Style->OwnPar.LeftIndent == NotSet) {
        if (Level.ParFormat.LeftIndent != NotSet) Par.LeftIndent = Level.ParFormat.LeftIndent;
        // The first-line indent makes room for the label, so later paragraphs of the item, which
        // have no label, do not get it.
        if (First && Level.ParFormat.FirstIndent != NotSet)
            Par.FirstIndent = Level.ParFormat.FirstIndent;
    }
    ItemPending = false;
}

void TODTReadContext::ReadOutlineStyle() {
    const TXML& Outline = StylesPart->FindChild("office:styles").FindChild("text:outline-style");
    if (&Outline == &EmptyXML()) return;
    auto List = std::make_unique<TAutoList>();
    ReadListLevels(Outline, *List);
    // Levels whose label is empty number nothing: their headings keep their own indents and
    // are in no list (an outline style of no numbers at all adds no list).
    bool Numbered = false;
    for (int32_t L = 0; L < ListLevelCount; ++L)
        Numbered = Numbered || !LabelIsEmpty(*List, L);
    if (!Numbered) return;
    TStyleList& Sheet = *Doc.Styles;
    // DocStyles and the style sheet run in parallel, the same index meaning the same style; the
    // shorter of the two ends the loop.
    for (int32_t I = 0; I < int32_t(DocStyles.size()) && I < Sheet.Count(); ++I) {
        TOdtStyle& S = DocStyles[size_t(I)];
        // Takes the styles that set an outline level themselves; a style that merely inherits one
        // is passed over. Level 9 stands for body text and would lie outside the nine list levels.
        if (S.OwnPar.OutlineLevel == NotSet || S.OutlineLevel == 9) continue;
        if (LabelIsEmpty(*List, S.OutlineLevel)) continue;
        const TListLevel& Level = List->Levels[size_t(S.OutlineLevel)];
        S.Par.SetListHandle(List->Handle());
        S.Par.ListLevel = S.OutlineLevel;
        if (Level.ParFormat.LeftIndent != NotSet) S.Par.LeftIndent = Level.ParFormat.LeftIndent;
        if (Level.ParFormat.FirstIndent != NotSet) S.Par.FirstIndent = Level.ParFormat.FirstIndent;
        // The changed format is copied to the sheet, since S is the reader's own record of the
        // style and the document sees only the sheet.
        Sheet[I].ParFormat = S.Par;
    }
    Doc.Lists.push_back(std::move(List));
}

} // namespace mv

// Editing drives relayout: random edits through the operation door on a document laid out by
// the real layout. After every edit each laid-out paragraph's lines cover its text and
// characters exactly once, in order, and only spaces, tabs or a lone character reach past
// the line's width; at the end every paragraph lays out the same again.
#include <random>

#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// Every random choice comes from Rng, so the seed in a failure message replays the same document
// and edits within one build. How a distribution maps the generator's numbers to a range is left
// to the standard library, so another library may give other edits for the same seed.
class EditLayout : public test::LayoutFixture {
protected:
    std::mt19937 Rng;
    // Both ends are included, and Lo must not exceed Hi.
    int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
    std::string Word() {
        std::string W;
        for (int i = Pick(1, 9); i > 0; --i)
            W += char('a' + Pick(0, 25));
        return W;
    }

    void Generate() {
        Doc->Paragraphs.clear();
        const int Pars = Pick(2, 6);
        for (int p = 0; p < Pars; ++p) {
            auto Par = std::make_unique<TPar>(Doc.get());
            Par->ParFormat = DefaultParFormat;
            Par->ParFormat.Alignment = Pick(0, 3);
            // A right indent of up to four inches narrows the lines, so that paragraphs of the
            // same length wrap at different places.
            Par->ParFormat.RightIndent = 1440 * Pick(0, 4);
            for (int w = Pick(0, 40); w > 0; --w) {
                switch (Pick(0, 9)) {
                case 0:
                    AddRecord(*Par, rcSpecialChar, scTab);
                    break;
                case 1:
                    AddRecord(*Par, cfBold, Pick(0, 1));
                    break;
                case 2:
                    AddRecord(*Par, cfSize, 16 + 4 * Pick(0, 6));
                    break;
                case 3:
                    AddRecord(*Par, rcSpecialChar, scLineBreak);
                    break;
                default:
                    // Six picks in ten end up here. One word in five ends in a hyphen instead of a
                    // space, which gives the line breaking more than spaces to deal with.
                    AddPlain(*Par, Word() + (Pick(0, 4) ? " " : "-"));
                }
            }
            AddParMark(*Par);
            Doc->Paragraphs.push_back(std::move(Par));
        }
        // The counts have to match the new paragraphs before they are indexed. The section bounds
        // follow from that, and the layout comes last because it builds on both.
        Doc->StoryCounts = {Pars, 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->UpdateSectionBounds();
        LineBuilding().ReformatAll(*Doc);
    }

    TDocPos RandomPos() {
        TDocPos P;
        const int32_t Par = Pick(0, Doc->StoryCounts[stBody] - 1);
        // The last position allowed is in front of the last character: with 6 characters the pick
        // is 0 to 5. The inner max keeps the range valid for a paragraph without characters.
        MakePos(Par, Pick(0, std::max(0, Doc->Par(Par).CharCount() - 1)), P);
        return P;
    }

    void Edit() {
        TDocPos A = RandomPos(), B = RandomPos();
        // A has to be the start of the range for the operations below, and it also becomes the
        // caret for typing.
        if (ComparePos(B, A) < 0) std::swap(A, B);
        Doc->Selection->Clear();
        Doc->Caret = A;
        TMemory Text;
        // One time in seven a paragraph end is typed instead of a word, so edits split paragraphs
        // as well as fill them.
        const std::string Typed = Pick(0, 6) == 0 ? "\r" : Word() + (Pick(0, 1) ? " " : "");
        Text.Append(Typed.data(), int32_t(Typed.size()));
        const TMemory* T = &Text;
        switch (Pick(0, 5)) {
        case 0:
        case 1:
            Doc->PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)});
            break;
        case 2:
            Doc->PerformOperation(opDeleteText, TOpArgs{std::monostate{}, A, B, uint16_t(0)});
            break;
        case 3:
            Doc->PerformOperation(opReplaceRangeText, TOpArgs{A, B, T, uint16_t(0)});
            break;
        case 4: {
            TCharFormat F;
            ResetCharFormat(F);
            F.Size = 16 + 8 * Pick(0, 4);
            TDocRange R{A, B};
            Doc->PerformOperation(opFormatFont, TOpArgs{std::monostate{}, R, F, uint8_t(0)});
            break;
        }
        default: {
            TParFormat F;
            ResetParFormat(F);
            F.Alignment = Pick(0, 3);
            F.LeftIndent = 360 * Pick(0, 3);
            TDocRange R{A, B};
            Doc->PerformOperation(opFormatParagraph, TOpArgs{std::monostate{}, R, F});
            break;
        }
        }
        // The caller checks the lines after this call, so about one check in six sees the state
        // that follows an undo.
        if (Pick(0, 5) == 0) Doc->Undo();
    }

    // Empty when the paragraph's lines hold.
    static std::string CheckLines(const TPar& P) {
        // A paragraph that is not laid out has no lines to hold to the rules, so it passes.
        if (!(P.Flags & pfLaidOut)) return {};
        // Two running totals, one over the text and one over the characters, because a line
        // records its share of each separately. Each line must start where the previous one ended.
        int32_t Offset = 0, Char = 0;
        for (int32_t i = 0; i < P.LineCount(); ++i) {
            const TLine& L = *P.Lines[size_t(i)];
            const std::string At = "line " + std::to_string(i) + ": ";
            if (L.Par != &P || L.LineIndex != i) return At + "owner or index";
            if (L.TextOffset != Offset || L.FirstChar != Char) return At + "not contiguous";
            // One entry more than there are characters, so Positions[n] is where the first n
            // characters end. A line of 3 characters has 4 entries.
            if (int32_t(L.Positions.size()) != L.CharCount + 1) return At + "positions";
            if (L.CharCount == 0 && P.CharCount() > 0) return At + "empty";
            int32_t End = L.CharCount;
            const uint8_t* C = P.Chars.Data + L.FirstChar;
            // One closing character with a code from 2 to 8 is left out of the width, then any
            // spaces and tabs before it. For "word", two spaces and such a character, End goes
            // from 7 to 6 to 4, and Positions[4] is compared with the width.
            if (End > 0 && C[End - 1] >= 2 && C[End - 1] <= 8) --End;
            while (End > 0 && (C[End - 1] == ' ' || C[End - 1] == scTab))
                --End;
            if (End > 1 && L.Positions[size_t(End)] > L.MaxWidth) return At + "too wide";
            Offset += L.TextLength;
            Char += L.CharCount;
        }
        // Contiguous lines could still stop early, so the totals must also reach the end of the
        // text and of the characters.
        if (Offset != P.Text.Size || Char != P.Chars.Size) return "lines miss text";
        return {};
    }
};

TEST_F(EditLayout, LinesCoverTheTextAfterEveryEdit) {
    for (uint32_t Seed = 1; Seed <= 25; ++Seed) {
        Rng.seed(Seed);
        Doc = std::make_unique<TDoc>(true);
        Generate();
        for (int e = 0; e < 30; ++e) {
            Edit();
            for (int32_t p = 0; p < Doc->ParCount(); ++p) {
                const std::string Failure = CheckLines(Doc->Par(p));
                ASSERT_TRUE(Failure.empty())
                    << "seed " << Seed << " edit " << e << " paragraph " << p << ": " << Failure;
            }
        }
        // What editing left laid out is what a fresh layout gives.
        std::vector<std::vector<int32_t>> Before;
        // Only laid-out paragraphs are collected, with one entry per line, so a different number
        // of lines shows up as well as a moved character.
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            if (Doc->Par(p).Flags & pfLaidOut)
                for (const auto& L : Doc->Par(p).Lines)
                    Before.push_back(L->Positions);
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            if (Doc->Par(p).Flags & pfLaidOut)
                Doc->Par(p).Relayout(true, ParagraphLayoutWidth(*Doc, p));
        std::vector<std::vector<int32_t>> After;
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            if (Doc->Par(p).Flags & pfLaidOut)
                for (const auto& L : Doc->Par(p).Lines)
                    After.push_back(L->Positions);
        EXPECT_EQ(Before, After) << "seed " << Seed;
        // Now the paragraphs that editing had left without a layout get their turn too.
        LineBuilding().ReformatAll(*Doc);
        for (int32_t p = 0; p < Doc->ParCount(); ++p)
            EXPECT_EQ(CheckLines(Doc->Par(p)), "") << "seed " << Seed << " paragraph " << p;
    }
}

} // namespace
} // namespace mv

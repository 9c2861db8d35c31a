// The environment of the line layout tests: the global managers created as the start-up root
// creates them (fonts through the font manager, so that the metric-compatible fonts installed
// by the setup script are used on every machine), the layout's own services installed, and
// a small builder for paragraphs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "foundation/Fonts.h"
#include "foundation/Formats.h"
#include "foundation/Kerning.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "layout/LineLayout.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"

namespace mv::test {

class LayoutFixture : public ::testing::Test {
protected:
    LayoutFixture() : OldHooks(DocumentHooks()) {
        SetDocumentLayout(&Layout);
        Doc = std::make_unique<TDoc>(true);
        Doc->Par(0).Text.Clear();
        Doc->Par(0).Chars.Clear();
        Times = FontManager->TimesFont;
        Arial = FontManager->ArialFont;
    }
    ~LayoutFixture() override {
        Doc.reset();
        SetDocumentHooks(OldHooks);
    }

    TPar& P(int32_t i = 0) { return Doc->Par(i); }
    // Appends text: plain bytes, with '\t' a tab record and '\n' a line break record.
    void Add(const std::string& S, int32_t Par = 0) {
        std::string Run;
        auto Flush = [&] {
            if (!Run.empty()) AddPlain(P(Par), Run);
            Run.clear();
        };
        for (char C : S) {
            if (C == '\t' || C == '\n') {
                Flush();
                AddRecord(P(Par), rcSpecialChar, C == '\t' ? scTab : scLineBreak);
            } else {
                Run += C;
            }
        }
        Flush();
        P(Par).TextChanged();
    }
    void Format(int Code, int32_t Value, int32_t Par = 0) {
        AddRecord(P(Par), Code, Value);
        P(Par).TextChanged();
    }
    void EndPar(int32_t Par = 0) {
        AddParMark(P(Par));
        P(Par).TextChanged();
    }
    // Lays paragraph Par out at Twips wide.
    void Lay(int32_t Twips, int32_t Par = 0) { P(Par).Relayout(true, Twips); }
    // Layout units of a length in twips at 96 pixels per inch.
    static int32_t Units(int32_t Twips) { return (Twips * 8 * 96 + 720) / 1440; }
    // The characters of line i as text.
    std::string LineText(int32_t i, int32_t Par = 0) {
        const TLine& L = *P(Par).Lines[size_t(i)];
        return std::string(reinterpret_cast<const char*>(P(Par).Chars.Data) + L.FirstChar,
                           size_t(L.CharCount));
    }
    int32_t LineCount(int32_t Par = 0) { return P(Par).LineCount(); }
    TLine& Line(int32_t i, int32_t Par = 0) { return *P(Par).Lines[size_t(i)]; }

    test::TLayoutManagers Managers;
    TDocLayoutServices Layout;
    TDocumentHooks OldHooks;
    std::unique_ptr<TDoc> Doc;
    int32_t Times = 0, Arial = 0;
};

} // namespace mv::test

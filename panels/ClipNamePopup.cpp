/*
 * Turns the text before the caret into a clip request, and the request into a sorted list of
 * paths. The mode links both steps: it follows from the number of asterisks and decides where the
 * search starts.
 */
#include "panels/ClipNamePopup.h"

#include <algorithm>

namespace mv {

TClipRequest ReadClipRequest(std::string_view Text) {
    // Offsets are those of the whole text, however much of it is looked at.
    const size_t Base = Text.size() > size_t(ClipRequestReach) ? Text.size() - ClipRequestReach : 0;
    Text = Text.substr(Base);
    const size_t Star = Text.rfind('*');
    if (Star == std::string_view::npos) return {};
    // The Star >= Back test keeps the index from running below the start of the text.
    auto StarAt = [&](size_t Back) { return Star >= Back && Text[Star - Back] == '*'; };
    if (StarAt(1) && StarAt(2) && StarAt(3)) return {};
    const int32_t Mode = StarAt(1) && StarAt(2) ? cmCurrentFolder : StarAt(1) ? cmFolders : cmFiles;
    const size_t First = Star - (Mode == cmCurrentFolder ? 2 : Mode == cmFolders ? 1 : 0);
    // For "x**abc" the last asterisk is at 2 and First is 1, so Start is 1 and Name is "abc".
    TClipRequest Request{Mode, int32_t(Base + First), std::string(Text.substr(Star + 1))};
    if (Mode != cmCurrentFolder && Request.Name.size() < 3) return {};
    return Request;
}

std::vector<std::string> ClipRequestEntries(const TClipRequest& Request, TClipLibFolder* Root) {
    std::vector<std::string> Entries;
    if (Request.Mode == 0 || !Root) return Entries;
    TClipLibFolder* From = Request.Mode == cmCurrentFolder ? CurrentClipFolder() : Root;
    std::vector<TClipMatch> Matches;
    CollectClipMatches(From, Request.Name, Request.Mode, Matches);
    for (const TClipMatch& M : Matches)
        Entries.push_back(M.Path);
    std::sort(Entries.begin(), Entries.end());
    return Entries;
}

int32_t ClipPopupRows(int32_t ScreenHeight, int32_t ItemHeight, int32_t EntryCount) {
    if (ItemHeight <= 0) return 0;
    // Both divisions round down: a height of 1080 gives 432, which holds 27 rows of 16.
    return std::min((ScreenHeight * 2 / 5) / ItemHeight, EntryCount);
}

} // namespace mv

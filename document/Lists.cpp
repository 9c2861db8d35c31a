#include "document/Lists.h"

namespace mv {

int32_t ListKindOfHandle(int32_t List) {
    const TAutoList* L = TObjectHandles::Resolve<TAutoList>(TObjectHandle(List));
    return L ? L->GetKind() : -1;
}

bool ListIndentsOfHandle(int32_t List, int32_t Level, int32_t& First, int32_t& Left) {
    const TAutoList* L = TObjectHandles::Resolve<TAutoList>(TObjectHandle(List));
    if (!L) return false;
    const TParFormat& P = L->LevelOf(Level).ParFormat;
    if (P.FirstIndent == NotSet && P.LeftIndent == NotSet) return false;
    First = P.FirstIndent;
    Left = P.LeftIndent;
    return true;
}

bool IsBulletFormat(int32_t Code) {
    return Code >= nfBullet && Code != nfNone;
}

bool IsNumberFormat(int32_t Code) {
    return !IsBulletFormat(Code);
}

TListLevel::TListLevel() {
    ResetCharFormat(CharFormat);
    ResetParFormat(ParFormat);
}

TAutoList::TAutoList() : FHandle(this) {}

void TAutoList::Assign(const TAutoList& Source) {
    SingleLevel = Source.SingleLevel;
    Levels = Source.Levels;
}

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

}  // namespace mv

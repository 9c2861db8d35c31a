#include "document/Lists.h"

namespace mv {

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

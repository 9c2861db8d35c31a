// The per-document state of a subsystem built on top of the document. The document owns one
// companion per such subsystem and frees it without knowing its type; the subsystem reaches
// its own companion through a typed accessor it defines (the layout's DocLayout(Doc), ...).
#pragma once

#include <cstdint>

namespace mv {

class TDocCompanion {
public:
    virtual ~TDocCompanion() = default;
};

// One slot per subsystem, in the order of building. The document frees its companions from
// the last slot to the first (a higher subsystem may refer to a lower one's state in its
// destructor) and before its own contents (a companion may read the model while it goes).
enum class TCompanionSlot : uint8_t { Layout = 0, Files = 1, Window = 2, Proofing = 3, Panels = 4 };
constexpr int CompanionSlotCount = 5;

} // namespace mv

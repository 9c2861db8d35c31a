#include "docwindow/Hooks.h"

namespace mv {

namespace {
TDocWindowServices Installed;
} // namespace

TPoint& TDocWindowDesktop::CascadePoint() {
    static TPoint Point;
    return Point;
}

const TDocWindowServices& DocWindowServices() {
    return Installed;
}

void SetDocWindowServices(const TDocWindowServices& Services) {
    Installed = Services;
    TDocWindowServices::EachRole(Installed, [](const char*, auto*& Role) {
        using TRole = std::remove_pointer_t<std::remove_reference_t<decltype(Role)>>;
        if (!Role) Role = &NoDocWindowRole<TRole>();
    });
}

} // namespace mv

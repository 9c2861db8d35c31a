#include "docwindow/Hooks.h"

namespace mv {

namespace {
TDocWindowServices Installed;

template <class TRole> void DefaultIfNull(TRole*& Role) {
    if (!Role) Role = &NoDocWindowRole<TRole>();
}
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
    DefaultIfNull(Installed.Keys);
    DefaultIfNull(Installed.Commands);
    DefaultIfNull(Installed.Menus);
    DefaultIfNull(Installed.Sounds);
    DefaultIfNull(Installed.Status);
    DefaultIfNull(Installed.MouseTools);
    DefaultIfNull(Installed.Desktop);
    DefaultIfNull(Installed.Documents);
    DefaultIfNull(Installed.ClipPopup);
    DefaultIfNull(Installed.Completion);
    DefaultIfNull(Installed.Bullets);
    DefaultIfNull(Installed.Spelling);
    DefaultIfNull(Installed.Panels);
}

} // namespace mv

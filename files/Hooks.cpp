/*
 * Holds one program-wide set of hooks, copied in whole by SetFilesHooks, and hands out its load
 * and save hosts; where a host pointer is null, a static object with the default methods stands
 * in.
 */
#include "files/Hooks.h"

#include "document/Doc.h"

#include "platform/base/Folders.h"

namespace mv {

namespace {
TFilesHooks Installed;
TLoadHost DefaultLoadHost;
TSaveHost DefaultSaveHost;
} // namespace

void TSaveHost::StoreEditingTime(TDoc& Doc) {
    Doc.StoreEditingTime();
}

std::string TSaveHost::TemplatesFolder() {
    return (platform::UserDataFolder() / "Templates").string() + "/";
}

const TFilesHooks& FilesHooks() {
    return Installed;
}

void SetFilesHooks(const TFilesHooks& Hooks) {
    Installed = Hooks;
}

TLoadHost& LoadHost() {
    return Installed.Load ? *Installed.Load : DefaultLoadHost;
}

TSaveHost& SaveHost() {
    return Installed.Save ? *Installed.Save : DefaultSaveHost;
}

} // namespace mv

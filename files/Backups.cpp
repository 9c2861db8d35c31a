#include "files/Backups.h"

namespace mv {

bool MakeBackup(TDoc& /*Doc*/, const std::string& /*DocumentName*/,
                const std::string& /*SourceFile*/, bool /*Forced*/) {
    return true;
}

} // namespace mv
